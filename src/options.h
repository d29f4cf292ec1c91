// options.h: the generator's options.
//
// sornopts lists every command-line spelling in the order that prefix
// matching of long options depends on; rows with the same identifier are
// synonyms.  The driver (sorninit) hands the table to the option scanner
// and applies each identifier as it comes, through the option list below,
// which the input scanner's %option keywords use too.
#ifndef SORN_OPTIONS_H
#define SORN_OPTIONS_H

#include <string>

#include "scanopt.h"
#include "settings.h"

// Identifiers of the options (the r_val of their rows).
enum sorn_option_t {
    OPT_7BIT = 1,                   // -7
    OPT_8BIT = 2,                   // -8
    OPT_ALIGN = 3,                  // --align
    OPT_ALWAYS_INTERACTIVE = 4,     // --always-interactive
    OPT_ARRAY = 5,                  // --array
    OPT_BACKUP = 6,                 // -b
    OPT_BATCH = 7,                  // -B
    OPT_BISON_BRIDGE = 8,           // --bison-bridge
    OPT_BISON_BRIDGE_LOCATIONS = 9, // --bison-locations
    OPT_CASE_INSENSITIVE = 10,      // -i
    OPT_COMPRESSION = 11,           // -C[aefFmr]
    OPT_CPLUSPLUS = 12,             // -+
    OPT_DEBUG = 13,                 // -d
    OPT_DEFAULT = 14,               // --default
    OPT_DONOTHING = 15,             // -c, -n
    OPT_ECS = 16,                   // --ecs
    OPT_FAST = 17,                  // -F
    OPT_FULL = 18,                  // -f
    OPT_HEADER_FILE = 19,           // --header-file[=FILE]
    OPT_HELP = 20,                  // -?, -h, --help
    OPT_INTERACTIVE = 21,           // -I
    OPT_LEX_COMPAT = 22,            // -l
    OPT_POSIX_COMPAT = 23,          // -X
    OPT_MAIN = 24,                  // --main
    OPT_META_ECS = 25,              // --meta-ecs
    OPT_NEVER_INTERACTIVE = 26,     // --never-interactive
    OPT_NO_ALIGN = 27,              // --noalign
    OPT_NO_ANSI_FUNC_DEFS = 28,     // --noansi-definitions
    OPT_NO_ANSI_FUNC_PROTOS = 29,   // --noansi-prototypes
    OPT_NO_DEBUG = 30,              // --nodebug
    OPT_NO_DEFAULT = 31,            // -s, --nodefault
    OPT_NO_ECS = 32,                // --noecs
    OPT_NO_LINE = 33,               // -L
    OPT_NO_MAIN = 34,               // --nomain
    OPT_NO_META_ECS = 35,           // --nometa-ecs
    OPT_NO_REENTRANT = 36,          // --noreentrant
    OPT_NO_REJECT = 37,             // --noreject
    OPT_NO_STDINIT = 38,            // --nostdinit
    OPT_NO_UNPUT = 39,              // --nounput
    OPT_NO_WARN = 40,               // -w, --nowarn
    OPT_NO_YYGET_EXTRA = 41,        // --noyyget_extra
    OPT_NO_YYGET_IN = 42,           // --noyyget_in
    OPT_NO_YYGET_LENG = 43,         // --noyyget_leng
    OPT_NO_YYGET_LINENO = 44,       // --noyyget_lineno
    OPT_NO_YYGET_LLOC = 45,         // --noyyget_lloc
    OPT_NO_YYGET_LVAL = 46,         // --noyyget_lval
    OPT_NO_YYGET_OUT = 47,          // --noyyget_out
    OPT_NO_YYGET_TEXT = 48,         // --noyyget_text
    OPT_NO_YYLINENO = 49,           // --noyylineno
    OPT_NO_YYMORE = 50,             // --noyymore
    OPT_NO_YYSET_EXTRA = 51,        // --noyyset_extra
    OPT_NO_YYSET_IN = 52,           // --noyyset_in
    OPT_NO_YYSET_LINENO = 53,       // --noyyset_lineno
    OPT_NO_YYSET_LLOC = 54,         // --noyyset_lloc
    OPT_NO_YYSET_LVAL = 55,         // --noyyset_lval
    OPT_NO_YYSET_OUT = 56,          // --noyyset_out
    OPT_NO_YYWRAP = 57,             // --noyywrap
    OPT_NO_YY_POP_STATE = 58,       // --noyy_pop_state
    OPT_NO_YY_PUSH_STATE = 59,      // --noyy_push_state
    OPT_NO_YY_SCAN_BUFFER = 60,     // --noyy_scan_buffer
    OPT_NO_YY_SCAN_BYTES = 61,      // --noyy_scan_bytes
    OPT_NO_YY_SCAN_STRING = 62,     // --noyy_scan_string
    OPT_NO_YY_TOP_STATE = 63,       // --noyy_top_state
    OPT_OUTFILE = 64,               // -o FILE
    OPT_PERF_REPORT = 65,           // -p
    OPT_POINTER = 66,               // --pointer
    OPT_PREFIX = 67,                // -P PREFIX
    OPT_PREPROCDEFINE = 68,         // -Dmacro
    OPT_PREPROC_LEVEL = 69,         // --preproc=NUM
    OPT_READ = 70,                  // --read
    OPT_REENTRANT = 71,             // -R
    OPT_REJECT = 72,                // --reject
    OPT_SKEL = 73,                  // -S FILE
    OPT_STACK = 74,                 // --stack
    OPT_STDINIT = 75,               // --stdinit
    OPT_STDOUT = 76,                // -t
    OPT_TABLES_FILE = 77,           // --tables-file[=FILE]
    OPT_TABLES_VERIFY = 78,         // --tables-verify
    OPT_TRACE = 79,                 // -T
    OPT_NO_UNISTD_H = 80,           // --nounistd
    OPT_VERBOSE = 81,               // -v
    OPT_VERSION = 82,               // -V
    OPT_WARN = 83,                  // --warn
    OPT_YYCLASS = 84,               // --yyclass=NAME
    OPT_YYLINENO = 85,              // --yylineno
    OPT_YYMORE = 86,                // --yymore
    OPT_YYWRAP = 87,                // --yywrap
    OPT_UTF8 = 88,                  // --utf8
    OPT_MAX_DFA_STATES = 89,        // --max-dfa-states=N
    OPT_DIAGNOSTICS = 201,          // --diagnostics=STYLE
    OPT_GRAPH = 202,                // --graph[=FILE]
    OPT_GRAPH_DEPTH = 203,          // --graph-depth=N
    OPT_GRAPH_RULE = 204,           // --graph-rule=N
};

constexpr int SORNOPTS_ROWS = 121;             // 120 options and the terminator
extern const optspec_t sornopts[SORNOPTS_ROWS];

// The effects of the options (options.cpp).  One list says what every
// option does, from the command line and as an %option keyword, and marks
// where the two are meant to differ.  Besides the other settings, a few
// options add skeleton macros (Settings::m4_defines), #define lines
// (Settings::user_defines, the Specification's action buffer) or set the
// scan flags.

// The usage text after its first line, from the option list: each
// option's line in its section.  Its four %s are the backing-up file name,
// the program name, the output file name in effect and the program name
// again.
std::string usage_text();

// Applies command-line option `id` (an OPT_ value) with its argument or
// null; false when the list has no row for it (--help, --version and -C
// are the driver's).
struct Specification;
bool apply_command_line_option(Settings& s, Specification& spec, int id, const char* arg);

// The %option keywords, k = 0..option_keyword_count()-1, in the order the
// input scanner tries them.
int option_keyword_count();
const char* option_keyword(int k);

// Applies keyword k with the sense of the line (false after "no").  A
// value keyword does nothing here and returns the token that announces its
// "= value"; every other keyword returns 0.
int apply_option_keyword(Settings& s, Specification& spec, int k, bool sense);

// Applies the value of a value keyword (the parser's copy of the text).
void apply_option_value(Settings& s, Specification& spec, int token, const char* value);

#endif
