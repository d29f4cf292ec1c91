// sorndef.h: the generator's shared contract.
//
// A run hands records from stage to stage: the Settings (settings.h), what
// reading collects (the Specification, the NFA, rules, start conditions and
// classes), the automata (DfaStore, EcsStore, CompressedTables) and what
// emission opened (Output).  Each record still has one run-wide instance,
// declared here with the functions of its area, one section per area; each
// section says which source file defines what it declares.  Arrays of the automaton are
// 1-based (index 0 unused or meaning "none") and grown by their owner in
// fixed steps, so that the statistics report can print the capacities.
#ifndef SORN_SORNDEF_H
#define SORN_SORNDEF_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libintl.h>

#include "sornint.h"
#include "settings.h"
#include "tokens.h"

#define _(String) gettext(String)

// ---------------------------------------------------------------------------
// Special values shared by the automaton code.
// ---------------------------------------------------------------------------
constexpr int EPS_SYMBOL = 257;                 // transchar of an epsilon NFA state
constexpr int NO_TRANS = 0;                     // no state / no transition
constexpr int KIND_NORMAL = 1;                  // state_type / rule_type values
constexpr int KIND_TRAILING = 2;
constexpr int JAM_MARK = -32766;                // no default in compressed tables
constexpr int YY_TRAILING_HEAD_MASK = 0x4000;   // accepting number of a trailing-context head
constexpr int YY_TRAILING_MASK = 0x2000;        // accepting number of a variable-trail rule

// ---------------------------------------------------------------------------
// The single way out of a run (defined in main.cpp).
//
// Every ending, normal or not, throws sorn_exit with the exit status;
// sorn_main catches it.  Being an exception, it runs destructors on the way
// out.  A forked filter child never lets it escape its own process: the
// child ends with _exit.
// ---------------------------------------------------------------------------
constexpr int EXIT_STATUS_SUCCESS = 0;   // the run did what it was asked
constexpr int EXIT_STATUS_FAILURE = 1;   // an error was reported, or a filter stage failed
constexpr int EXIT_STATUS_JAMMED = 2;    // the input scanner found no rule (a fault of sorn)

struct sorn_exit {
    int status;   // one of the EXIT_STATUS_ values
};

// ---------------------------------------------------------------------------
// Array allocation (misc.cpp).
//
// The growable arrays are std::vectors whose size is their capacity; the
// owner raises its capacity variable by its fixed step, counts the growth in
// num_reallocs and calls reallocate_array for each of its arrays.
// New elements are value-initialised (zero).
// ---------------------------------------------------------------------------
extern int num_reallocs;   // number of growths of the automaton arrays (-v)

template <typename T>
void allocate_array(std::vector<T>& array, int size)
{
    array.assign(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

template <typename T>
void reallocate_array(std::vector<T>& array, int size)
{
    array.resize(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

// ===========================================================================
// SECTION run state (main.cpp)
//
// The options themselves are the Settings record (settings.h).
// ===========================================================================

// What emission has opened and must close, and, after a failed run,
// remove (main.cpp).  Nothing is opened before begin_output; sornend and
// finish_run close the files and remove those of a failed run.  The header
// is written by the tee filter, so it is removed only after that process
// has been reaped.
struct Output {
    int outfile_created = 0;            // begin_output created the scanner file: a failed run deletes it
    int stdout_closed = 0;              // sornend closed standard output itself
    FILE* backing_up_file = nullptr;    // open backing-up report while backing_up_report is on
    FILE* skelfile = nullptr;           // open user skeleton (-S), or null for the built-in one
    FILE* tables_file = nullptr;        // open tables file (--tables-file)
    std::string tables_file_path;       // its name (tablesfilename is reset once it is open)
    bool header_started = false;        // the tee filter runs and writes headerfilename
    bool remove_header_after_reaping = false;   // a failed run's header goes once the tee has ended
    int sornend_called_before = -1;     // -1 until sornend's first call, which alone does the closing
    char outfile_path[2048] = {};       // holds the default output file name
};
extern Output output;

extern FILE* yyout;              // the generator's output stream: standard output once
                                 //   begin_output has set up the output

// The run: main calls sorn_main, which calls these in order.  Every way out
// is a thrown sorn_exit that sorn_main catches.
int sorn_main(int argc, char* argv[]);   // the whole run; returns the exit status 0 or 1
void sorninit(int argc, char* argv[]);   // defaults, buffers, command line, counters, arrays
void readin();                           // parse, then everything before DFA construction
void set_up_initial_allocations();       // initial capacities of every growable array
void check_options();                    // called by the parser at the end of section 1
void begin_output();                     // opens the outputs, writes the head (after ntod)
[[noreturn]] void sornend(int exit_status);   // closing duties once, then throw
char* basename2(char* path, int strip_ext);   // the part after the last '/'

// ===========================================================================
// SECTION diagnostics, buffers and output primitives (misc.cpp, buf.cpp,
// options.cpp, scanopt.cpp)
//
// Every message, every piece of collected text and every byte of generated
// output goes through the functions declared here.  Message texts are
// looked up in the catalogue (_()) by the caller; the functions format into
// 2048-byte buffers and cut longer results.
// ===========================================================================
#include <memory>

// Diagnostics (misc.cpp).  Run-level errors print "%s: %s\n" with
// program_name; located messages print "%s:%d: %s\n" with infilename.
extern int syntaxerror;          // a syntax error was reported; readin fails the run after the parse

[[noreturn]] void sornerror(const char* msg);                    // report, then sornend(1)
[[noreturn]] void sornfatal(const char* msg);                    // report, throw EXIT_STATUS_FAILURE (no closing duties)
[[noreturn]] void lerrif(const char* msg, int arg);              // format msg with arg, sornerror
[[noreturn]] void lerrsf(const char* msg, const char* arg);      // format msg with arg, sornerror
[[noreturn]] void lerrsf_fatal(const char* msg, const char* arg);// format msg with arg, sornfatal
[[noreturn]] void lerrsf_errno(const char* msg, const char* file, int error);   // lerrsf with "file: reason"
void line_pinpoint(const char* str, int line);                   // "file:line: str"
void pinpoint_message(const char* str);                          // line_pinpoint at linenum
void format_pinpoint_message(const char* msg, const char* arg);
void synerr(const char* str);                                    // syntaxerror = 1, pinpoint_message
void format_synerr(const char* msg, const char* arg);
void line_warning(const char* str, int line);                    // "warning, str" unless nowarn
void warn(const char* str);                                      // line_warning at linenum
void format_warn(const char* msg, const char* arg);
void yyerror(const char* msg);                                   // parser callback: does nothing

// Carets.  A located message about a pattern can show the specification
// line it is about with a caret under the column where the problem starts,
// below its usual first line.  While an ErrorSpot lives, located messages
// are about the given offset in the current input file; a syntax error
// without one is about the token being scanned (scan_error_offset).
// diagnostics_style (a setting) says when the caret is shown.

class ErrorSpot {
public:
    explicit ErrorSpot(int offset);   // -1: no place
    ~ErrorSpot();
    ErrorSpot(const ErrorSpot&) = delete;
    ErrorSpot& operator=(const ErrorSpot&) = delete;

private:
    int saved_;                       // the spot in force before this one
};

// The internal-error report: "prog: fatal internal error at MODULE:LINE MSG",
// then throw EXIT_STATUS_FAILURE.  Use the macro so that the check's place is named.
[[noreturn]] void internal_error_report(const char* file, int line, const char* msg);
#define internal_error_at(msg) internal_error_report(__FILE__, __LINE__, (msg))

// Buf (buf.cpp): a growable array of fixed-size elements, used either as a
// NUL-terminated character string (elt_size 1) or as a list of strings it
// owns (elt_size sizeof(char*)).  Growth rounds the storage up to a 512-byte
// boundary.  Buf objects are not copied: elts points into their storage.
struct Buf {
    void* elts = nullptr;        // element storage, null before the first append
    int nelts = 0;               // elements in use (a string's NUL is not counted)
    std::size_t elt_size = 0;    // bytes per element
    int nmax = 0;                // capacity in elements

    std::vector<unsigned char> storage;               // nmax * elt_size bytes behind elts
    std::vector<std::unique_ptr<char[]>> owned;       // strings a string list owns

    Buf() = default;
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;

    // A character buffer's text ("" before the first append).
    const char* text() const { return elts ? static_cast<const char*>(elts) : ""; }
    // Element i of a string list.
    const char* string_at(int i) const { return static_cast<char* const*>(elts)[i]; }
};

extern Buf userdef_buf;          // chars: #define lines from -D, --main/--nomain, YY_INT_ALIGNED
extern Buf defs_buf;             // strings: name definitions kept for later use
extern Buf yydmap_buf;           // chars: one map line per serialized table (%tables-yydmap)
extern Buf top_buf;              // chars: the %top blocks, each after a #line
extern Buf m4defs_buf;           // strings: m4 (un)definitions for the skeleton, in order

Buf* buf_init(Buf* buf, std::size_t elem_size);
Buf* buf_append(Buf* buf, const void* ptr, int n_elem);
Buf* buf_strnappend(Buf* buf, const char* str, int n);
Buf* buf_strappend(Buf* buf, const char* str);
Buf* buf_prints(Buf* buf, const char* fmt, const char* s);
Buf* buf_strdefine(Buf* buf, const char* str, const char* def);  // "#define  str def\n"
Buf* buf_linedir(Buf* buf, const char* filename, int lineno);
Buf* buf_m4_define(Buf* buf, const char* def, const char* val);
Buf* buf_m4_undefine(Buf* buf, const char* def);
void buf_print_strings(Buf* buf, FILE* out);

void add_action(const char* new_text);
void action_define(const char* defname, int value);   // "#define name value\n" into the buffer
void mark_defs1();               // end the definitions region
void mark_prolog();              // end the prolog region

// User text.  Everything that comes from the specification (code blocks,
// actions, the user-code section, names and values that become code) is
// marked as it is collected, and written so that m4 cannot touch it (see
// out_user).  A UserSpans lists the byte ranges of a buffer that hold it.
class UserSpans {
public:
    void add(std::size_t begin, std::size_t end);   // joins a range that ends at begin
    void clear() { ranges_.clear(); }
    const std::vector<std::pair<std::size_t, std::size_t>>& ranges() const { return ranges_; }

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;   // [begin, end), ascending
};
// What reading collects besides the automaton and the Bufs above (the
// record is misc.cpp's; readin resolves the flags with their overrides).
//
// The action buffer: three NUL-separated regions, the definitions-section
// code from defs1_offset, the rules-section prolog from prolog_offset, the
// rule actions from action_offset.  sorninit sizes it.
struct Specification {
    std::vector<char> action_array;   // the text; action_array[action_index] is always NUL
    int action_size = 0;              // capacity in bytes (2048 at start, doubles)
    int action_index = 0;             // length of the text in use
    int defs1_offset = 0;             // start of the definitions code: always 0
    int prolog_offset = 0;            // start of the rules-section prolog
    int action_offset = 0;            // start of the rule actions
    UserSpans action_user_spans;      // user text in action_array
    UserSpans top_user_spans;         // user text in top_buf

    // What the actions use, changed by no option but the overrides.
    int yymore_used = 0;              // an action uses yymore (or the override says so)
    int reject = 0;                   // REJECT in use (also turned on by variable trailing context)
    int real_reject = 0;              // REJECT was in use before variable trailing context counted
};
extern Specification specification;

void add_user_action(const char* text);   // add_action, marked as user text
void add_user_top(const char* text);      // appended to top_buf, marked
// The action-buffer region that starts at offset (up to its NUL), its user
// text written through out_user.
void out_action_region(int offset);
void out_marked(const char* text, std::size_t from, std::size_t to, const UserSpans& spans);

// Output primitives (misc.cpp): everything goes to standard output.
extern int datapos;              // values (or columns) on the current array-body line
extern int dataline;             // body lines since the last blank separator line
extern int indent_level;         // depth of emitted code lines, one tab per level

void out(const char* str);
void outc(int c);
void outn(const char* str);
void out_dec(const char* fmt, int n);
void out_hex(const char* fmt, unsigned int x);
void out_str(const char* fmt, const char* str);
void out_str_dec(const char* fmt, const char* str, int n);
void out_m4_define(const char* def, const char* val);   // val may be null
// Generated text is written with the primitives above, which never let two
// square brackets meet ("a[b[i]]" is written "a[b[i] ]"): m4 would take
// them as a quote.  m4 constructs themselves are written with out_m4.
void out_m4(const char* str);    // str and a newline, as it is
// User text, byte for byte: as an inert placeholder that the #line repair
// stage replaces by the text, or, when no repair stage runs, with m4's quote
// strings escaped.
void out_user(const char* text, std::size_t len, FILE* stream = stdout);
inline void out_user(const std::string& text) { out_user(text.data(), text.size()); }
std::string user_text_for_m4(const std::string& text);   // the text out_user writes
std::string m4_escaped(const std::string& text);          // "[[" and "]]" escaped for m4
void mkdata(int value);          // one value of a numeric array body, ten to a line
void mk2data(int value);         // same as mkdata
void dataflush();                // end the current body line
void dataend();                  // close the body with "    } ;"
void transition_struct_out(int element_v, int element_n);
void do_indent();
void indent_up();                // ++indent_level
void indent_down();              // --indent_level
void indent_puts(const char* str);
void indent_put2s(const char* fmt, const char* arg);
// Writes "#line N \"file\"" to output_file, or into the action buffer when
// output_file is null.  do_infile: name the input file at linenum; else the
// output-file placeholder at line 0.
void line_directive_out(FILE* output_file, int do_infile);
// A file name as the text between the quotes of a #line directive.
std::string directive_file_name(const char* name);
void top_line_directive();       // the #line of a %top block, into top_buf

// Skeleton reader (misc.cpp): copies the next section, up to a stop-point.
extern int skel_ind;             // next line of the built-in skeleton
void skelout();
void sko_push(int dc);
void sko_peek(int* dc);
void sko_pop(int* dc);
void chomp(char* str);           // strip trailing CR and LF in place

// String and character helpers (misc.cpp).  The copies live in a pool
// owned by misc.cpp until the process ends; callers never free them.
char* copy_string(const char* str);                        // fresh copy (str must not be null)
unsigned char* copy_unsigned_string(const unsigned char* str);
int all_lower(const char* str);  // every byte an ASCII lower-case letter ("" is true)
int all_upper(const char* str);  // every byte an ASCII upper-case letter ("" is true)
void check_char(int c);          // lerrsf unless 0 <= c < csize
unsigned char myesc(const unsigned char* array);           // value of the escape "\..." at array
int otoi(const unsigned char* str);                        // leading octal digits, 0 if none
int htoi(const unsigned char* str);                        // leading hexadecimal digits, 0 if none
int myctoi(const char* array);                             // leading decimal digits, 0 if none

// ===========================================================================
// SECTION front end: input scanner, scan flags, token wrapper (scan.cpp,
// scanflags.cpp, yylex.cpp) and rule parser (parse.y)
// ===========================================================================

// --- input scanner (scan.cpp, scanflags.cpp)
//
// sornscan() reads the specification (one or more files, read one after
// another through yywrap) and returns one token per call to the rule
// parser, or 0 at the end of the input or of the rules section.  Between
// tokens it copies code into the action buffer, stores name definitions,
// declares start conditions and applies %option lines.  Called once more
// by make_tables to copy the user-code section to yyout.
extern std::string infilename;   // name of the file being read ("<stdin>"); empty before the first
extern FILE* yyin;               // stream being read; stdin or a file opened by set_input_file
extern int linenum;              // line being scanned, from 1 in every file
extern int sectnum;              // 1 definitions, 2 rules, 3 user code; 0 after EOF in prolog/user code
extern char nmstr[2048];         // text of the last name, option value or start-condition name token
extern int yylval;               // value of the last TOK_CHAR / TOK_NUMBER token
extern std::string yytext;       // text matched by the rule that produced the last token
extern int continued_action;     // the last rule ended with the '|' marker (its action is the next one's)

int sornscan();                        // next token, 0 at end of input / of the rules section
void set_input_file(const char* file); // null or "-": standard input; "can't open %s" is fatal
int yywrap();                          // next input file: 0 = go on reading, 1 = end of input

// Puts the scanner back to its start: state S_DEFS, empty state stack,
// no pending input, the per-run scanner flags cleared.  For tests that scan
// several specifications in one process; a run never needs it.
void scan_reset();

// Source positions for diagnostics: offsets into the text of the current
// input file as it was read, -1 when unknown.  Text pushed back by the
// scanner (a {name} expansion) stands where its reference began.
int scan_token_offset();               // first character of the current token
int scan_error_offset();               // the same, but only inside a rules-section pattern
const std::string& scan_source();      // the current file's text

// The scan-flag stack: one flag word per open parenthesis of the pattern
// being scanned, plus the bottom entry holding the global flags (-i,
// %option caseless).  Each ( pushes a copy of the top, each ) pops it.
constexpr unsigned int SF_CASE_INS = 1u;   // i: letters match in either case
constexpr unsigned int SF_DOT_ALL = 2u;    // s: '.' also matches a newline
constexpr unsigned int SF_SKIP_WS = 4u;    // x: blanks, line ends, comments ignored in patterns
extern std::vector<unsigned int> sf_stack; // flag words, 0..sf_top in use; size == sf_capacity
extern std::size_t sf_top;                 // index of the top entry (0 = global flags)
extern std::size_t sf_capacity;            // allocated entries; grows by 32
void sf_init();                            // one entry, 0; capacity 32
void sf_push();                            // push a copy of the top entry
void sf_pop();                             // drop the top entry (never the bottom one)
inline bool sf_case_ins() { return (sf_stack[sf_top] & SF_CASE_INS) != 0; }
inline bool sf_dot_all() { return (sf_stack[sf_top] & SF_DOT_ALL) != 0; }
inline bool sf_skip_ws() { return (sf_stack[sf_top] & SF_SKIP_WS) != 0; }
void sf_set_case_ins(bool on);             // set/clear a bit of the top entry
void sf_set_dot_all(bool on);
void sf_set_skip_ws(bool on);

// --- token codes, rule parser and token wrapper (parse.y, yylex.cpp)
//
// The token codes: tokens.h.


// The rule parser (parse.y).  yyparse returns 0 when the input was parsed
// (syntax errors it recovered from are counted by synerr), 1 when error
// recovery failed, 2 when its stack would grow beyond 10000 entries.
int yyparse();

// The token wrapper (yylex.cpp): the next token for the parser, from
// sornscan, with the end of input made sticky and traced under -T.
int yylex();
extern int eofseen;   // the end of input has been returned to the parser once

// Parse state shared with the scanner (set afresh when a rule begins).
extern int trlcontxt;                  // the current rule has trailing context
extern int in_rule;                    // a rule has begun and its action has not
extern int xcluflg;                    // the start-condition declaration being read is exclusive
extern int previous_continued_action;  // the rule before this one ended with the '|' marker
extern int pat, scnum, eps;            // last rule's machine; start condition just read; '$' epsilon
extern int rulelen;                    // characters matched so far while the pattern has fixed length
extern int headcnt, trailcnt;          // fixed lengths of head and trailing context (0 = unknown)
extern int varlength;                  // the pattern parsed so far has variable length
extern int variable_trail_rule;        // the current rule has variable trailing context
extern int current_state_type;         // KIND_NORMAL or KIND_TRAILING, stamped on new NFA states
extern int currccl;                    // the bracket expression being built
extern int madeany, ccldot, cclany;    // '.' classes built yet; every char but '\n'; every char
extern std::vector<int> scon_stk;      // [1..scon_stk_ptr] start conditions of the current rule;
                                       // lastsc + 1 entries, allocated at the end of section 1
extern int scon_stk_ptr;               // height of scon_stk

// Turns the pending <<EOF>> rule into case labels for every condition on
// scon_stk.
void build_eof_action();

// ===========================================================================
// SECTION automaton building blocks: character classes, NFA, rule table,
// equivalence classes, symbol tables (ccl.cpp, nfa.cpp, ecs.cpp, sym.cpp)
// ===========================================================================

constexpr int CSIZE_MAX = 256;               // largest character set; the list arrays have one more
constexpr int NO_SUBSCRIPT = -32767;         // nextecm entry when equivalence classes are off
constexpr int REPEAT_UNBOUNDED = -1;         // upper bound of mkrep for {n,}
constexpr int RULE_NORMAL = 0;               // rule_type values
constexpr int RULE_VARIABLE = 1;             // rule with variable trailing context
constexpr int MAXIMUM_MNS = 31999;           // NFA state limit, and with long_align:
constexpr int MAXIMUM_MNS_LONG = 1999999999;
// Where an NFA that outgrew MAXIMUM_MNS without -Ca stops growing: far
// beyond real specifications, short of what exhausts memory or time.
constexpr int MAXIMUM_MNS_AUTO = 999999;
constexpr int MAX_RULE = YY_TRAILING_MASK - 1;  // 8191 rules at most
constexpr int NAME_TABLE_HASH_SIZE = 101;    // buckets of the name-definition table
constexpr int START_COND_HASH_SIZE = 101;    // buckets of the start-condition table
constexpr int nlch = '\n';                   // the newline character of patterns (ccl_has_nl, rule_has_nl)

// One member of a character class.  Members are character codes while the
// rules are parsed and equivalence-class numbers after ccl2ecl; with an 8-bit
// character set whose 256 codes all end up in classes of their own, class
// number 256 must fit, so members are ints rather than bytes.
using ccl_member = int;

// --- character classes (ccl.cpp) -------------------------------------------
// All members of all classes are packed back to back in ccltbl; class n
// owns ccltbl[cclmap[n] .. cclmap[n] + ccllen[n] - 1].  Members may be added
// only to the newest class.
struct CclStore {
    std::vector<int> cclmap;          // [1..lastccl] offset of the class in ccltbl; [0] unused
    std::vector<int> ccllen;          // [1..lastccl] number of members
    std::vector<int> cclng;           // [1..lastccl] 1 = negated (matches every non-member)
    std::vector<int> ccl_has_nl;      // [1..lastccl] 1 = matches nlch, negation included
    std::vector<ccl_member> ccltbl;   // [0..] members, in class order
    int lastccl = 0;                  // newest class, 0 = none
    int current_maxccls = 0;          // size of the four per-class arrays (100, +100)
    int current_max_ccl_tbl_size = 0; // size of ccltbl (500, +250)
    int cclreuse = 0;                 // classes reused (never; reported by -v)
};
extern CclStore ccls;

int cclinit();                                   // new empty class, its number
void ccladd(int cclp, int ch);                   // add ch (checked) unless present
void cclnegate(int cclp);                        // mark negated, flip ccl_has_nl
int ccl_contains(int cclp, int ch);              // ch matched by the class (codes only)
int ccl_set_diff(int a, int b);                  // new class: a minus b, explicit members
int ccl_set_union(int a, int b);                 // new class: stored members of a then b
int has_case(int c);                             // upper- or lower-case letter
int reverse_case(int c);                         // the other case form, else c
int range_covers_case(int c1, int c2);           // every letter's other case lies in c1..c2
int cclcmp(const void* a, const void* b);        // qsort comparator over ccl_member, NUL last
const char* readable_form(int c);                // printable form, static buffer
void list_character_set(FILE* file, const int cset[]);  // "[ a-c  x ]" of cset[0..csize-1]
void dump_cclp(FILE* file, int cclp);            // one class in the same form

// --- NFA and rule table (nfa.cpp) ------------------------------------------
// States are numbered 1..lastnfa in creation order; 0 (NO_TRANS) is no state
// and the empty machine.  firstst, lastst and finalst are meaningful only at
// a machine's start state.  The nine arrays have current_mns elements and
// grow by 1000; reaching maximum_mns ends the run.
struct NfaStore {
    std::vector<int> firstst;      // [machine] lowest state of the machine
    std::vector<int> lastst;       // [machine] highest state of the machine
    std::vector<int> finalst;      // [machine] state to which a successor is linked
    std::vector<int> transchar;    // [state] char 0..csize-1, -class, or EPS_SYMBOL
    std::vector<int> trans1;       // [state] first target, NO_TRANS = none
    std::vector<int> trans2;       // [state] second target (epsilon states only)
    std::vector<int> accptnum;     // [state] accepting number, NO_TRANS = not accepting
    std::vector<int> assoc_rule;   // [state] num_rules when the state was made
    std::vector<int> state_type;   // [state] KIND_NORMAL or KIND_TRAILING
    int lastnfa = 0;               // newest state, 0 = none
    int current_mns = 0;           // size of the nine arrays (2000, +1000)
    int maximum_mns = 0;           // hard limit (MAXIMUM_MNS or MAXIMUM_MNS_LONG)
    int numeps = 0;                // epsilon states made
    int eps2 = 0;                  // epsilon states given a second transition
};
extern NfaStore nfa;

// Rules are numbered 1..num_rules; the four arrays have current_max_rules
// elements and grow by 100 (new_rule).
struct RuleTable {
    std::vector<int> rule_type;      // [rule] RULE_NORMAL or RULE_VARIABLE
    std::vector<int> rule_linenum;   // [rule] line of the rule in the input
    std::vector<int> rule_useful;    // [rule] some DFA state accepts it
    std::vector<int> rule_has_nl;    // [rule] the rule can match a newline
    int num_rules = 0;               // rules so far (the default rule included at the end)
    int default_rule = 0;            // number of the default rule
    int num_eof_rules = 0;           // <<EOF>> rules
    int current_max_rules = 0;       // size of the four arrays (100, +100)
    int variable_trailing_context_rules = 0;  // some rule has variable trailing context
    int bol_needed = 0;              // some rule is anchored with '^'
};
extern RuleTable rules;

int mkstate(int sym);                            // new one-state machine on sym
void mkxtion(int statefrom, int stateto);        // add an out-transition
int link_machines(int first, int last);          // concatenation
int mkbranch(int first, int second);             // alternation, no common end
int mkor(int first, int second);                 // alternation with a common end
int mkopt(int mach);                             // mach?
int mkposcl(int state);                          // mach+
int mkclos(int state);                           // mach*
int dupmachine(int mach);                        // fresh copy of a machine
int copysingl(int singl, int num);               // epsilon then num copies
int mkrep(int mach, int lb, int ub);             // mach{lb,ub}, ub may be REPEAT_UNBOUNDED
bool matches_empty(int mach);                    // the empty string takes mach to its end
int mknonempty(int mach);                        // mach without the empty string
void add_accept(int mach, int accepting_number); // make the final state accepting
void mark_beginning_as_normal(int mach);         // KIND_TRAILING -> KIND_NORMAL from mach
void new_rule();                                 // start rule num_rules + 1
void finish_rule(int mach, bool variable_trail_rule, int headcnt, int trailcnt,
                 bool pcont_act);                // accept state and action prologue
void dumpnfa(int state1);                        // -T dump of every NFA state

// --- equivalence classes (ecs.cpp) -----------------------------------------
// A partition of 1..n is a set of ascending doubly linked lists: fwd[x] is
// the next member of x's class, bck[x] the previous one, 0 = none.  After
// cre8ecs, bck[x] is x's class number: positive for the lowest member, the
// negative for the others.  For characters, index csize stands for NUL
// until numbering, and ecgroup[0] then holds NUL's class.
struct EcsStore {
    int ecgroup[CSIZE_MAX + 1] = {};   // [1..csize] bck links, then class numbers; [0] NUL's class
    int nextecm[CSIZE_MAX + 1] = {};   // [1..csize] fwd links (NO_SUBSCRIPT without ecs)
    int tecfwd[CSIZE_MAX + 1] = {};    // [1..numecs] meta classes: fwd links
    int tecbck[CSIZE_MAX + 1] = {};    // [1..numecs] meta classes: bck links, then numbers
    int numecs = 0;                    // equivalence classes (csize without ecs)
    int NUL_ec = 0;                    // class of NUL, positive
    int nummecs = 0;                   // meta-equivalence classes
};
extern EcsStore ecs;

void mkechar(int tch, int fwd[], int bck[]);     // move tch into a class of its own
void mkeccl(const ccl_member cclmembers[], int lenccl, int fwd[], int bck[],
            int llsiz, int NUL_mapping);         // split classes by an ascending list
int cre8ecs(int fwd[], int bck[], int num);      // number the classes, their count
void ccl2ecl();                                  // class members -> class numbers

// --- symbol tables and start conditions (sym.cpp) --------------------------
// Chained hash tables keyed by name; new entries go to the head of their
// chain.  Entries and their strings live until the program ends.
struct hash_entry {
    hash_entry* prev = nullptr;   // previous entry in the chain, null at its head
    hash_entry* next = nullptr;   // next entry, null at the end
    char* name = nullptr;         // key
    char* str_val = nullptr;      // definition text (name table), null for conditions
    int int_val = 0;              // condition number (condition table), 0 for definitions
};
using hash_table = hash_entry**;
extern hash_entry* ndtbl[NAME_TABLE_HASH_SIZE];   // name definitions
extern hash_entry* sctbl[START_COND_HASH_SIZE];   // start conditions

// Start conditions are numbered 1..lastsc (1 = INITIAL); row 0 is unused.
// The five arrays have current_max_scs rows and grow by 40 (scextend).
struct ScTable {
    std::vector<int> scset;      // [sc] epsilon state the condition's rules hang from
    std::vector<int> scbol;      // [sc] same, for rules anchored with '^'
    std::vector<int> scxclu;     // [sc] exclusive (%x)
    std::vector<int> sceof;      // [sc] an <<EOF>> rule was given
    std::vector<char*> scname;   // [sc] name (owned by the string pool of sym.cpp)
    int lastsc = 0;              // conditions so far
    int current_max_scs = 0;     // size of the five arrays (40, +40)
};
extern ScTable scs;

int hashfunct(const char* str, int hash_size);   // bucket of str
int addsym(char* sym, char* str_def, int int_def, hash_table table,
           int table_size);                      // 0 inserted, -1 already there
hash_entry* findsym(const char* sym, hash_table table, int table_size);  // never null
void ndinstal(const char* name, const unsigned char* definition);  // name definition
unsigned char* ndlookup(const char* nd);         // definition text, null if undefined
void scinstal(const char* str, int xcluflg);     // declare a start condition
int sclookup(const char* str);                   // condition number, 0 if undeclared
void scextend();                                 // grow the condition table by 40
// copy_string, copy_unsigned_string, all_lower, all_upper and check_char are
// declared with the string helpers above (misc.cpp).

// ===========================================================================
// SECTION DFA and compressed tables (dfa.cpp, tblcmp.cpp)
//
// dfa.cpp builds the DFA from the NFA by the subset construction (ntod) and
// runs the backing-up and trailing-context checks on each state; tblcmp.cpp
// packs the finished rows into base/def/nxt/chk.  Both own the records
// below; the driver sizes the growable arrays in set_up_initial_allocations,
// gen.cpp reads them to write the tables.
// ===========================================================================
constexpr int MAX_DFAS_INCREMENT = 1000;              // growth step of current_max_dfas
constexpr int MAX_DFA_SIZE_INCREMENT = 750;           // growth step of current_max_dfa_size
constexpr int MAX_XPAIRS_INCREMENT = 2000;            // growth step of current_max_xpairs
constexpr int MAX_TEMPLATE_XPAIRS_INCREMENT = 2500;   // growth step of current_max_template_xpairs
constexpr int SAME_AS_PROTO = -1;                     // difference-row entry equal to the prototype's
constexpr int MSP = 50;                               // prototype slots (1..MSP-1 used)
constexpr int PROT_SAVE_SIZE = 2000;                  // ints of saved prototype rows
constexpr int ONE_STACK_SIZE = 500;                   // one-transition stack (entries 1..499)

// Accepting information of one DFA state.  Kept as a record rather than a C
// union so that the accepting list owns its storage; only one field is in
// use, chosen by the setting `reject`.
struct dfaacc_union {
    std::vector<int> dfaacc_set;   // reject on: [1..accsiz] ascending accepting numbers; empty = null
    int dfaacc_state = 0;          // reject off: lowest accepting rule, 0 = accepts nothing
};

// The full table (-Cf) as the subset construction makes it: row 0 all
// zeros, then one row per DFA state 1..lastdfa: column 0 the end-of-buffer
// state (negated in that state's own row), then the target of every class,
// a jam written as minus the state.  16-bit entries until one needs more.
struct FullTable {
    int num_full_table_rows = 0;        // length of one row: column 0 plus the classes
    std::vector<sorn_int16_t> narrow;   // rows 0..n-1, num_full_table_rows each
    std::vector<sorn_int32_t> wide;     // the same once an entry needs 32 bits
    bool is_wide = false;               // the entries are in `wide`
    bool wide_entries = false;          // yy_nxt is written 32-bit (wide, or -Ca)

    std::size_t size() const { return is_wide ? wide.size() : narrow.size(); }
    int at(std::size_t i) const { return is_wide ? wide[i] : narrow[i]; }
};

struct DfaStore {
    // Indexed by DFA state 1..lastdfa (index 0: the full-speed jam state),
    // capacity current_max_dfas, grown by increase_max_dfas.
    std::vector<std::vector<int>> dss;   // NFA set: [1..dfasiz] ascending NFA states (may repeat)
    std::vector<int> dfasiz;             // size of the NFA set
    std::vector<int> dhash;              // sum of the set's distinct NFA states
    std::vector<dfaacc_union> dfaacc;    // accepting numbers (see dfaacc_union)
    std::vector<int> accsiz;             // reject on: number of accepting numbers; 0 = non-accepting
    std::vector<int> nultrans;           // transition on NUL when a NUL table is used; empty = no NUL table

    int lastdfa = 0;                     // number of DFA states
    int current_max_dfas = 0;            // capacity of the arrays above (and tbl.base/def)
    int current_max_dfa_size = 0;        // capacity of the NFA-set work arrays and the closure stack
    int end_of_buffer_state = 0;         // DFA state of the end of the buffer (2*lastsc+1), 0 with -CF
    FullTable full_table;                // -Cf: the transition table, written by write_full_table
    std::string backing_up_text;         // -b: the report's entry for every backing-up state

    // Statistics (-v).
    int totnst = 0;                      // total size of the NFA sets of created states
    int numsnpairs = 0;                  // state/next-state pairs (out-transitions by class)
    int numuniq = 0;                     // transitions computed by a follow set
    int numdup = 0;                      // transitions copied from an equivalent class
    int hshcol = 0;                      // lookups: equal hash and size, different set
    int hshsave = 0;                     // lookups: equal hash, different size
    int dfaeql = 0;                      // lookups that found an existing state
    int num_backing_up = 0;              // non-accepting DFA states (gentabs adds 1)
    int numas = 0;                       // accepting numbers of all states, +1 for end of buffer
};
extern DfaStore dfa;

struct CompressedTables {
    // Per DFA state (and, after the DFA states, the jam state and the
    // templates), capacity dfa.current_max_dfas, grown by increase_max_dfas.
    std::vector<int> base;               // offset of the row in nxt/chk; JAM_MARK = no entries, no default
    std::vector<int> def;                // default: a DFA state, -t for template t, or JAM_MARK

    // Shared entry space, slots 1..tblend, capacity current_max_xpairs,
    // grown by expand_nxt_chk.
    std::vector<int> nxt;                // next state of the entry
    std::vector<int> chk;                // owner state of the entry, 0 = free slot; with -CF: the
                                         //   class of the entry, 1 at a row's base and base-1
    int tblend = 0;                      // highest slot in use, 0 = empty
    int firstfree = 0;                   // lowest slot that may be free; all below are taken
    int current_max_xpairs = 0;          // capacity of nxt/chk
    int peakpairs = 0;                   // tblend + numtemps*numecs before templates are placed

    // Template rows before placement: template t's entry for class c at
    // t*numecs + c, capacity current_max_template_xpairs, grown by mktemplate.
    std::vector<int> tnxt;
    int current_max_template_xpairs = 0;
    int numtemps = 0;                    // templates made; +1 for the jam state once placed

    // Prototype queue, slots 1..MSP-1, most recently used first; 0 ends it.
    int protsave[PROT_SAVE_SIZE] = {};   // saved rows: slot s's class c at numecs*(s-1) + c
    int prottbl[MSP] = {};               // state the prototype came from, -t for template t
    int protcomst[MSP] = {};             // common target of the prototype, 0 = none
    int protnext[MSP] = {};              // next (less recently used) slot
    int protprev[MSP] = {};              // previous (more recently used) slot
    int firstprot = 0;                   // head of the queue, 0 = empty
    int lastprot = 1;                    // tail of the queue
    int numprots = 0;                    // prototypes ever made

    // Stack of one-transition states waiting for placement, 1..onesp.
    int onestate[ONE_STACK_SIZE] = {};
    int onesym[ONE_STACK_SIZE] = {};
    int onenext[ONE_STACK_SIZE] = {};
    int onedef[ONE_STACK_SIZE] = {};
    int onesp = 0;                       // top of the stack, 0 = empty

    int jamstate = 0;                    // the jam state, lastdfa + 1 (set by mkdeftbl)
    int jambase = 0;                     // base of the jam state's row
};
extern CompressedTables tbl;

// dfa.cpp
void ntod();                                                 // the subset construction
bool full_table_is_wide();                                   // -Cf table entries are 32-bit
void write_full_table();                                     // -Cf: yy_nxt (and its tables-file record)
void increase_max_dfas();                                    // grows the per-state arrays by MAX_DFAS_INCREMENT
// epsclosure closes t[1..*ns_addr] in place (t grows with current_max_dfa_size);
// accset needs room for one number per accepting NFA state reached.
std::vector<int>& epsclosure(std::vector<int>& t, int* ns_addr, int accset[],
                             int* nacc_addr, int* hv_addr);
int snstods(int sns[], int numstates, int accset[], int nacc,
            int hashval, int* newds_addr);                   // finds or makes the DFA state; true if new
void sympartition(const int ds[], int numstates, int symlist[],
                  int duplist[]);                            // groups classes with equal transitions
int symfollowset(const int ds[], int dsize, int transsym,
                 std::vector<int>& nset);                    // nset[1..] = NFA moves on transsym
void check_for_backing_up(int ds, const int state[]);        // counts/reports a non-accepting state
void check_trailing_context(const int nfa_states[], int num_states,
                            const int accset[], int nacc);   // "dangerous trailing context"
void dump_associated_rules(FILE* file, int ds);              // rule lines of a DFA state
void dump_transitions(FILE* file, const int state[]);        // out- and jam-transitions of a row

// tblcmp.cpp
void inittbl();                                              // empty tables, one meta class
void bldtbl(const int state[], int statenum, int totaltrans,
            int comstate, int comfreq);                      // packs one compressed row
void mkentry(const int state[], int numchars, int statenum,
             int deflink, int totaltrans);                   // stores a (difference) row
void mkprot(const int state[], int statenum, int comstate);  // row becomes the head prototype
void mktemplate(const int state[], int statenum, int comstate);
int tbldiff(const int state[], int pr, int ext[]);           // ext = row minus prototype pr
void mv2front(int qelm);                                     // prototype qelm to the queue head
void stack1(int statenum, int sym, int nextstate, int deflink);
void mk1tbl(int state, int sym, int onenxt, int onedef);     // places a one-transition state
void cmptmps();                                              // places the templates
void mkdeftbl();                                             // places the jam state's row
void place_state(const int state[], int statenum, int transnum);   // full-speed placement
int find_table_space(const int state[], int numtrans);      // full-speed row position
void expand_nxt_chk();                                       // grows nxt/chk by MAX_XPAIRS_INCREMENT

// ===========================================================================
// SECTION code generation (gen.cpp) and the built-in skeleton (skel.cpp)
// ===========================================================================
extern const char* skel[];   // built-in skeleton lines, null-terminated

// Statistics counters of the table writer (reset by sorninit, read by -v).
extern int nummt;            // empty (zero-check) slots of the compressed yy_chk
extern int tmpuses;          // yy_def entries that refer to a template

// Writes everything of the scanner after stop-point 1: skeleton sections
// 1..19 with the tables, the matching code, the actions, and finally the
// user-code section (copied by a second call of sornscan).  Runs once.
void make_tables();
void gen_tables_shape();               // the loader's dims and constants (after YYTABLES_NAME)

// Declaration formats of the table arrays: with gentables on, a sized
// initialiser whose element 0 is the literal 0; with it off, a null pointer
// the tables loader fills in.  Filled with (name, element count).
const char* get_int16_decl();
const char* get_int32_decl();
const char* get_state_decl();

// Table writers (also usable on their own once the DFA is built).
struct yytbl_data;
void genecs();                        // yy_ec
void genftbl();                       // full: yy_accept (+ yy_ec)
void genctbl();                       // fast full: yy_transition, yy_start_state_list (+ yy_ec)
void gentabs();                       // compressed: every table (writes its own records)
void geneoltbl();                     // yy_rule_can_match_eol (only with yylineno)
yytbl_data* mkecstbl();               // new records for the tables file (tables.h),
yytbl_data* mkftbl();                 // owned by the caller (wrap in yytbl_data_ptr);
yytbl_data* mkctbl();                 // each also adds its map line to yydmap_buf
yytbl_data* mkssltbl();
yytbl_data* mkeoltbl();

// Matching-code emitters, writing at the current indent_level.
void gen_start_state();
void gen_next_match();
bool high_bytes_flagged();            // the runtime keeps yy_high_bytes (M4_YY_HIGH_BYTES_FLAG)
void gen_find_action();
void gen_next_state(int worry_about_NULs);
void gen_next_compressed_state(const char* char_map);
void gen_NUL_trans();
void gen_backing_up();
void gen_bu_action();

// ===========================================================================
// SECTION output filters (filter.cpp, regex.cpp)
//
// Everything written to standard output after check_options passes a chain
// of filter processes: the header tee, m4, the #line repair.  Each stage is
// a child connected by a pipe; internal stages are forked copies of the
// generator running a filter function, external ones are exec'd programs.
// ===========================================================================
struct filter {
    int (*filter_func)(filter*); // internal stage's function, null for an external one
    void* extra;                 // data for the function (the tee: header file name or null)
    int argc;                    // entries in argv (0 for internal stages)
    const char** argv;           // external: program, arguments, null; internal: null
    filter* next;                // following stage, null at the end
    std::vector<const char*> argv_storage;   // owns the argv array (capacity 8 + 1, grows by 8)
};

extern filter* output_chain;     // head of the generator's chain (built by check_options)

// Records live in a pool for the whole run.  Both append the new record to
// `chain` when it is not null and return the new record.
filter* filter_create_ext(filter* chain, const char* cmd, ...);   // args end with a null pointer
filter* filter_create_int(filter* chain, int (*filter_func)(filter*), void* extra);
int filter_truncate(filter* chain, int max_len);   // keep the first max_len (>= 1); the length
int filter_apply_chain(filter* chain);             // start the stages; stdout feeds the first
void filter_abandon_chain();          // a failed run: stop the stages before they see its end
bool filter_join_stages();            // after stdout is closed: waits for the stage threads; true if one failed
void filter_start_m4_early();         // at process start: the scanner's m4, started while the input is read
extern thread_local bool filter_stage_thread;   // this thread runs a stage: errors end the stage, not the run
int filter_tee_header(filter* chain);              // stage 1: scanner and header m4 streams
int filter_fix_linedirs(filter* chain);            // last stage: true #line numbers, blank squeeze
const char* m4_program();        // $M4 when set, else the build-time path of m4

extern const char check_4_gnu_m4[];   // first line of every stream fed to m4

// Table bodies beside m4.  The bodies written by the data primitives
// (mkdata, dataflush, dataend, transition_struct_out) hold nothing m4
// would change, yet they are most of a large scanner.  When the whole chain
// runs, the generator writes them to an unlinked side file and sends m4 only
// a placeholder (marker, offset, length); the #line repair stage puts the
// text back in its place.  The output is the same, byte for byte.
struct DataBypass {
    int fd = -1;                 // side file shared by all stages; -1: bypass off
    long long written = 0;       // bytes in the side file (the next chunk's offset)
    std::vector<char> pending;   // body text not yet in the side file: [0, used)
    std::size_t used = 0;        // bytes of pending in use; flushed at pending.size()
    std::string marker;          // "\x02" + digits unique to the run + ":"
    bool user_text = false;      // user text goes as placeholders (see out_user)
};
extern DataBypass data_bypass;
void data_bypass_flush();        // pending text to the side file, its placeholder to stdout
// The built-in skeleton's lines that a placeholder names ("first:count\x03"
// at spec), appended to `to`; the length of the spec, or 0 when it names none.
std::size_t skeleton_lines_text(const char* spec, std::string& to);
const char* renamed_name(int i);   // the i-th public function that m4 renames, null past the last
bool is_skeleton_macro_name(std::string_view word);   // a name that can be an m4 macro in the stream

// Regular expressions of the #line repair (regex.cpp).
#include <regex.h>
extern regex_t regex_linedir;     // "^#line ([[:digit:]]+) \"(.*)\"": 1 number, 2 file name
extern regex_t regex_blank_line;  // "^[[:space:]]*$"
int sorn_init_regex();            // compile both; called by sorninit
void sorn_regcomp(regex_t* preg, const char* regex, int cflags);   // sornfatal on failure
// Copy of the part of src matched by m; null when m is null or the group
// took no part in the match.
std::unique_ptr<char[]> regmatch_dup(regmatch_t* m, const char* src);

// ===========================================================================
// SECTION tables file writer (tables.cpp; records in tables.h)
// ===========================================================================
// The records (yytbl_hdr, yytbl_data), ids and flags are in tables_shared.h,
// the writer (yytbl_writer, tableswr, yytbl_*) in tables.h: include
// "tables.h" where tables are serialized.

#endif
