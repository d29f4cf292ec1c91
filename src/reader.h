// reader.h: the input scanner, the scan flags, the token wrapper and the rule
// parser (scan.cpp, scanflags.cpp, yylex.cpp, parse.y).
#ifndef SORN_READER_H
#define SORN_READER_H

#include "common.h"

struct Settings;
struct Specification;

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
// by read_user_code to collect the user-code section.
extern std::string infilename;   // name of the file being read ("<stdin>"); empty before the first
extern FILE* yyin;               // stream being read; stdin or a file opened by set_input_file
extern int linenum;              // line being scanned, from 1 in every file
extern int sectnum;              // 1 definitions, 2 rules, 3 user code; 0 after EOF in prolog/user code
extern char nmstr[2048];         // text of the last name, option value or start-condition name token
extern int yylval;               // value of the last TOK_CHAR / TOK_NUMBER token
extern std::string yytext;       // text matched by the rule that produced the last token
extern int continued_action;     // the last rule ended with the '|' marker (its action is the next one's)

int sornscan();                        // next token, 0 at end of input / of the rules section
void read_user_code(Specification& spec);   // after the parse: the user-code section into spec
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


// The rule parser (parse.y): parses the whole specification into spec
// (%option lines set values in settings).  Returns 0 when the input was
// parsed (syntax errors it recovered from are counted by synerr), 1 when
// error recovery failed, 2 when its stack would grow beyond 10000 entries.
int parse_rules(Settings& settings, Specification& spec);

// The token wrapper (yylex.cpp): the next token for the parser, from
// sornscan, with the end of input made sticky and traced under -T.
int yylex();
extern int eofseen;   // the end of input has been returned to the parser once

// State the rule parser shares with the scanner and the NFA builders.
extern int in_rule;              // a rule has begun and its action has not
extern int current_state_type;   // KIND_NORMAL or KIND_TRAILING, stamped on new NFA states

#endif
