// options.cpp: the options of the generator: the command-line rows (whose
// order is part of the interface: prefixes of long options are matched
// against them from the top) and the list of every option's effect, from
// which the %option keywords come too.
#include "options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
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
// its %option keywords, and what it does.  The command line applies a row's
// effect with `on` true for the first identifier and false for the second;
// an %option keyword applies it with the line's sense (false after "no").
// Where the two sources are meant to differ, the row has a second effect
// for the command line, and its comment says how they differ.
// ---------------------------------------------------------------------------
namespace {

using Effect = void (*)(Settings& s, bool on, const char* arg);

struct OptionRow {
    int on_id;               // command-line identifier applied with on = true, 0 = none
    int off_id;              // command-line identifier applied with on = false, 0 = none
    const char* keyword;     // %option keyword, null for a command-line option only
    const char* keyword2;    // its synonym, or null
    Effect effect;           // what the option does (null for function keywords)
    Effect cli_effect;       // the command line's effect where it differs, else null
    const char* no_macro;    // function keyword: skeleton macro defined while it is off
    int value_token;         // value keyword: the token that announces "= value", else 0
};

void m4_define_if(bool on, const char* name)
{
    on ? (void)buf_m4_define(&m4defs_buf, name, nullptr) : (void)buf_m4_undefine(&m4defs_buf, name);
}

// -Dname[=value]: one "#define name value" line in userdef_buf; the value
// is 1 when no '=' is given.
void define_user_macro(const char* arg)
{
    std::string def = arg ? arg : "";
    buf_strappend(&userdef_buf, "#define ");
    std::size_t eq = def.find('=');
    if (eq == std::string::npos) {
        buf_strappend(&userdef_buf, def.c_str());
        buf_strappend(&userdef_buf, " 1\n");
    } else {
        def[eq] = ' ';
        buf_strappend(&userdef_buf, def.c_str());
        buf_strappend(&userdef_buf, "\n");
    }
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
    if (text.empty() || *end || errno || v < least || v > 1000000000 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::string msg = std::string(option) + _("=%s is not a number of at least ") + std::to_string(least);
        lerrsf(msg.c_str(), text.c_str());
    }
    return static_cast<int>(v);
}

#define ON(expr) [](Settings& s, bool on, const char* arg) { (void)s; (void)on; (void)arg; expr; }
#define NO_MACRO(id, keyword, macro) {0, id, keyword, nullptr, nullptr, nullptr, macro, 0}

const OptionRow option_rows[] = {
    // %option keywords, in the order the input scanner tries them.
    {OPT_7BIT, 0, "7bit", nullptr, ON(s.csize = on ? 128 : 256), nullptr, nullptr, 0},
    {OPT_8BIT, 0, "8bit", nullptr, ON(s.csize = on ? 256 : 128), nullptr, nullptr, 0},
    {OPT_ALIGN, OPT_NO_ALIGN, "align", nullptr, ON(s.long_align = on), nullptr, nullptr, 0},
    // The command line only defines the macro; the keyword also makes the
    // scanner interactive, and its negation undefines the macro.
    {OPT_ALWAYS_INTERACTIVE, 0, "always-interactive", nullptr,
     ON(m4_define_if(on, "M4_YY_ALWAYS_INTERACTIVE"); s.interactive = on),
     ON(buf_m4_define(&m4defs_buf, "M4_YY_ALWAYS_INTERACTIVE", nullptr)), nullptr, 0},
    {OPT_ARRAY, 0, "array", nullptr, ON(s.yytext_is_array = on), nullptr, nullptr, 0},
    {0, OPT_NO_ANSI_FUNC_DEFS, "ansi-definitions", nullptr, ON(s.ansi_func_defs = on), nullptr, nullptr, 0},
    {0, OPT_NO_ANSI_FUNC_PROTOS, "ansi-prototypes", nullptr, ON(s.ansi_func_protos = on), nullptr, nullptr, 0},
    {OPT_BACKUP, 0, "backup", nullptr, ON(s.backing_up_report = on), nullptr, nullptr, 0},
    {OPT_BATCH, 0, "batch", nullptr, ON(s.interactive = !on), nullptr, nullptr, 0},
    {OPT_BISON_BRIDGE, 0, "bison-bridge", nullptr, ON(s.bison_bridge_lval = on), nullptr, nullptr, 0},
    {OPT_BISON_BRIDGE_LOCATIONS, 0, "bison-locations", nullptr,
     ON(if ((s.bison_bridge_lloc = on)) s.bison_bridge_lval = true), nullptr, nullptr, 0},
    {OPT_CPLUSPLUS, 0, "c++", nullptr, ON(s.C_plus_plus = on), nullptr, nullptr, 0},
    {0, 0, "caseful", "case-sensitive", ON(sf_set_case_ins(!on)), nullptr, nullptr, 0},
    {OPT_CASE_INSENSITIVE, 0, "caseless", "case-insensitive", ON(sf_set_case_ins(on)), nullptr, nullptr, 0},
    {OPT_DEBUG, OPT_NO_DEBUG, "debug", nullptr, ON(s.ddebug = on), nullptr, nullptr, 0},
    {OPT_DEFAULT, OPT_NO_DEFAULT, "default", nullptr, ON(s.spprdflt = !on), nullptr, nullptr, 0},
    {OPT_ECS, OPT_NO_ECS, "ecs", nullptr, ON(s.useecs = on), nullptr, nullptr, 0},
    // fast and full ignore a "no".
    {OPT_FAST, 0, "fast", nullptr,
     ON(s.useecs = s.usemecs = false; s.fullspd = s.use_read = true), nullptr, nullptr, 0},
    {OPT_FULL, 0, "full", nullptr,
     ON(s.useecs = s.usemecs = false; s.fulltbl = s.use_read = true), nullptr, nullptr, 0},
    {0, 0, "input", nullptr, ON(if (!on) action_define("YY_NO_INPUT", 1)), nullptr, nullptr, 0},
    {OPT_INTERACTIVE, 0, "interactive", nullptr, ON(s.interactive = on), nullptr, nullptr, 0},
    {OPT_LEX_COMPAT, 0, "lex-compat", nullptr, ON(s.lex_compat = on), nullptr, nullptr, 0},
    {OPT_POSIX_COMPAT, 0, "posix-compat", nullptr, ON(s.posix_compat = on), nullptr, nullptr, 0},
    // The command line's --main/--nomain define YY_MAIN to 1 or 0 for the
    // scanner's own text; the keyword (un)defines the skeleton macro.
    {OPT_MAIN, OPT_NO_MAIN, "main", nullptr,
     ON(m4_define_if(on, "M4_YY_MAIN"); if (on) s.do_yywrap = false),
     ON(buf_strdefine(&userdef_buf, "YY_MAIN", on ? "1" : "0"); if (on) s.do_yywrap = 0), nullptr, 0},
    {OPT_META_ECS, OPT_NO_META_ECS, "meta-ecs", nullptr, ON(s.usemecs = on), nullptr, nullptr, 0},
    // As always-interactive.
    {OPT_NEVER_INTERACTIVE, 0, "never-interactive", nullptr,
     ON(m4_define_if(on, "M4_YY_NEVER_INTERACTIVE"); s.interactive = !on),
     ON(buf_m4_define(&m4defs_buf, "M4_YY_NEVER_INTERACTIVE", nullptr)), nullptr, 0},
    {OPT_PERF_REPORT, 0, "perf-report", nullptr, ON(s.performance_report += on ? 1 : -1), nullptr, nullptr, 0},
    {OPT_POINTER, 0, "pointer", nullptr, ON(s.yytext_is_array = !on), nullptr, nullptr, 0},
    {OPT_READ, 0, "read", nullptr, ON(s.use_read = on), nullptr, nullptr, 0},
    {OPT_REENTRANT, OPT_NO_REENTRANT, "reentrant", nullptr, ON(s.reentrant = on), nullptr, nullptr, 0},
    {OPT_REJECT, OPT_NO_REJECT, "reject", nullptr, ON(s.reject_really_used = on), nullptr, nullptr, 0},
    {OPT_STACK, 0, "stack", nullptr, ON(m4_define_if(on, "M4_YY_STACK_USED")), nullptr, nullptr, 0},
    {OPT_STDINIT, OPT_NO_STDINIT, "stdinit", nullptr, ON(s.do_stdinit = on), nullptr, nullptr, 0},
    {OPT_STDOUT, 0, "stdout", nullptr, ON(s.use_stdout = on), nullptr, nullptr, 0},
    // The command line's --nounistd is a skeleton macro; the keyword's
    // negation a #define in the scanner's definitions code.
    {0, OPT_NO_UNISTD_H, "unistd", nullptr, ON(if (!on) action_define("YY_NO_UNISTD_H", 1)),
     ON(buf_m4_define(&m4defs_buf, "M4_YY_NO_UNISTD_H", nullptr)), nullptr, 0},
    NO_MACRO(OPT_NO_UNPUT, "unput", "M4_YY_NO_UNPUT"),
    {OPT_VERBOSE, 0, "verbose", nullptr, ON(s.printstats = on), nullptr, nullptr, 0},
    {OPT_WARN, OPT_NO_WARN, "warn", nullptr, ON(s.nowarn = !on), nullptr, nullptr, 0},
    // The keyword also (un)defines the skeleton's line-number macro.
    {OPT_YYLINENO, OPT_NO_YYLINENO, "yylineno", nullptr,
     ON(s.do_yylineno = on; m4_define_if(on, "M4_YY_USE_LINENO")), ON(s.do_yylineno = on), nullptr, 0},
    {OPT_YYMORE, OPT_NO_YYMORE, "yymore", nullptr, ON(s.yymore_really_used = on), nullptr, nullptr, 0},
    {OPT_YYWRAP, OPT_NO_YYWRAP, "yywrap", nullptr, ON(s.do_yywrap = on), nullptr, nullptr, 0},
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
    {0, 0, "extra-type", nullptr, ON(s.extra_type = arg), nullptr, nullptr, TOK_EXTRA_TYPE},
    {OPT_OUTFILE, 0, "outfile", nullptr, ON(s.outfilename = arg; s.did_outfilename = 1), nullptr, nullptr, TOK_OUTFILE},
    {OPT_PREFIX, 0, "prefix", nullptr, ON(s.prefix = arg), nullptr, nullptr, TOK_PREFIX},
    {OPT_YYCLASS, 0, "yyclass", nullptr, ON(s.yyclass = arg), nullptr, nullptr, TOK_YYCLASS},
    {OPT_HEADER_FILE, 0, "header", "header-file", ON(s.headerfilename = arg), nullptr, nullptr, TOK_HEADER},
    {OPT_TABLES_FILE, 0, "tables-file", nullptr, ON(s.tablesext = 1; s.tablesfilename = arg), nullptr, nullptr,
     TOK_TABLES_FILE},
    // The keyword also asks for a tables file; the command line does not.
    {OPT_TABLES_VERIFY, 0, "tables-verify", nullptr,
     ON(if ((s.tablesverify = on) && !s.tablesext) s.tablesext = true), ON(s.tablesverify = 1), nullptr, 0},
    // The command line may name the graph file; the keyword cannot.
    {OPT_GRAPH, 0, "graph", nullptr, ON(s.graph.wanted = on),
     ON(s.graph.wanted = true; s.graph.file = arg ? arg : ""), nullptr, 0},
    {OPT_UTF8, 0, "utf8", nullptr, ON(s.utf8_mode = on), nullptr, nullptr, 0},

    // Command-line options only.
    {OPT_DONOTHING, 0, nullptr, nullptr, ON((void)0), nullptr, nullptr, 0},
    {OPT_PREPROC_LEVEL, 0, nullptr, nullptr, ON(s.preproc_level = static_cast<int>(std::strtol(arg, nullptr, 0))),
     nullptr, nullptr, 0},
    {0, OPT_NO_LINE, nullptr, nullptr, ON(s.gen_line_dirs = on), nullptr, nullptr, 0},
    {OPT_PREPROCDEFINE, 0, nullptr, nullptr, ON(define_user_macro(arg)), nullptr, nullptr, 0},
    {OPT_SKEL, 0, nullptr, nullptr, ON(s.skelname = arg), nullptr, nullptr, 0},
    {OPT_TRACE, 0, nullptr, nullptr, ON(s.trace = on), nullptr, nullptr, 0},
    {OPT_MAX_DFA_STATES, 0, nullptr, nullptr, ON(set_max_dfa_states(s, arg)), nullptr, nullptr, 0},
    {OPT_DIAGNOSTICS, 0, nullptr, nullptr, ON(set_diagnostics_style(s, arg)), nullptr, nullptr, 0},
    {OPT_GRAPH_DEPTH, 0, nullptr, nullptr,
     ON(s.graph.wanted = true; s.graph.depth = graph_number(arg, 0, "--graph-depth")), nullptr, nullptr, 0},
    {OPT_GRAPH_RULE, 0, nullptr, nullptr,
     ON(s.graph.wanted = true; s.graph.rule = graph_number(arg, 1, "--graph-rule")), nullptr, nullptr, 0},
};

#undef ON
#undef NO_MACRO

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

bool apply_command_line_option(Settings& s, int id, const char* arg)
{
    for (const OptionRow& row : option_rows) {
        if (id == 0 || (row.on_id != id && row.off_id != id))
            continue;
        const bool on = row.on_id == id;
        if (row.no_macro)
            m4_define_if(!on, row.no_macro);
        else
            (row.cli_effect ? row.cli_effect : row.effect)(s, on, arg);
        return true;
    }
    return false;
}

int option_keyword_count() { return static_cast<int>(keyword_refs().size()); }

const char* option_keyword(int k) { return keyword_refs()[static_cast<std::size_t>(k)].keyword; }

int apply_option_keyword(Settings& s, int k, bool sense)
{
    const OptionRow& row = *keyword_refs()[static_cast<std::size_t>(k)].row;
    if (row.value_token)
        return row.value_token;
    if (row.no_macro)
        m4_define_if(!sense, row.no_macro);
    else
        row.effect(s, sense, nullptr);
    return 0;
}

void apply_option_value(Settings& s, int token, const char* value)
{
    for (const OptionRow& row : option_rows)
        if (row.value_token == token)
            row.effect(s, true, value);
}
