// reader.h: the reading stage: the input scanner, the scan flags, the token
// wrapper and the rule parser (scan.cpp, scanflags.cpp, yylex.cpp, parse.y).
#ifndef SORN_READER_H
#define SORN_READER_H

#include "common.h"

struct Specification;

// ===========================================================================
// SECTION front end: input scanner, scan flags, token wrapper (scan.cpp,
// scanflags.cpp, yylex.cpp) and rule parser (parse.y)
// ===========================================================================

// The scan-flag stack: one flag word per open parenthesis of the pattern
// being scanned, plus the bottom entry holding the global flags (-i,
// %option caseless: settings.caseins).  Each ( pushes a copy of the top,
// each ) pops it.
constexpr unsigned int SF_CASE_INS = 1u;   // i: letters match in either case
constexpr unsigned int SF_DOT_ALL = 2u;    // s: '.' also matches a newline
constexpr unsigned int SF_SKIP_WS = 4u;    // x: blanks, line ends, comments ignored in patterns

class ScanFlags {
public:
    ScanFlags();                               // one entry, 0; capacity 32
    void push();                               // push a copy of the top entry
    void pop();                                // drop the top entry (never the bottom one)
    bool case_ins() const { return (stack_[top_] & SF_CASE_INS) != 0; }
    bool dot_all() const { return (stack_[top_] & SF_DOT_ALL) != 0; }
    bool skip_ws() const { return (stack_[top_] & SF_SKIP_WS) != 0; }
    void set_case_ins(bool on) { set(SF_CASE_INS, on); }   // set/clear a bit of the top entry
    void set_dot_all(bool on) { set(SF_DOT_ALL, on); }
    void set_skip_ws(bool on) { set(SF_SKIP_WS, on); }
    void set_global_case_ins(bool on);         // the bit of the bottom entry

private:
    void set(unsigned int bit, bool on);

    std::vector<unsigned int> stack_;          // flag words, 0..top_ in use; grows by 32
    std::size_t top_ = 0;                      // index of the top entry (0 = global flags)
};

// The reading of one specification: the input scanner's extra record and
// the rule parser's link to the scanner.  It holds the text being read
// and the scanner's state between tokens, the value of the last token, and
// the records reading fills: %option lines set values in settings, and
// everything else read goes to spec.  The place being read (file and line)
// is diagnostics.position, which the reader keeps up to date.
struct Reader {
    Reader(Settings& settings, Specification& spec);
    ~Reader();   // lets go of the scanner and of an input file it opened
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Settings& settings;
    Specification& spec;

    // The input: the current file's stream and section.
    FILE* input = nullptr;         // stream being read; stdin or a file opened by set_input_file
    bool input_is_ours = false;    // input was opened by set_input_file
    int sectnum = 1;               // 1 definitions, 2 rules, 3 user code; 0 after EOF in prolog/user code
    bool posix_checked = false;    // POSIXLY_CORRECT looked at (on the first token)

    // The last token.
    char nmstr[2048] = {};         // text of the last name, option value or start-condition name token
    int yylval = 0;                // value of the last TOK_CHAR / TOK_NUMBER token

    // Shared with the rule parser.
    bool in_rule = false;          // a rule has begun and its action has not
    bool continued_action = false; // the last rule ended with the '|' marker (its action is the next one's)
    ScanFlags flags;               // the scan flags of the pattern being read

    // The token wrapper (yylex).
    bool eofseen = false;          // the end of input has been returned to the parser once
    bool beglin = false;           // the -T trace is at the start of a rules-section line

    // The generated scanner and the text it scans.
    void* scanner = nullptr;       // the generated scanner's handle

    // The text being scanned: the unread part of the current file, with
    // text pushed back in front of it ({name} expansions).  The scanner
    // reads it in place (two NULs end it); `remaining` counts the
    // characters from the read position to its end, which stays the end
    // of the file whatever is pushed back or given back.
    std::vector<char> buffer;
    std::string source;            // the current file as it was read
    bool loaded = false;           // the current file has been read into buffer
    std::size_t remaining = 0;
    const char* text = nullptr;    // the current token, `length` characters, in the scanner's
                                   // buffer (what the rule that gave the last token matched)
    std::size_t length = 0;
    std::size_t token_remaining = 0;   // `remaining` where the current token began
    int token_origin = -1;         // file offset of the current token, -1: none

    // Pushed-back text holds the characters from `tail` + 1 to `tail` +
    // `length` counted from the end; for diagnostics they stand at
    // `origin`.  An expansion of a definition stays open while the read
    // position is inside its text.
    struct Pushed {
        std::size_t tail;
        std::size_t length;
        int origin;
    };
    struct Expansion {
        std::string name;
        std::size_t tail;
    };
    std::vector<Pushed> pushed;        // innermost last
    std::vector<Expansion> expansions;  // innermost last

    // The states' flags.
    bool indented_code = false;    // the code block came from an indented line
    int defs_code_next_line = 0;   // the line that follows the last copied code line
    int bracelevel = 0;            // brace depth of the code being copied
    bool didadef = false;          // a definition text was seen on this line
    bool option_sense = false;     // sense of the next option keyword
    bool doing_rule_action = false;   // the action being copied belongs to a rule
    bool doing_codeblock = false;  // a %{ %} block between rules is being copied
    int brace_depth = 0;           // brace depth inside %top
    int brace_start_line = 0;      // line of the %top that opened the block
    int opener_offset = -1;        // file offset of the '"', '[' or '{' last opened in a pattern
    std::string user_code;         // the user-code section as it is read

    // The user's skeleton (-S), opened by check_options at the end of the
    // definitions; readin hands it to the run's Output once the parse has
    // succeeded, and a failed reading closes it.
    FILE* skelfile = nullptr;
};

// --- input scanner (scan.cpp)
//
// sornscan() reads the specification (one or more files, read one after
// another through yywrap) and returns one token per call to the rule
// parser, or 0 at the end of the input or of the rules section.  Between
// tokens it copies code into the action buffer, stores name definitions,
// declares start conditions and applies %option lines.  Called once more
// by read_user_code to collect the user-code section.
int sornscan(Reader& r);                        // next token, 0 at end of input / of the rules section
void read_user_code(Reader& r);                 // after the parse: the user-code section into r.spec
// Makes `file` the current input; null or "-": standard input.  "can't
// open %s" is fatal.
void set_input_file(Reader& r, const char* file);
void open_first_input(Reader& r);               // the first input file of settings, or standard input
int yywrap(Reader& r);                          // next input file: 0 = go on reading, 1 = end of input

// Source positions for diagnostics: offsets into the text of the current
// input file as it was read, -1 when unknown.  Text pushed back by the
// scanner (a {name} expansion) stands where its reference began.
int scan_token_offset(const Reader& r);         // first character of the current token
int scan_error_offset(const Reader& r);         // the same, but only inside a rules-section pattern

// --- token codes, rule parser and token wrapper (parse.y, yylex.cpp)
//
// The token codes: tokens.h.

// The rule parser (parse.y): parses the whole specification into r.spec
// (%option lines set values in r.settings).  Returns 0 when the input was
// parsed (syntax errors it recovered from are counted by synerr), 1 when
// error recovery failed, 2 when its stack would grow beyond 10000 entries.
int parse_rules(Reader& r);

// The token wrapper (yylex.cpp): the next token for the parser, from
// sornscan, with the end of input made sticky and traced under -T.
int yylex(Reader& r);

#endif
