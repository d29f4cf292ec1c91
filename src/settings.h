// settings.h: every option of a run, in one record.
//
// A Settings starts at the defaults below.  The command line, then the
// %option lines, change it through the option list of options.h (the later
// write wins); check_options and readin resolve the undecided tri-states.
// After readin returns no setting changes.  Flags are 0 off, non-zero on;
// -1 in a tri-state means "not chosen yet".  String settings point to
// static text, to the argument vector, to the output-name buffer or to
// option_values.
#ifndef SORN_SETTINGS_H
#define SORN_SETTINGS_H

#include <deque>
#include <string>
#include <vector>

// Caret display of located errors (Settings::diagnostics_style).
constexpr int DIAG_AUTO = -1;    // when standard error is a terminal
constexpr int DIAG_PLAIN = 0;    // never (--diagnostics=plain)
constexpr int DIAG_CARET = 1;    // always (--diagnostics=caret)

// The DFA drawing (--graph and its companions).
struct GraphSettings {
    bool wanted = false;     // --graph given (or %option graph)
    std::string file;        // --graph=FILE; empty: the output name with ".dot"
    int depth = -1;          // --graph-depth=N: only states within N steps of an entry; -1 = all
    int rule = 0;            // --graph-rule=N: only states where rule N is in play; 0 = all
};

struct Settings {
    // The invocation.
    const char* program_name = "sorn";   // invocation name without its directories
    char** input_files = nullptr;        // specification files: the operands (into argv)
    int num_input_files = 0;             // number of operands

    // Table representation.
    int fulltbl = 0;              // full (uncompressed) transition tables (-f, -Cf)
    int fullspd = 0;              // full-speed per-state transition structures (-F, -CF)
    int useecs = 1;               // build equivalence classes (-Ce)
    int usemecs = 1;              // build meta-equivalence classes (-Cm)
    int long_align = 0;           // wider table elements, larger NFA limit (-Ca)
    int use_read = 0;             // scanner reads input with read() (-Cr, -f, -F)
    // -Cs: full and fast tables loop on their own in a state that moves into itself.
    int self_loops = 0;
    int max_dfa_states = 0;       // --max-dfa-states bound, 0 for none
    int csize = -1;               // character-set size 128 or 256; -1 until check_options
    int interactive = -1;         // 1 interactive, 0 batch; -1 until check_options
    int utf8_mode = 0;            // patterns are UTF-8, a character is a code point (--utf8)
    int caseins = 0;              // letters of patterns match in either case (-i, %option caseless)

    // Kind of scanner.
    int C_plus_plus = 0;          // generate the C++ scanner class (-+)
    int reentrant = 0;            // reentrant C scanner (-R)
    int bison_bridge_lval = 0;    // pure-parser interface: yylval passed in
    int bison_bridge_lloc = 0;    // ... and the location too
    int lex_compat = 0;           // maximal compatibility with traditional lex (-l)
    int posix_compat = 0;         // maximal compatibility with POSIX lex (-X)
    int do_yylineno = 0;          // maintain yylineno
    int do_yywrap = 1;            // call yywrap at end of input
    int do_stdinit = 0;           // yyin/yyout start as stdin/stdout
    int yytext_is_array = 0;      // yytext is a char array (%array) rather than a pointer
    int ansi_func_defs = 1;       // ANSI function definitions in the scanner
    int ansi_func_protos = 1;     // ANSI prototypes with parameter lists
    int spprdflt = 0;             // suppress the default ECHO rule (-s)
    int reject_really_used = -1;  // REJECT override: 1 used, 0 unused, -1 from the actions
    int yymore_really_used = -1;  // yymore override, same three values
    const char* prefix = "yy";    // prefix of the scanner's external names
    const char* yyclass = nullptr;     // user's C++ lexer class, or null
    const char* extra_type = nullptr;  // type of the reentrant scanner's user data, or null

    // Debugging and reports.
    int ddebug = 0;               // debug mode in the generated scanner (-d)
    int trace = 0;                // trace dumps of the automata on stderr (-T)
    int nowarn = 0;               // suppress warnings (-w)
    int printstats = 0;           // statistics summary at the end (-v)
    int performance_report = 0;   // performance-notes level; each -p adds 1
    int backing_up_report = 0;    // write the backing-up report (-b)
    int gen_line_dirs = 1;        // write #line directives (-L clears it)
    int diagnostics_style = DIAG_AUTO;   // caret display: DIAG_AUTO, DIAG_PLAIN, DIAG_CARET
    GraphSettings graph;          // the DFA drawing

    // Files.
    int use_stdout = 0;           // scanner goes to standard output (-t)
    int did_outfilename = 0;      // an output file name was given (-o)
    const char* outfilename = nullptr;     // scanner output file name; default filled in by check_options
    const char* headerfilename = nullptr;  // header file written beside the scanner, or null
    int tablesext = 0;            // write the tables to a separate tables file
    const char* tablesfilename = nullptr;  // tables file name; null once the file is open
    int tablesverify = 0;         // scanner verifies loaded tables against compiled ones
    const char* tablesname = nullptr;      // name in the tables header: prefix + "tables"
    int gentables = 1;            // compile the tables into the scanner
    const char* skelname = nullptr;        // skeleton file instead of the built-in one (-S), or null
    int preproc_level = 1000;     // number of output filters that run (--preproc)
    const char* backing_name = "lex.backup";   // backing-up report file name

    // What the options add to the head of the scanner, in the order given.
    std::string user_defines;              // "#define" lines: -D, --main/--nomain
    std::vector<std::string> m4_defines;   // m4 (un)definitions of skeleton macros
    // The values of "%option name=value", which the string settings above
    // point to; the elements never move, so a moved Settings keeps them.
    std::deque<std::string> option_values;
};

#endif
