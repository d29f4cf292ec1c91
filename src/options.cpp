// options.cpp: the options of the generator: the command-line rows (whose
// order is part of the interface: prefixes of long options are matched
// against them from the top) and the list of every option's effect, from
// which the %option keywords come too.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sorndef.h"

namespace {
constexpr const char* compression_desc = "Specify degree of table compression (default is -Cem)";
}

// The bound comes from the initialiser, so a missing or extra row conflicts
// with the declaration in options.h.
const optspec_t sornopts[] = {
    {"-7", OPT_7BIT, ""},
    {"--7bit", OPT_7BIT, ""},
    {"-8", OPT_8BIT, ""},
    {"--8bit", OPT_8BIT, ""},
    {"--align", OPT_ALIGN, ""},
    {"--noalign", OPT_NO_ALIGN, ""},
    {"--always-interactive", OPT_ALWAYS_INTERACTIVE, ""},
    {"--array", OPT_ARRAY, ""},
    {"-b", OPT_BACKUP, ""},
    {"--backup", OPT_BACKUP, ""},
    {"-B", OPT_BATCH, ""},
    {"--batch", OPT_BATCH, ""},
    {"--bison-bridge", OPT_BISON_BRIDGE, ""},
    {"--bison-locations", OPT_BISON_BRIDGE_LOCATIONS, ""},
    {"-i", OPT_CASE_INSENSITIVE, ""},
    {"--case-insensitive", OPT_CASE_INSENSITIVE, ""},
    {"-C[aefFmr]", OPT_COMPRESSION, compression_desc},
    {"-+", OPT_CPLUSPLUS, ""},
    {"--c++", OPT_CPLUSPLUS, ""},
    {"-d", OPT_DEBUG, ""},
    {"--debug", OPT_DEBUG, ""},
    {"--nodebug", OPT_NO_DEBUG, ""},
    {"-s", OPT_NO_DEFAULT, ""},
    {"--nodefault", OPT_NO_DEFAULT, ""},
    {"--default", OPT_DEFAULT, ""},
    {"-c", OPT_DONOTHING, ""},
    {"-n", OPT_DONOTHING, ""},
    {"--ecs", OPT_ECS, ""},
    {"--noecs", OPT_NO_ECS, ""},
    {"-F", OPT_FAST, ""},
    {"--fast", OPT_FAST, ""},
    {"-f", OPT_FULL, ""},
    {"--full", OPT_FULL, ""},
    {"--header-file[=FILE]", OPT_HEADER_FILE, ""},
    {"-?", OPT_HELP, ""},
    {"-h", OPT_HELP, ""},
    {"--help", OPT_HELP, ""},
    {"-I", OPT_INTERACTIVE, ""},
    {"--interactive", OPT_INTERACTIVE, ""},
    {"-l", OPT_LEX_COMPAT, ""},
    {"--lex-compat", OPT_LEX_COMPAT, ""},
    {"-X", OPT_POSIX_COMPAT, ""},
    {"--posix-compat", OPT_POSIX_COMPAT, ""},
    {"--preproc=NUM", OPT_PREPROC_LEVEL, ""},
    {"-L", OPT_NO_LINE, ""},
    {"--noline", OPT_NO_LINE, ""},
    {"--main", OPT_MAIN, ""},
    {"--nomain", OPT_NO_MAIN, ""},
    {"--meta-ecs", OPT_META_ECS, ""},
    {"--nometa-ecs", OPT_NO_META_ECS, ""},
    {"--never-interactive", OPT_NEVER_INTERACTIVE, ""},
    {"-o FILE", OPT_OUTFILE, ""},
    {"--outfile=FILE", OPT_OUTFILE, ""},
    {"-p", OPT_PERF_REPORT, ""},
    {"--perf-report", OPT_PERF_REPORT, ""},
    {"--pointer", OPT_POINTER, ""},
    {"-P PREFIX", OPT_PREFIX, ""},
    {"--prefix=PREFIX", OPT_PREFIX, ""},
    {"-Dmacro", OPT_PREPROCDEFINE, ""},
    {"--read", OPT_READ, ""},
    {"-R", OPT_REENTRANT, ""},
    {"--reentrant", OPT_REENTRANT, ""},
    {"--noreentrant", OPT_NO_REENTRANT, ""},
    {"--reject", OPT_REJECT, ""},
    {"--noreject", OPT_NO_REJECT, ""},
    {"-S FILE", OPT_SKEL, ""},
    {"--skel=FILE", OPT_SKEL, ""},
    {"--stack", OPT_STACK, ""},
    {"--stdinit", OPT_STDINIT, ""},
    {"--nostdinit", OPT_NO_STDINIT, ""},
    {"-t", OPT_STDOUT, ""},
    {"--stdout", OPT_STDOUT, ""},
    {"-T", OPT_TRACE, ""},
    {"--trace", OPT_TRACE, ""},
    {"--tables-file[=FILE]", OPT_TABLES_FILE, ""},
    {"--tables-verify", OPT_TABLES_VERIFY, ""},
    {"--max-dfa-states=N", OPT_MAX_DFA_STATES, ""},
    {"--nounistd", OPT_NO_UNISTD_H, ""},
    {"--utf8", OPT_UTF8, ""},
    {"-v", OPT_VERBOSE, ""},
    {"--verbose", OPT_VERBOSE, ""},
    {"-V", OPT_VERSION, ""},
    {"--version", OPT_VERSION, ""},
    {"--warn", OPT_WARN, ""},
    {"-w", OPT_NO_WARN, ""},
    {"--nowarn", OPT_NO_WARN, ""},
    {"--noansi-definitions", OPT_NO_ANSI_FUNC_DEFS, ""},
    {"--noansi-prototypes", OPT_NO_ANSI_FUNC_PROTOS, ""},
    {"--yyclass=NAME", OPT_YYCLASS, ""},
    {"--yylineno", OPT_YYLINENO, ""},
    {"--noyylineno", OPT_NO_YYLINENO, ""},
    {"--yymore", OPT_YYMORE, ""},
    {"--noyymore", OPT_NO_YYMORE, ""},
    {"--noyywrap", OPT_NO_YYWRAP, ""},
    {"--yywrap", OPT_YYWRAP, ""},
    {"--nounput", OPT_NO_UNPUT, ""},
    {"--noyy_push_state", OPT_NO_YY_PUSH_STATE, ""},
    {"--noyy_pop_state", OPT_NO_YY_POP_STATE, ""},
    {"--noyy_top_state", OPT_NO_YY_TOP_STATE, ""},
    {"--noyy_scan_buffer", OPT_NO_YY_SCAN_BUFFER, ""},
    {"--noyy_scan_bytes", OPT_NO_YY_SCAN_BYTES, ""},
    {"--noyy_scan_string", OPT_NO_YY_SCAN_STRING, ""},
    {"--noyyget_extra", OPT_NO_YYGET_EXTRA, ""},
    {"--noyyset_extra", OPT_NO_YYSET_EXTRA, ""},
    {"--noyyget_leng", OPT_NO_YYGET_LENG, ""},
    {"--noyyget_text", OPT_NO_YYGET_TEXT, ""},
    {"--noyyget_lineno", OPT_NO_YYGET_LINENO, ""},
    {"--noyyset_lineno", OPT_NO_YYSET_LINENO, ""},
    {"--noyyget_in", OPT_NO_YYGET_IN, ""},
    {"--noyyset_in", OPT_NO_YYSET_IN, ""},
    {"--noyyget_out", OPT_NO_YYGET_OUT, ""},
    {"--noyyset_out", OPT_NO_YYSET_OUT, ""},
    {"--noyyget_lval", OPT_NO_YYGET_LVAL, ""},
    {"--noyyset_lval", OPT_NO_YYSET_LVAL, ""},
    {"--noyyget_lloc", OPT_NO_YYGET_LLOC, ""},
    {"--noyyset_lloc", OPT_NO_YYSET_LLOC, ""},
    {"--diagnostics=STYLE", OPT_DIAGNOSTICS, ""},
    {"--graph[=FILE]", OPT_GRAPH, ""},
    {"--graph-depth=N", OPT_GRAPH_DEPTH, ""},
    {"--graph-rule=N", OPT_GRAPH_RULE, ""},
    {nullptr, 0, nullptr},
};

// ---------------------------------------------------------------------------
// The effects of the options.
//
// One row per option: the command-line identifiers that turn it on and off,
// its %option keywords, what it does and its line in the usage text.  The command line applies a row's
// effect with `on` true for the first identifier and false for the second;
// an %option keyword applies it with the line's sense (false after "no").
// Where the two sources are meant to differ, the row has a second effect
// for the command line, and its comment says how they differ.
// ---------------------------------------------------------------------------
namespace {

using Effect = void (*)(Settings& s, Specification& spec, bool on, const char* arg);

// The sections of the usage text, in their order.
enum class Section { none, compression, debugging, files, limits, behavior, code, misc };

// An option's line in the usage text: its section and its place there, the
// spellings as shown (with their indent) and what it does.  The text starts
// at the section's column, or one blank after a longer spelling, or at
// `column` where a line has its own.  A description may hold a %s, filled
// in by show_usage.
struct Help {
    Section section = Section::none;   // none: not listed
    int order = 0;
    const char* spellings = nullptr;
    const char* text = nullptr;
    int column = 0;
};

struct OptionRow {
    int on_id;               // command-line identifier applied with on = true, 0 = none
    int off_id;              // command-line identifier applied with on = false, 0 = none
    const char* keyword;     // %option keyword, null for a command-line option only
    const char* keyword2;    // its synonym, or null
    Effect effect;           // what the option does (null for function keywords)
    Effect cli_effect;       // the command line's effect where it differs, else null
    const char* no_macro;    // function keyword: skeleton macro defined while it is off
    int value_token;         // value keyword: the token that announces "= value", else 0
    Help help;               // its line in the usage text
};

void m4_define_if(Settings& s, bool on, const char* name)
{
    on ? add_m4_define(s.m4_defines, name, nullptr) : add_m4_undefine(s.m4_defines, name);
}

// -Dname[=value]: one "#define name value" line in user_defines; the value
// is 1 when no '=' is given.
void define_user_macro(Settings& s, const char* arg)
{
    std::string def = arg ? arg : "";
    std::size_t eq = def.find('=');
    if (eq == std::string::npos)
        def += " 1";
    else
        def[eq] = ' ';
    s.user_defines += "#define " + def + "\n";
}

// --max-dfa-states=N: N a positive decimal number.
void set_max_dfa_states(Settings& s, const char* arg)
{
    char* end = nullptr;
    errno = 0;
    const long n = arg ? std::strtol(arg, &end, 10) : 0;
    if (!arg || end == arg || *end != '\0' || errno != 0 || n <= 0 || n > INT_MAX - 1)
        lerrsf(_("--max-dfa-states needs a positive number, not \"%s\""), arg ? arg : "");
    s.max_dfa_states = static_cast<int>(n);
}

// --diagnostics=STYLE: caret, plain or auto.
void set_diagnostics_style(Settings& s, const char* arg)
{
    const std::string style = arg ? arg : "";
    if (style == "caret")
        s.diagnostics_style = DIAG_CARET;
    else if (style == "plain")
        s.diagnostics_style = DIAG_PLAIN;
    else if (style == "auto")
        s.diagnostics_style = DIAG_AUTO;
    else
        lerrsf(_("unknown diagnostics style '%s' (caret, plain or auto)"), style.c_str());
}

// The number argument of --graph-depth and --graph-rule: decimal digits
// only, at least `least`.
int graph_number(const char* arg, int least, const char* option)
{
    const std::string text = arg ? arg : "";
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < least || v > 1000000000 ||
        !std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::string msg = std::string(option) + _("=%s is not a number of at least ") + std::to_string(least);
        lerrsf(msg.c_str(), text.c_str());
    }
    return static_cast<int>(v);
}

// clang-format off
#define ON(expr) \
    [](Settings& s, Specification& spec, bool on, const char* arg) { (void)s; (void)spec; (void)on; (void)arg; expr; }
#define HELP(section, order, spellings, text) {Section::section, order, spellings, text, 0}
#define NO_MACRO(id, keyword, macro) {0, id, keyword, nullptr, nullptr, nullptr, macro, 0, {}}

const OptionRow option_rows[] = {
    // %option keywords, in the order the input scanner tries them.
    {OPT_7BIT, 0, "7bit", nullptr, ON(s.csize = on ? 128 : 256), nullptr, nullptr, 0,
     HELP(behavior, 1, "  -7, --7bit", "generate 7-bit scanner")},
    {OPT_8BIT, 0, "8bit", nullptr, ON(s.csize = on ? 256 : 128), nullptr, nullptr, 0,
     HELP(behavior, 2, "  -8, --8bit", "generate 8-bit scanner")},
    {OPT_ALIGN, OPT_NO_ALIGN, "align", nullptr, ON(s.long_align = on), nullptr, nullptr, 0,
     HELP(compression, 1, "  -Ca, --align", "trade off larger tables for better memory alignment")},
    // The command line only defines the macro; the keyword also makes the
    // scanner interactive, and its negation undefines the macro.
    {OPT_ALWAYS_INTERACTIVE, 0, "always-interactive", nullptr,
     ON(m4_define_if(s, on, "M4_YY_ALWAYS_INTERACTIVE"); s.interactive = on),
     ON(add_m4_define(s.m4_defines, "M4_YY_ALWAYS_INTERACTIVE", nullptr)), nullptr, 0, {}},
    {OPT_ARRAY, 0, "array", nullptr, ON(s.yytext_is_array = on), nullptr, nullptr, 0, {}},
    {0, OPT_NO_ANSI_FUNC_DEFS, "ansi-definitions", nullptr, ON(s.ansi_func_defs = on), nullptr, nullptr, 0,
     HELP(code, 9, "       --noansi-definitions", "old-style function definitions")},
    // Its description stands one column further right than its neighbours'.
    {0, OPT_NO_ANSI_FUNC_PROTOS, "ansi-prototypes", nullptr, ON(s.ansi_func_protos = on), nullptr, nullptr, 0,
     {Section::code, 10, "       --noansi-prototypes", "empty parameter list in prototypes", 28}},
    {OPT_BACKUP, 0, "backup", nullptr, ON(s.backing_up_report = on), nullptr, nullptr, 0,
     HELP(debugging, 2, "  -b, --backup", "write backing-up information to %s")},
    {OPT_BATCH, 0, "batch", nullptr, ON(s.interactive = !on), nullptr, nullptr, 0,
     HELP(behavior, 3, "  -B, --batch", "generate batch scanner (opposite of -I)")},
    {OPT_BISON_BRIDGE, 0, "bison-bridge", nullptr, ON(s.bison_bridge_lval = on), nullptr, nullptr, 0,
     HELP(code, 6, "       --bison-bridge", "scanner for bison pure parser.")},
    {OPT_BISON_BRIDGE_LOCATIONS, 0, "bison-locations", nullptr,
     ON(if ((s.bison_bridge_lloc = on)) s.bison_bridge_lval = true), nullptr, nullptr, 0,
     HELP(code, 7, "       --bison-locations", "include yylloc support.")},
    {OPT_CPLUSPLUS, 0, "c++", nullptr, ON(s.C_plus_plus = on), nullptr, nullptr, 0,
     HELP(code, 1, "  -+,  --c++", "generate C++ scanner class")},
    {0, 0, "caseful", "case-sensitive", ON(s.caseins = !on), nullptr, nullptr, 0, {}},
    {OPT_CASE_INSENSITIVE, 0, "caseless", "case-insensitive", ON(s.caseins = on), nullptr, nullptr, 0,
     HELP(behavior, 4, "  -i, --case-insensitive", "ignore case in patterns")},
    {OPT_DEBUG, OPT_NO_DEBUG, "debug", nullptr, ON(s.ddebug = on), nullptr, nullptr, 0,
     HELP(debugging, 1, "  -d, --debug", "enable debug mode in scanner")},
    {OPT_DEFAULT, OPT_NO_DEFAULT, "default", nullptr, ON(s.spprdflt = !on), nullptr, nullptr, 0,
     HELP(debugging, 4, "  -s, --nodefault", "suppress default rule to ECHO unmatched text")},
    {OPT_ECS, OPT_NO_ECS, "ecs", nullptr, ON(s.useecs = on), nullptr, nullptr, 0,
     HELP(compression, 2, "  -Ce, --ecs", "construct equivalence classes")},
    // fast and full ignore a "no".
    {OPT_FAST, 0, "fast", nullptr,
     ON(s.useecs = s.usemecs = false; s.fullspd = s.use_read = true), nullptr, nullptr, 0,
     HELP(compression, 8, "  -F, --fast", "use alternate table representation. Same as -CFr")},
    {OPT_FULL, 0, "full", nullptr,
     ON(s.useecs = s.usemecs = false; s.fulltbl = s.use_read = true), nullptr, nullptr, 0,
     HELP(compression, 7, "  -f, --full", "generate fast, large scanner. Same as -Cfr")},
    {0, 0, "input", nullptr, ON(if (!on) action_define(spec, "YY_NO_INPUT", 1)), nullptr, nullptr, 0, {}},
    {OPT_INTERACTIVE, 0, "interactive", nullptr, ON(s.interactive = on), nullptr, nullptr, 0,
     HELP(behavior, 7, "  -I, --interactive", "generate interactive scanner (opposite of -B)")},
    {OPT_LEX_COMPAT, 0, "lex-compat", nullptr, ON(s.lex_compat = on), nullptr, nullptr, 0,
     HELP(behavior, 5, "  -l, --lex-compat", "maximal compatibility with original lex")},
    {OPT_POSIX_COMPAT, 0, "posix-compat", nullptr, ON(s.posix_compat = on), nullptr, nullptr, 0,
     HELP(behavior, 6, "  -X, --posix-compat", "maximal compatibility with POSIX lex")},
    // The command line's --main/--nomain define YY_MAIN to 1 or 0 for the
    // scanner's own text; the keyword (un)defines the skeleton macro.
    {OPT_MAIN, OPT_NO_MAIN, "main", nullptr,
     ON(m4_define_if(s, on, "M4_YY_MAIN"); if (on) s.do_yywrap = false),
     ON(add_c_define(s.user_defines, "YY_MAIN", on ? "1" : "0"); if (on) s.do_yywrap = 0), nullptr, 0, {}},
    {OPT_META_ECS, OPT_NO_META_ECS, "meta-ecs", nullptr, ON(s.usemecs = on), nullptr, nullptr, 0,
     HELP(compression, 5, "  -Cm, --meta-ecs", "construct meta-equivalence classes")},
    // As always-interactive.
    {OPT_NEVER_INTERACTIVE, 0, "never-interactive", nullptr,
     ON(m4_define_if(s, on, "M4_YY_NEVER_INTERACTIVE"); s.interactive = !on),
     ON(add_m4_define(s.m4_defines, "M4_YY_NEVER_INTERACTIVE", nullptr)), nullptr, 0, {}},
    {OPT_PERF_REPORT, 0, "perf-report", nullptr, ON(s.performance_report += on ? 1 : -1), nullptr, nullptr, 0,
     HELP(debugging, 3, "  -p, --perf-report", "write performance report to stderr")},
    {OPT_POINTER, 0, "pointer", nullptr, ON(s.yytext_is_array = !on), nullptr, nullptr, 0, {}},
    {OPT_READ, 0, "read", nullptr, ON(s.use_read = on), nullptr, nullptr, 0,
     HELP(compression, 6, "  -Cr, --read", "use read() instead of stdio for scanner input")},
    {OPT_REENTRANT, OPT_NO_REENTRANT, "reentrant", nullptr, ON(s.reentrant = on), nullptr, nullptr, 0,
     HELP(code, 5, "  -R,  --reentrant", "generate a reentrant C scanner")},
    {OPT_REJECT, OPT_NO_REJECT, "reject", nullptr, ON(s.reject_really_used = on), nullptr, nullptr, 0, {}},
    {OPT_STACK, 0, "stack", nullptr, ON(m4_define_if(s, on, "M4_YY_STACK_USED")), nullptr, nullptr, 0, {}},
    {OPT_STDINIT, OPT_NO_STDINIT, "stdinit", nullptr, ON(s.do_stdinit = on), nullptr, nullptr, 0,
     HELP(code, 8, "       --stdinit", "initialize yyin/yyout to stdin/stdout")},
    {OPT_STDOUT, 0, "stdout", nullptr, ON(s.use_stdout = on), nullptr, nullptr, 0,
     HELP(files, 3, "  -t, --stdout", "write scanner on stdout instead of %s")},
    // The command line's --nounistd is a skeleton macro; the keyword's
    // negation a #define in the scanner's definitions code.
    {0, OPT_NO_UNISTD_H, "unistd", nullptr, ON(if (!on) action_define(spec, "YY_NO_UNISTD_H", 1)),
     ON(add_m4_define(s.m4_defines, "M4_YY_NO_UNISTD_H", nullptr)), nullptr, 0,
     HELP(code, 11, "       --nounistd", "do not include <unistd.h>")},
    NO_MACRO(OPT_NO_UNPUT, "unput", "M4_YY_NO_UNPUT"),
    {OPT_VERBOSE, 0, "verbose", nullptr, ON(s.printstats = on), nullptr, nullptr, 0,
     HELP(debugging, 7, "  -v, --verbose", "write summary of scanner statistics to stdout")},
    {OPT_WARN, OPT_NO_WARN, "warn", nullptr, ON(s.nowarn = !on), nullptr, nullptr, 0,
     HELP(debugging, 6, "  -w, --nowarn", "do not generate warnings")},
    // The keyword also (un)defines the skeleton's line-number macro.
    {OPT_YYLINENO, OPT_NO_YYLINENO, "yylineno", nullptr,
     ON(s.do_yylineno = on; m4_define_if(s, on, "M4_YY_USE_LINENO")), ON(s.do_yylineno = on), nullptr, 0,
     HELP(behavior, 9, "      --yylineno", "track line count in yylineno")},
    {OPT_YYMORE, OPT_NO_YYMORE, "yymore", nullptr, ON(s.yymore_really_used = on), nullptr, nullptr, 0, {}},
    {OPT_YYWRAP, OPT_NO_YYWRAP, "yywrap", nullptr, ON(s.do_yywrap = on), nullptr, nullptr, 0, {}},
    NO_MACRO(OPT_NO_YY_PUSH_STATE, "yy_push_state", "M4_YY_NO_PUSH_STATE"),
    NO_MACRO(OPT_NO_YY_POP_STATE, "yy_pop_state", "M4_YY_NO_POP_STATE"),
    NO_MACRO(OPT_NO_YY_TOP_STATE, "yy_top_state", "M4_YY_NO_TOP_STATE"),
    NO_MACRO(OPT_NO_YY_SCAN_BUFFER, "yy_scan_buffer", "M4_YY_NO_SCAN_BUFFER"),
    NO_MACRO(OPT_NO_YY_SCAN_BYTES, "yy_scan_bytes", "M4_YY_NO_SCAN_BYTES"),
    NO_MACRO(OPT_NO_YY_SCAN_STRING, "yy_scan_string", "M4_YY_NO_SCAN_STRING"),
    NO_MACRO(0, "yyalloc", "M4_YY_NO_SORN_ALLOC"),
    NO_MACRO(0, "yyrealloc", "M4_YY_NO_SORN_REALLOC"),
    NO_MACRO(0, "yyfree", "M4_YY_NO_SORN_FREE"),
    NO_MACRO(0, "yyget_debug", "M4_YY_NO_GET_DEBUG"),
    NO_MACRO(0, "yyset_debug", "M4_YY_NO_SET_DEBUG"),
    NO_MACRO(OPT_NO_YYGET_EXTRA, "yyget_extra", "M4_YY_NO_GET_EXTRA"),
    NO_MACRO(OPT_NO_YYSET_EXTRA, "yyset_extra", "M4_YY_NO_SET_EXTRA"),
    NO_MACRO(OPT_NO_YYGET_LENG, "yyget_leng", "M4_YY_NO_GET_LENG"),
    NO_MACRO(OPT_NO_YYGET_TEXT, "yyget_text", "M4_YY_NO_GET_TEXT"),
    NO_MACRO(OPT_NO_YYGET_LINENO, "yyget_lineno", "M4_YY_NO_GET_LINENO"),
    NO_MACRO(OPT_NO_YYSET_LINENO, "yyset_lineno", "M4_YY_NO_SET_LINENO"),
    NO_MACRO(OPT_NO_YYGET_IN, "yyget_in", "M4_YY_NO_GET_IN"),
    NO_MACRO(OPT_NO_YYSET_IN, "yyset_in", "M4_YY_NO_SET_IN"),
    NO_MACRO(OPT_NO_YYGET_OUT, "yyget_out", "M4_YY_NO_GET_OUT"),
    NO_MACRO(OPT_NO_YYSET_OUT, "yyset_out", "M4_YY_NO_SET_OUT"),
    NO_MACRO(OPT_NO_YYGET_LVAL, "yyget_lval", "M4_YY_NO_GET_LVAL"),
    NO_MACRO(OPT_NO_YYSET_LVAL, "yyset_lval", "M4_YY_NO_SET_LVAL"),
    NO_MACRO(OPT_NO_YYGET_LLOC, "yyget_lloc", "M4_YY_NO_GET_LLOC"),
    NO_MACRO(OPT_NO_YYSET_LLOC, "yyset_lloc", "M4_YY_NO_SET_LLOC"),
    // Value keywords: the parser reads "= value" and applies the row with a
    // copy of the value; the command line passes its argument.
    {0, 0, "extra-type", nullptr, ON(s.extra_type = arg), nullptr, nullptr, TOK_EXTRA_TYPE, {}},
    {OPT_OUTFILE, 0, "outfile", nullptr, ON(s.outfilename = arg; s.did_outfilename = 1), nullptr, nullptr, TOK_OUTFILE,
     HELP(files, 1, "  -o, --outfile=FILE", "specify output filename")},
    {OPT_PREFIX, 0, "prefix", nullptr, ON(s.prefix = arg), nullptr, nullptr, TOK_PREFIX,
     HELP(code, 4, "  -P,  --prefix=STRING", "use STRING as prefix instead of \"yy\"")},
    {OPT_YYCLASS, 0, "yyclass", nullptr, ON(s.yyclass = arg), nullptr, nullptr, TOK_YYCLASS,
     HELP(files, 4, "      --yyclass=NAME", "name of C++ class")},
    // Its description stands one column further right than its neighbours'.
    {OPT_HEADER_FILE, 0, "header", "header-file", ON(s.headerfilename = arg), nullptr, nullptr, TOK_HEADER,
     {Section::files, 5, "      --header-file=FILE", "create a C header file in addition to the scanner", 27}},
    {OPT_TABLES_FILE, 0, "tables-file", nullptr, ON(s.tablesext = 1; s.tablesfilename = arg), nullptr, nullptr,
     TOK_TABLES_FILE, HELP(files, 6, "      --tables-file[=FILE]", "write tables to FILE")},
    // The keyword also asks for a tables file; the command line does not.
    {OPT_TABLES_VERIFY, 0, "tables-verify", nullptr,
     ON(if ((s.tablesverify = on) && !s.tablesext) s.tablesext = true), ON(s.tablesverify = 1), nullptr, 0, {}},
    // The command line may name the graph file; the keyword cannot.
    {OPT_GRAPH, 0, "graph", nullptr, ON(s.graph.wanted = on),
     ON(s.graph.wanted = true; s.graph.file = arg ? arg : ""), nullptr, 0,
     HELP(debugging, 8, "      --graph[=FILE]", "draw the DFA as a Graphviz file (default: output name, .dot)")},
    {OPT_UTF8, 0, "utf8", nullptr, ON(s.utf8_mode = on), nullptr, nullptr, 0,
     HELP(behavior, 8, "      --utf8", "read patterns as UTF-8: a character is a code point")},

    // Command-line options only.
    {OPT_DONOTHING, 0, nullptr, nullptr, ON((void)0), nullptr, nullptr, 0,
     HELP(misc, 1, "  -c", "do-nothing POSIX option")},
    {OPT_PREPROC_LEVEL, 0, nullptr, nullptr, ON(s.preproc_level = static_cast<int>(std::strtol(arg, nullptr, 0))),
     nullptr, nullptr, 0, {}},
    {0, OPT_NO_LINE, nullptr, nullptr, ON(s.gen_line_dirs = on), nullptr, nullptr, 0,
     HELP(code, 3, "  -L,  --noline", "suppress #line directives in scanner")},
    {OPT_PREPROCDEFINE, 0, nullptr, nullptr, ON(define_user_macro(s, arg)), nullptr, nullptr, 0,
     HELP(code, 2, "  -Dmacro[=defn]", "#define macro defn  (default defn is '1')")},
    {OPT_SKEL, 0, nullptr, nullptr, ON(s.skelname = arg), nullptr, nullptr, 0,
     HELP(files, 2, "  -S, --skel=FILE", "specify skeleton file")},
    {OPT_TRACE, 0, nullptr, nullptr, ON(s.trace = on), nullptr, nullptr, 0,
     HELP(debugging, 5, "  -T, --trace", "%s should run in trace mode")},
    {OPT_MAX_DFA_STATES, 0, nullptr, nullptr, ON(set_max_dfa_states(s, arg)), nullptr, nullptr, 0,
     HELP(limits, 1, "      --max-dfa-states=N", "fail when the DFA needs more than N states")},
    {OPT_DIAGNOSTICS, 0, nullptr, nullptr, ON(set_diagnostics_style(s, arg)), nullptr, nullptr, 0,
     HELP(debugging, 11, "      --diagnostics=STYLE", "caret: show pattern errors with a caret; plain; auto (tty)")},
    {OPT_GRAPH_DEPTH, 0, nullptr, nullptr,
     ON(s.graph.wanted = true; s.graph.depth = graph_number(arg, 0, "--graph-depth")), nullptr, nullptr, 0,
     HELP(debugging, 9, "      --graph-depth=N", "draw only the states within N steps of a start condition")},
    {OPT_GRAPH_RULE, 0, nullptr, nullptr,
     ON(s.graph.wanted = true; s.graph.rule = graph_number(arg, 1, "--graph-rule")), nullptr, nullptr, 0,
     HELP(debugging, 10, "      --graph-rule=N", "draw only the states where rule N is being matched")},
};

// The usage lines of what is not a row above: the -C letter sets (read by
// the driver, letter by letter), the second spelling of the do-nothing
// option, the function keywords as a group, help and version (the
// driver's).
const Help other_help[] = {
    HELP(compression, 3, "  -Cf", "do not compress tables; use -f representation"),
    HELP(compression, 4, "  -CF", "do not compress tables; use -F representation"),
    // After -Cr, which has the same place.
    HELP(compression, 6, "  -Cs", "with -Cf or -CF: states that loop on themselves loop faster"),
    HELP(compression, 9, "  -Cem", "default compression (same as --ecs --meta-ecs)"),
    HELP(code, 12, "       --noFUNCTION", "do not generate a particular FUNCTION"),
    HELP(misc, 2, "  -n", "do-nothing POSIX option"),
    {Section::misc, 3, "  -?", "", 0},
    HELP(misc, 4, "  -h, --help", "produce this help message"),
    HELP(misc, 5, "  -V, --version", "report %s version"),
};
// clang-format on

#undef ON
#undef NO_MACRO
#undef HELP

// Each section's heading and the column its descriptions start at.
struct SectionHead {
    Section section;
    const char* heading;
    int column;
};
constexpr SectionHead section_heads[] = {
    {Section::compression, "Table Compression:", 20},
    {Section::debugging, "Debugging:", 26},
    {Section::files, "Files:", 26},
    {Section::limits, "Limits:", 26},
    {Section::behavior, "Scanner behavior:", 26},
    {Section::code, "Generated code:", 27},
    {Section::misc, "Miscellaneous:", 26},
};

// The %option keywords in scanning order: (row, keyword) pairs.
struct KeywordRef {
    const OptionRow* row;
    const char* keyword;
};

const std::vector<KeywordRef>& keyword_refs()
{
    static const std::vector<KeywordRef> refs = [] {
        std::vector<KeywordRef> r;
        for (const OptionRow& row : option_rows) {
            if (row.keyword)
                r.push_back({&row, row.keyword});
            if (row.keyword2)
                r.push_back({&row, row.keyword2});
        }
        return r;
    }();
    return refs;
}

}   // namespace

std::string usage_text()
{
    std::vector<const Help*> lines;
    for (const OptionRow& row : option_rows)
        if (row.help.section != Section::none)
            lines.push_back(&row.help);
    for (const Help& help : other_help)
        lines.push_back(&help);
    std::stable_sort(lines.begin(), lines.end(), [](const Help* a, const Help* b) {
        return a->section != b->section ? a->section < b->section : a->order < b->order;
    });

    std::string text = "Generates programs that perform pattern-matching on text.\n";
    for (const SectionHead& head : section_heads) {
        text += "\n";
        text += head.heading;
        text += "\n";
        for (const Help* help : lines) {
            if (help->section != head.section)
                continue;
            text += help->spellings;
            if (*help->text) {
                const std::size_t at = static_cast<std::size_t>(help->column ? help->column : head.column);
                const std::size_t len = std::strlen(help->spellings);
                text.append(len < at ? at - len : 1, ' ');
                text += help->text;
            }
            text += "\n";
        }
    }
    return text;
}

bool apply_command_line_option(Settings& s, Specification& spec, int id, const char* arg)
{
    for (const OptionRow& row : option_rows) {
        if (id == 0 || (row.on_id != id && row.off_id != id))
            continue;
        const bool on = row.on_id == id;
        if (row.no_macro)
            m4_define_if(s, !on, row.no_macro);
        else
            (row.cli_effect ? row.cli_effect : row.effect)(s, spec, on, arg);
        return true;
    }
    return false;
}

int option_keyword_count() { return static_cast<int>(keyword_refs().size()); }

const char* option_keyword(int k) { return keyword_refs()[static_cast<std::size_t>(k)].keyword; }

int apply_option_keyword(Settings& s, Specification& spec, int k, bool sense)
{
    const OptionRow& row = *keyword_refs()[static_cast<std::size_t>(k)].row;
    if (row.value_token)
        return row.value_token;
    if (row.no_macro)
        m4_define_if(s, !sense, row.no_macro);
    else
        row.effect(s, spec, sense, nullptr);
    return 0;
}

void apply_option_value(Settings& s, Specification& spec, int token, const char* value)
{
    s.option_values.emplace_back(value);
    for (const OptionRow& row : option_rows)
        if (row.value_token == token)
            row.effect(s, spec, true, s.option_values.back().c_str());
}
