// reader.h: the input scanner, the scan flags, the token wrapper and the rule
// parser (scan.cpp, scanflags.cpp, yylex.cpp, parse.y).
#ifndef SORN_READER_H
#define SORN_READER_H

#include "common.h"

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

#endif
