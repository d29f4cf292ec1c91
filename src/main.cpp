// main.cpp: the run of the generator, from process entry to exit status.
//
// sorn_main reads like the pipeline: settings and command line (sorninit),
// the specification (readin, during which the parser calls check_options),
// the DFA (ntod), the unmatchable-rule warnings, and, once all of these
// succeeded, emission: begin_output opens the outputs, starts the filter
// chain and writes the head, make_tables the rest of the scanner; then the
// closing duties (close_run).  An error report throws sorn_error, which
// generate catches before doing the closing duties of the failed run; any
// other early end is a sorn_exit with the exit status, which ends the run
// as it stands.  sorn_main then closes standard output so that the filter
// chain sees its end, reaps the filter processes and returns the status.
//
// sorn_main owns the run's records (RunRecords: the Settings, the
// Specification, the Automata and the Output) and hands each stage those it
// needs.  This file also holds the option checks of check_options (the
// effects of the options are in options.cpp), the output set-up of
// begin_output, and the -p, -b and -v reports.
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sorndef.h"
#include "explain.h"
#include "graph.h"
#include "options.h"
#include "utf8_automaton.h"
#include "utf8_pattern.h"
#include "tables.h"

#ifndef SORN_VERSION
#define SORN_VERSION "2.5.37"
#endif
#ifndef SORN_LOCALEDIR
#define SORN_LOCALEDIR "/usr/share/locale"
#endif

namespace {

constexpr const char* sorn_version = SORN_VERSION;
constexpr const char* outfile_template = "lex.%s.%s";         // prefix, "c" or "cc"
constexpr const char* tablesfile_template = "lex.%s.tables";  // prefix

// ===========================================================================
// Settings
// ===========================================================================

// Every record of the run at its start, before the command line is read.
void set_default_settings(RunRecords& run)
{
    run.settings = Settings{};
    run.output = Output{};

    run.spec.yymore_used = 0;
    run.spec.reject = 0;
    run.spec.real_reject = 0;
}

// The default output name "lex.PREFIX.c" (".cc" for C++), kept in
// outfile_path.
const char* default_outfile_name(const Settings& settings, Output& output)
{
    std::snprintf(output.outfile_path, sizeof output.outfile_path, outfile_template, settings.prefix,
                  settings.C_plus_plus ? "cc" : "c");
    return output.outfile_path;
}

// ===========================================================================
// Command line
// ===========================================================================

// -C[aefFmrs]: the first -C of the command line clears the table options,
// so that its letters (and those of later -C options) turn features on
// from nothing.
void apply_compression_letters(Settings& settings, const char* letters, bool& saw_compression_flag)
{
    if (!saw_compression_flag) {
        settings.useecs = 0;
        settings.usemecs = 0;
        settings.fulltbl = 0;
        saw_compression_flag = true;
    }
    for (const char* p = letters ? letters : ""; *p; ++p) {
        switch (*p) {
        case 'a': settings.long_align = 1; break;
        case 'e': settings.useecs = 1; break;
        case 'F': settings.fullspd = 1; break;
        case 'f': settings.fulltbl = 1; break;
        case 'm': settings.usemecs = 1; break;
        case 'r': settings.use_read = 1; break;
        case 's': settings.self_loops = 1; break;
        default: lerrif(_("unknown -C option '%c'"), static_cast<unsigned char>(*p));
        }
    }
}

// --help: the usage text on standard output, then the run ends with 0.
[[noreturn]] void show_usage(Settings& settings, Output& output)
{
    if (!settings.did_outfilename)
        settings.outfilename = default_outfile_name(settings, output);
    std::printf(_("Usage: %s [OPTIONS] [FILE]...\n"), settings.program_name);
    const std::string usage = usage_text();
    std::printf(_(usage.c_str()), settings.backing_name, settings.program_name, settings.outfilename,
                settings.program_name);
    throw sorn_exit{EXIT_STATUS_SUCCESS};
}

// --version: "sorn 2.5.37" on standard output, then the run ends with 0.
[[noreturn]] void show_version(const Settings& settings)
{
    std::printf(_("%s %s\n"), settings.program_name, sorn_version);
    throw sorn_exit{EXIT_STATUS_SUCCESS};
}

// Applies one option found by the option scanner; `arg` is its argument or
// null.
void apply_option(RunRecords& run, int id, char* arg, bool& saw_compression_flag)
{
    switch (id) {
    case OPT_COMPRESSION: apply_compression_letters(run.settings, arg, saw_compression_flag); break;
    case OPT_HELP: show_usage(run.settings, run.output);
    case OPT_VERSION: show_version(run.settings);
    default: apply_command_line_option(run.settings, run.spec, id, arg); break;
    }
}

// The option loop: applies every option in command-line order and returns
// the index of the first operand.  An option error has already been
// reported by the option scanner; the run ends with status 1.
int parse_command_line(RunRecords& run, int argc, char* argv[])
{
    std::unique_ptr<scanopt_t> sopt = scanopt_init(sornopts, argc, argv, 0);
    if (!sopt) {
        std::fprintf(stderr, "%s", _("Internal error. sornopts are malformed.\n"));
        throw sorn_exit{EXIT_STATUS_FAILURE};
    }

    bool saw_compression_flag = false;
    int first_operand = 1;
    for (;;) {
        char* arg = nullptr;
        int rv = scanopt(sopt.get(), &arg, &first_operand);
        if (rv == 0)
            break;
        if (rv < 0) {
            std::fprintf(stderr, _("Try `%s --help' for more information.\n"), run.settings.program_name);
            throw sorn_exit{EXIT_STATUS_FAILURE};
        }
        apply_option(run, rv, arg, saw_compression_flag);
    }
    scanopt_destroy(sopt);
    return first_operand;
}

// ===========================================================================
// Start-up
// ===========================================================================

// The action buffer, empty.
void init_buffers(Specification& spec)
{
    spec.action_size = 2048;
    allocate_array(spec.action_array, spec.action_size);
    spec.action_index = spec.action_offset = spec.prolog_offset = spec.defs1_offset = 0;
    spec.action_array[0] = '\0';
    spec.action_user_spans.clear();
    spec.top_code.clear();
    spec.top_user_spans.clear();
}

// The work counters of every area back to their start values.  Each
// record's member initialisers hold those values (every counter 0, the
// prototype queue empty with lastprot 1), so a record is reset whole.
void reset_counters(Specification& spec, Automata& automata)
{
    spec.nfa = NfaStore{};
    spec.rules = RuleTable{};
    spec.scs = ScTable{};
    spec.symbols = SymbolTables{};
    spec.ccls = CclStore{};
    spec.ecs = EcsStore{};
    automata.dfa = DfaStore{};
    automata.tbl = CompressedTables{};
    spec.uclasses = UnicodeClasses{};

    diagnostics.position = InputPosition{};
}

}   // namespace

RunRecords::~RunRecords()
{
    if (diagnostics.settings == &settings)
        diagnostics.settings = nullptr;
}

// Start-up: defaults, buffers, the command line, the counters and the
// initial allocations, in this order.
void sorninit(RunRecords& run, int argc, char* argv[])
{
    Settings& settings = run.settings;
    set_default_settings(run);
    diagnostics = Diagnostics{};
    diagnostics.settings = &settings;
    init_buffers(run.spec);

    settings.program_name = argc > 0 && argv[0] ? basename2(argv[0], 0) : "sorn";
    std::size_t name_len = std::strlen(settings.program_name);
    if (name_len > 0 && settings.program_name[name_len - 1] == '+')
        settings.C_plus_plus = 1;

    int first_operand = parse_command_line(run, argc, argv);
    settings.num_input_files = argc - first_operand;
    settings.input_files = argv + first_operand;

    reset_counters(run.spec, run.automata);
    set_up_initial_allocations(settings, run.spec, run.automata);
}

// Every growable array at its initial capacity; the owners grow them in
// their own steps afterwards.
void set_up_initial_allocations(const Settings& settings, Specification& spec, Automata& automata)
{
    spec.nfa.allocate_initial(settings.long_align);
    spec.rules.allocate_initial();

    spec.scs.current_max_scs = 40;
    allocate_array(spec.scs.scset, spec.scs.current_max_scs);
    allocate_array(spec.scs.scbol, spec.scs.current_max_scs);
    allocate_array(spec.scs.scxclu, spec.scs.current_max_scs);
    allocate_array(spec.scs.sceof, spec.scs.current_max_scs);
    allocate_array(spec.scs.scname, spec.scs.current_max_scs);

    spec.ccls.allocate_initial();
    automata.allocate_initial();
}

char* basename2(char* path, int strip_ext)
{
    char* last_slash = nullptr;
    char* last_dot = nullptr;
    for (char* t = path; *t; ++t) {
        if (*t == '/')
            last_slash = t;
        else if (*t == '.')
            last_dot = t;
    }
    char* base = last_slash ? last_slash + 1 : path;
    if (strip_ext && last_dot && last_dot > base)
        *last_dot = '\0';
    return base;
}

// ===========================================================================
// Reports
// ===========================================================================

namespace {

// -p: the features of the specification that slow the scanner down.
// Written after the REJECT and yymore overrides are resolved and before
// variable trailing context is folded into `reject`.
void write_performance_notes(const Settings& settings, const Specification& spec)
{
    if (settings.lex_compat) {
        std::fprintf(stderr, "%s",
                     _("-l AT&T lex compatibility option entails a large performance penalty\n"));
        std::fprintf(stderr, "%s",
                     _(" and may be the actual source of other reported performance penalties\n"));
    } else if (settings.do_yylineno) {
        std::fprintf(
            stderr,
            _("%%option yylineno entails a performance penalty ONLY on rules that can match newline characters\n"));
    }
    if (settings.performance_report > 1) {
        if (settings.interactive == 1)
            std::fprintf(stderr, "%s", _("-I (interactive) entails a minor performance penalty\n"));
        if (spec.yymore_used)
            std::fprintf(stderr, "%s", _("yymore() entails a minor performance penalty\n"));
    }
    if (spec.reject)
        std::fprintf(stderr, "%s", _("REJECT entails a large performance penalty\n"));
    if (spec.rules.variable_trailing_context_rules)
        std::fprintf(stderr, "%s", _("Variable trailing context rules entail a large performance penalty\n"));
}

// The backing-up states the reports count: a compressed scanner always
// backs up, which counts as one more.
int num_backing_up(const RunRecords& run)
{
    return run.automata.dfa.num_backing_up + (run.output.compressed_backs_up ? 1 : 0);
}

// -b: the closing line of the backing-up report.
void write_backing_up_summary(const RunRecords& run, FILE* file)
{
    if (num_backing_up(run) == 0)
        std::fprintf(file, "%s", _("No backing up.\n"));
    else if (run.settings.fullspd || run.settings.fulltbl)
        std::fprintf(file, _("%d backing up (non-accepting) states.\n"), num_backing_up(run));
    else
        std::fprintf(file, "%s", _("Compressed tables always back up.\n"));
}

// The "scanner options: -..." line of the statistics: one letter or word
// per setting in effect.
void write_options_line(Settings& settings, FILE* file)
{
    std::fprintf(file, "%s", _("  scanner options: -"));
    auto flag = [file](bool on, const char* text) {
        if (on)
            std::fputs(text, file);
    };
    flag(settings.C_plus_plus, "+");
    flag(settings.backing_up_report, "b");
    flag(settings.ddebug, "d");
    flag(settings.caseins, "i");
    flag(settings.lex_compat, "l");
    flag(settings.posix_compat, "X");
    flag(settings.performance_report > 0, "p");
    flag(settings.performance_report > 1, "p");
    flag(settings.spprdflt, "s");
    flag(settings.reentrant, "--reentrant");
    flag(settings.bison_bridge_lval, "--bison-bridge");
    flag(settings.bison_bridge_lloc, "--bison-locations");
    flag(settings.utf8_mode, "--utf8");
    flag(settings.use_stdout, "t");
    flag(settings.printstats, "v");
    flag(settings.nowarn, "w");
    flag(settings.interactive == 0, "B");
    flag(settings.interactive == 1, "I");
    flag(!settings.gen_line_dirs, "L");
    flag(settings.trace, "T");
    if (settings.csize == -1)
        settings.csize = 256;
    flag(true, settings.csize == 128 ? "7" : "8");

    std::fputs(" -C", file);
    flag(settings.long_align, "a");
    flag(settings.fulltbl, "f");
    flag(settings.fullspd, "F");
    flag(settings.useecs, "e");
    flag(settings.usemecs, "m");
    flag(settings.use_read, "r");
    flag(settings.self_loops, "s");

    if (settings.did_outfilename)
        std::fprintf(file, " -o%s", settings.outfilename);
    if (settings.skelname)
        std::fprintf(file, " -S%s", settings.skelname);
    if (std::strcmp(settings.prefix, "yy") != 0)
        std::fprintf(file, " -P%s", settings.prefix);
    std::fputc('\n', file);
}

// -v: the options in effect and the sizes every table reached, with
// whatever the counters hold when the run ends.
void write_statistics(RunRecords& run, FILE* file)
{
    Settings& settings = run.settings;
    const Specification& specification = run.spec;
    const Automata& automata = run.automata;
    const Output& output = run.output;
    std::fprintf(file, _("%s version %s usage statistics:\n"), settings.program_name, sorn_version);
    write_options_line(settings, file);

    std::fprintf(file, _("  %d/%d NFA states\n"), specification.nfa.lastnfa, specification.nfa.current_mns);
    std::fprintf(file, _("  %d/%d DFA states (%d words)\n"), automata.dfa.lastdfa,
                 automata.dfa.current_max_dfas, automata.dfa.totnst);
    std::fprintf(file, _("  %d rules\n"),
                 specification.rules.num_rules + specification.rules.num_eof_rules - 1);

    if (num_backing_up(run) == 0)
        std::fprintf(file, "%s", _("  No backing up\n"));
    else if (settings.fullspd || settings.fulltbl)
        std::fprintf(file, _("  %d backing-up (non-accepting) states\n"), num_backing_up(run));
    else
        std::fprintf(file, "%s", _("  Compressed tables always back-up\n"));

    if (specification.rules.bol_needed)
        std::fprintf(file, "%s", _("  Beginning-of-line patterns used\n"));

    std::fprintf(file, _("  %d/%d start conditions\n"), specification.scs.lastsc,
                 specification.scs.current_max_scs);
    std::fprintf(file, _("  %d epsilon states, %d double epsilon states\n"), specification.nfa.numeps,
                 specification.nfa.eps2);

    if (specification.ccls.lastccl == 0) {
        std::fprintf(file, "%s", _("  no character classes\n"));
    } else {
        int last = specification.ccls.lastccl;
        std::fprintf(file, _("  %d/%d character classes needed %d/%d words of storage, %d reused\n"), last,
                     specification.ccls.current_maxccls,
                     specification.ccls.cclmap[last] + specification.ccls.ccllen[last],
                     specification.ccls.current_max_ccl_tbl_size, specification.ccls.cclreuse);
    }

    std::fprintf(file, _("  %d state/nextstate pairs created\n"), automata.dfa.numsnpairs);
    std::fprintf(file, _("  %d/%d unique/duplicate transitions\n"), automata.dfa.numuniq,
                 automata.dfa.numdup);

    int tblsiz;
    if (settings.fulltbl) {
        tblsiz = automata.dfa.lastdfa * specification.ecs.numecs;
        std::fprintf(file, _("  %d table entries\n"), tblsiz);
    } else {
        tblsiz = 2 * (automata.dfa.lastdfa + automata.tbl.numtemps) + 2 * automata.tbl.tblend;
        std::fprintf(file, _("  %d/%d base-def entries created\n"),
                     automata.dfa.lastdfa + automata.tbl.numtemps, automata.dfa.current_max_dfas);
        std::fprintf(file, _("  %d/%d (peak %d) nxt-chk entries created\n"), automata.tbl.tblend,
                     automata.tbl.current_max_xpairs, automata.tbl.peakpairs);
        std::fprintf(file, _("  %d/%d (peak %d) template nxt-chk entries created\n"),
                     automata.tbl.numtemps * specification.ecs.nummecs,
                     automata.tbl.current_max_template_xpairs,
                     automata.tbl.numtemps * specification.ecs.numecs);
        std::fprintf(file, _("  %d empty table entries\n"), output.nummt);
        std::fprintf(file, _("  %d protos created\n"), automata.tbl.numprots);
        std::fprintf(file, _("  %d templates created, %d uses\n"), automata.tbl.numtemps, output.tmpuses);
    }

    if (settings.useecs) {
        tblsiz += settings.csize;
        std::fprintf(file, _("  %d/%d equivalence classes created\n"), specification.ecs.numecs,
                     settings.csize);
    }
    if (settings.usemecs) {
        tblsiz += specification.ecs.numecs;
        std::fprintf(file, _("  %d/%d meta-equivalence classes created\n"), specification.ecs.nummecs,
                     settings.csize);
    }

    std::fprintf(file, _("  %d (%d saved) hash collisions, %d DFAs equal\n"), automata.dfa.hshcol,
                 automata.dfa.hshsave, automata.dfa.dfaeql);
    std::fprintf(file, _("  %d sets of reallocations needed\n"), array_growths(specification, automata));
    std::fprintf(file, _("  %d total table entries needed\n"), tblsiz);
}

// ===========================================================================
// After the parse
// ===========================================================================

// The section-1 declarations that depend on the resolved settings: yywrap
// stubs, YY_CHAR, yyin/yyout, yy_state_type, yylineno, and yytext or the
// C++ class pieces.
void write_section1_declarations(const Settings& settings, Emitter& em)
{
    if (!settings.do_yywrap) {
        if (!settings.C_plus_plus)
            em.outn(settings.reentrant ? "\n#define yywrap(yyscanner) 1" : "\n#define yywrap() 1");
        em.outn("#define YY_SKIP_YYWRAP");
    }

    if (settings.ddebug)
        em.outn("\n#define SORN_DEBUG");

    em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
    em.outn(settings.csize == 256 ? "typedef unsigned char YY_CHAR;" : "typedef char YY_CHAR;");
    em.out_m4("]])");

    if (settings.C_plus_plus) {
        em.outn("#define yytext_ptr yytext");
        if (settings.interactive)
            em.outn("#define YY_INTERACTIVE");
    } else {
        em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
        if (settings.do_stdinit) {
            if (settings.reentrant) {
                em.outn("#ifdef VMS");
                em.outn("#ifdef __VMS_POSIX");
                em.outn("#define YY_STDINIT");
                em.outn("#endif");
                em.outn("#else");
                em.outn("#define YY_STDINIT");
                em.outn("#endif");
            }
            em.outn("#ifdef VMS");
            em.outn("#ifndef __VMS_POSIX");
            em.outn("FILE *yyin = YY_NULLPTR, *yyout = YY_NULLPTR;");
            em.outn("#else");
            em.outn("FILE *yyin = stdin, *yyout = stdout;");
            em.outn("#endif");
            em.outn("#else");
            em.outn("FILE *yyin = stdin, *yyout = stdout;");
            em.outn("#endif");
        } else if (!settings.reentrant) {
            em.outn("FILE *yyin = YY_NULLPTR, *yyout = YY_NULLPTR;");
        }
        em.out_m4("]])");
    }

    em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
    if (settings.fullspd)
        em.outn("typedef yyconst struct yy_trans_info *yy_state_type;");
    else if (!settings.C_plus_plus)
        em.outn("typedef int yy_state_type;");
    em.out_m4("]])");

    if (settings.lex_compat)
        em.outn("#define YY_SORN_LEX_COMPAT");

    if (!settings.C_plus_plus && !settings.reentrant) {
        em.outn("extern int yylineno;");
        em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
        em.outn("int yylineno = 1;");
        em.out_m4("]])");
    }

    if (settings.C_plus_plus) {
        em.outn("\n#include <SornLexer.h>");
        if (!settings.do_yywrap)
            em.outn("\nint yySornLexer::yywrap() { return 1; }");
        if (settings.yyclass) {
            em.outn("int yySornLexer::yylex()");
            em.outn("\t{");
            em.outn("\tLexerError( \"yySornLexer::yylex invoked but %option yyclass used\" );");
            em.outn("\treturn 0;");
            em.outn("\t}");
            em.out("\n#define YY_DECL int ");
            em.out_user(settings.yyclass);
            em.out("::yylex()\n");
        }
    } else {
        if (settings.yytext_is_array) {
            if (!settings.reentrant)
                em.outn("extern char yytext[];\n");
        } else if (settings.reentrant) {
            em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");   // private: headers must coexist
            em.outn("#define yytext_ptr yytext_r");
            em.out_m4("]])");
        } else {
            em.outn("extern char *yytext;");
            em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
            em.outn("#define yytext_ptr yytext");
            em.out_m4("]])");
        }
    }
}

// Numbers the equivalence classes (or gives every character its own) and
// records the class of NUL, which stands at index csize during the build.
void number_equivalence_classes(const Settings& settings, CclStore& ccls, EcsStore& ecs)
{
    if (settings.useecs)
        ecs.numecs = cre8ecs(ecs.nextecm, ecs.ecgroup, settings.csize);
    else
        ecs.numecs = settings.csize;

    ecs.ecgroup[0] = ecs.ecgroup[settings.csize];
    ecs.NUL_ec = std::abs(ecs.ecgroup[0]);

    if (settings.useecs)
        ccl2ecl(ccls, ecs);
}

}   // namespace

// Reading: the first input file opened, the parse, and everything that
// must follow it and precede the DFA: the last settings resolved and
// checked, the equivalence classes numbered, and the user-code section
// read into the Specification.
void readin(Settings& settings, Specification& spec, Output& output)
{
    Reader reader(settings, spec);
    open_first_input(reader);
    line_directive_out(settings, spec);

    // The parse returns 2 when its stack is full: the rules nest deeper
    // than the parser can follow.
    if (const int parsed = parse_rules(reader)) {
        pinpoint_message(parsed == 2 ? _("nesting too deep for the parser") : _("fatal parse error"));
        throw sorn_error{};
    }
    if (diagnostics.syntaxerror)
        throw sorn_error{};
    output.skelfile = reader.skelfile;
    reader.skelfile = nullptr;

    if (std::getenv("POSIXLY_CORRECT"))
        settings.posix_compat = 1;

    if (settings.yymore_really_used == 1)
        spec.yymore_used = 1;
    else if (settings.yymore_really_used == 0)
        spec.yymore_used = 0;
    if (settings.reject_really_used == 1)
        spec.reject = 1;
    else if (settings.reject_really_used == 0)
        spec.reject = 0;

    if (settings.performance_report > 0)
        write_performance_notes(settings, spec);

    if (spec.reject)
        spec.real_reject = 1;
    if (spec.rules.variable_trailing_context_rules)
        spec.reject = 1;

    if ((settings.fulltbl || settings.fullspd) && spec.reject) {
        if (spec.real_reject)
            sornerror(_("REJECT cannot be used with -f or -F"));
        else if (settings.do_yylineno)
            sornerror(_("%option yylineno cannot be used with REJECT"));
        else
            sornerror(_("variable trailing context rules cannot be used with -f or -F"));
    }

    // Checked here rather than where the declarations are written, so that
    // the message comes before anything is created.
    if (!settings.C_plus_plus && settings.yyclass)
        sornerror(_("%option yyclass only meaningful for C++ scanners"));

    number_equivalence_classes(settings, spec.ccls, spec.ecs);
    read_user_code(reader);
}

// ===========================================================================
// Option validation and output set-up
// ===========================================================================

namespace {

// Contradictory combinations, in the order that decides which message a
// user sees: -l first, then full tables, then C++.  Resolves csize and
// interactive on the way.
void check_option_conflicts(Settings& settings)
{
    if (settings.lex_compat) {
        if (settings.C_plus_plus)
            sornerror(_("Can't use -+ with -l option"));
        if (settings.fulltbl || settings.fullspd)
            sornerror(_("Can't use -f or -F with -l option"));
        if (settings.reentrant || settings.bison_bridge_lval)
            sornerror(_("Can't use --reentrant or --bison-bridge with -l option"));
        settings.reject_really_used = 1;
        settings.yymore_really_used = 1;
        settings.yytext_is_array = 1;
        settings.do_yylineno = 1;
        settings.use_read = 0;
    }

    // The prefix begins the scanner's C identifiers.
    for (const char* p = settings.prefix; *p; ++p)
        if (!(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_' ||
              (p != settings.prefix && std::isdigit(static_cast<unsigned char>(*p)))) ||
            static_cast<unsigned char>(*p) >= 0x80)
            sornerror(_("the prefix must begin C identifiers: letters, digits and '_', not a digit first"));

    // UTF-8 sequences use every byte value, so UTF-8 mode needs 8-bit tables.
    if (settings.utf8_mode && settings.csize == 128)
        sornerror(_("--utf8 needs an 8-bit scanner: it cannot be used with -7"));
    if (settings.csize == -1)
        settings.csize =
            (settings.utf8_mode || !(settings.fulltbl || settings.fullspd) || settings.useecs) ? 256 : 128;
    if (settings.interactive == -1)
        settings.interactive = (settings.fulltbl || settings.fullspd) ? 0 : 1;

    if (settings.fulltbl || settings.fullspd) {
        if (settings.usemecs)
            sornerror(_("-Cf/-CF and -Cm don't make sense together"));
        if (settings.interactive)
            sornerror(_("-Cf/-CF and -I are incompatible"));
        if (settings.lex_compat)
            sornerror(_("-Cf/-CF are incompatible with lex-compatibility mode"));
        if (settings.fulltbl && settings.fullspd)
            sornerror(_("-Cf and -CF are mutually exclusive"));
    }

    if (settings.C_plus_plus && settings.fullspd)
        sornerror(_("Can't use -+ with -CF option"));
    if (settings.C_plus_plus && settings.yytext_is_array) {
        warn(_("%array incompatible with -+ option"));
        settings.yytext_is_array = 0;
    }
    if (settings.C_plus_plus && settings.reentrant)
        sornerror(_("Options -+ and --reentrant are mutually exclusive."));
    if (settings.C_plus_plus && settings.bison_bridge_lval)
        sornerror(_("bison bridge not supported for the C++ scanner."));
}

// The starting partition of the characters 1..csize: one class holding all
// of them (equivalence classes on) or a class per character.
void init_equivalence_lists(const Settings& settings, EcsStore& ecs)
{
    if (settings.useecs) {
        ecs.ecgroup[1] = NO_TRANS;
        for (int c = 2; c <= settings.csize; ++c) {
            ecs.ecgroup[c] = c - 1;
            ecs.nextecm[c - 1] = c;
        }
        ecs.nextecm[settings.csize] = NO_TRANS;
    } else {
        for (int c = 1; c <= settings.csize; ++c) {
            ecs.ecgroup[c] = c;
            ecs.nextecm[c] = NO_SUBSCRIPT;
        }
    }
}

// Reopens standard output onto the scanner file (unless -t) and starts the
// filter chain: header tee, m4, #line repair.
void open_output(Settings& settings, Output& output)
{
    if (!settings.use_stdout) {
        if (!settings.did_outfilename)
            settings.outfilename = default_outfile_name(settings, output);
        if (!std::freopen(settings.outfilename, "w+", stdout))
            lerrsf_errno(_("could not create %s"), settings.outfilename, errno);
        output.outfile_created = 1;
    }

    const char* m4 = m4_program();
    // The internal stages read the file names, the prefix and -L from the
    // settings, which live until the stages have been reaped (finish_run).
    filter* chain = filter_create_int(nullptr, filter_tee_header, &settings);
    filter_create_ext(chain, m4, "-P", m4_hash_size_option, static_cast<const char*>(nullptr));
    filter_create_int(chain, filter_fix_linedirs, &settings);
    if (settings.preproc_level > 0) {
        filter_truncate(chain, settings.preproc_level);
        output.filters_started = true;
        filter_start_output_chain(chain);
        output.header_started = settings.headerfilename != nullptr;
    }
}

// --tables-file: opens the tables file and writes its header.
void open_tables_file(Settings& settings, Output& output, yytbl_writer& tableswr)
{
    add_m4_define(output.m4_defines, "M4_YY_TABLES_EXTERNAL", nullptr);

    std::string built_name;
    if (!settings.tablesfilename) {
        built_name.resize(std::strlen(settings.prefix) + std::strlen(tablesfile_template) + 2);
        std::snprintf(&built_name[0], built_name.size(), tablesfile_template, settings.prefix);
        built_name.resize(std::strlen(built_name.c_str()));
        settings.tablesfilename = built_name.c_str();
    }

    FILE* tablesout = std::fopen(settings.tablesfilename, "w");
    if (!tablesout)
        lerrsf_errno(_("could not create %s"), settings.tablesfilename, errno);
    output.tables_file = tablesout;
    output.tables_file_path = settings.tablesfilename;
    settings.tablesfilename = nullptr;

    yytbl_writer_init(&tableswr, tablesout);
    tableswr.name = output.tables_file_path;

    output.tables_set_name = std::string(settings.prefix) + "tables";
    settings.tablesname = output.tables_set_name.c_str();

    yytbl_hdr hdr{};
    yytbl_hdr_init(&hdr, sorn_version, settings.tablesname);
    if (yytbl_hdr_fwrite(&tableswr, &hdr) <= 0)
        sornerror(_("could not write tables header"));
}

// "#define NAME N" for every start condition, N counting from 0.
std::string start_condition_defines(const ScTable& scs)
{
    std::string defs;
    try {
        for (int i = 1; i <= scs.lastsc; ++i) {
            const char* name = scs.scname[i] ? scs.scname[i] : "";
            std::string line(std::strlen("#define %s %d\n") + std::strlen(name) + 16, '\0');
            int n = std::snprintf(&line[0], line.size(), "#define %s %d\n", name, i - 1);
            line.resize(static_cast<std::size_t>(n));
            defs += line;
        }
    } catch (const std::bad_alloc&) {
        sornfatal(_("allocation of macro definition failed"));
    }
    return defs;
}

// The public functions whose names carry the prefix: yylex becomes the
// prefix followed by "lex", and so on.
enum class RenamedIn { c, cxx, both, c_reentrant, c_bison_lval, c_bison_lloc, tables };

struct RenamedName {
    const char* name;            // the default name
    const char* rest;            // what follows the prefix
    RenamedIn in;                // the scanners that have the function
};

constexpr RenamedName renamed_names[] = {
    {"yy_create_buffer", "_create_buffer", RenamedIn::c},
    {"yy_delete_buffer", "_delete_buffer", RenamedIn::c},
    {"yy_scan_buffer", "_scan_buffer", RenamedIn::c},
    {"yy_scan_string", "_scan_string", RenamedIn::c},
    {"yy_scan_bytes", "_scan_bytes", RenamedIn::c},
    {"yy_init_buffer", "_init_buffer", RenamedIn::c},
    {"yy_flush_buffer", "_flush_buffer", RenamedIn::c},
    {"yy_load_buffer_state", "_load_buffer_state", RenamedIn::c},
    {"yy_switch_to_buffer", "_switch_to_buffer", RenamedIn::c},
    {"yypush_buffer_state", "push_buffer_state", RenamedIn::c},
    {"yypop_buffer_state", "pop_buffer_state", RenamedIn::c},
    {"yyensure_buffer_stack", "ensure_buffer_stack", RenamedIn::c},
    {"yylex", "lex", RenamedIn::c},
    {"yyrestart", "restart", RenamedIn::c},
    {"yylex_init", "lex_init", RenamedIn::c},
    {"yylex_init_extra", "lex_init_extra", RenamedIn::c},
    {"yylex_destroy", "lex_destroy", RenamedIn::c},
    {"yyget_debug", "get_debug", RenamedIn::c},
    {"yyset_debug", "set_debug", RenamedIn::c},
    {"yyget_extra", "get_extra", RenamedIn::c},
    {"yyset_extra", "set_extra", RenamedIn::c},
    {"yyget_in", "get_in", RenamedIn::c},
    {"yyset_in", "set_in", RenamedIn::c},
    {"yyget_out", "get_out", RenamedIn::c},
    {"yyset_out", "set_out", RenamedIn::c},
    {"yyget_leng", "get_leng", RenamedIn::c},
    {"yyget_text", "get_text", RenamedIn::c},
    {"yyget_lineno", "get_lineno", RenamedIn::c},
    {"yyset_lineno", "set_lineno", RenamedIn::c},
    {"yyget_column", "get_column", RenamedIn::c_reentrant},
    {"yyset_column", "set_column", RenamedIn::c_reentrant},
    {"yywrap", "wrap", RenamedIn::c},
    {"yyget_lval", "get_lval", RenamedIn::c_bison_lval},
    {"yyset_lval", "set_lval", RenamedIn::c_bison_lval},
    {"yyget_lloc", "get_lloc", RenamedIn::c_bison_lloc},
    {"yyset_lloc", "set_lloc", RenamedIn::c_bison_lloc},
    {"yySornLexer", "SornLexer", RenamedIn::cxx},
    {"yyalloc", "alloc", RenamedIn::both},
    {"yyrealloc", "realloc", RenamedIn::both},
    {"yyfree", "free", RenamedIn::both},
    {"yytables_fload", "tables_fload", RenamedIn::tables},
    {"yytables_destroy", "tables_destroy", RenamedIn::tables},
};

}   // namespace

const char* renamed_name(int i)
{
    return i >= 0 && i < static_cast<int>(sizeof renamed_names / sizeof renamed_names[0])
               ? renamed_names[i].name
               : nullptr;
}

namespace {

bool renamed_here(const Settings& settings, const RenamedName& n)
{
    switch (n.in) {
    case RenamedIn::c: return !settings.C_plus_plus;
    case RenamedIn::cxx: return settings.C_plus_plus;
    case RenamedIn::both: return true;
    case RenamedIn::c_reentrant: return !settings.C_plus_plus && settings.reentrant;
    case RenamedIn::c_bison_lval: return !settings.C_plus_plus && settings.bison_bridge_lval;
    case RenamedIn::c_bison_lloc: return !settings.C_plus_plus && settings.bison_bridge_lloc;
    case RenamedIn::tables: return settings.tablesext;
    }
    return false;
}

// The renaming, twice.  For the user's code, which m4 never reads, C macros
// from the default names to the prefixed ones: they leave strings and
// comments alone, and stay out of the header, so that the headers of
// scanners with other prefixes can be included together.  Then, for the
// skeleton's text, an m4 macro per name (an argument list that follows
// the name directly is passed through).  The C macros come first: m4 would
// rename their left-hand sides.
void write_prefix_renaming(const Settings& settings, const Output& output, Emitter& em)
{
    if (std::strcmp(settings.prefix, "yy") != 0) {
        em.out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
        em.out_m4("/* The user's code may call the functions by their default names. */");
        for (const RenamedName& n : renamed_names)
            if (renamed_here(settings, n))
                em.out_user("#define " + std::string(n.name) + " " + settings.prefix + n.rest + "\n");
        em.out_m4("]])");
    }
    // The built-in skeleton never redefines M4_YY_PREFIX: with it, when
    // the whole chain runs, the prefix stands quoted in the body, one macro
    // call less at each name (a shorter --preproc chain shows the text as
    // it always was).
    const bool literal_prefix = !output.skelfile && data_bypass.user_text;
    em.flush_text();
    for (const RenamedName& n : renamed_names) {
        if (!renamed_here(settings, n))
            continue;
        if (!literal_prefix)
            std::printf("m4_define( [[%s]], [[M4_YY_PREFIX[[%s]]m4_ifelse($#,0,,[[($@)]])]])m4_dnl\n", n.name,
                        n.rest);
        else
            std::printf("m4_define( [[%s]], [[[[%s%s]]m4_ifelse($#,0,,[[($@)]])]])m4_dnl\n", n.name,
                        settings.prefix, n.rest);
    }
}

// The head of the generated text: %top, the m4 definitions, the output
// file's line directive, the user's #defines and skeleton section 0.
void write_output_head(const Settings& settings, const Specification& spec, const Output& output, Emitter& em)
{
    if (!spec.top_code.empty()) {
        em.out_marked(spec.top_code.c_str(), 0, spec.top_code.size(), spec.top_user_spans);
        em.outc('\n');
    }

    em.flush_text();
    // m4's quotes become [[ and ]] before the first definition.
    std::fputs("m4_changequote\nm4_changequote([[, ]])\n", stdout);
    for (const std::string& def : settings.m4_defines)
        std::fputs(def.c_str(), stdout);
    for (const std::string& def : output.m4_defines)
        std::fputs(def.c_str(), stdout);

    if (settings.gen_line_dirs)
        em.outn("#line 0 \"M4_YY_OUTFILE_NAME\"\n");

    // The -D definitions are the user's text.
    std::string defines = settings.user_defines;
    add_c_define(defines, "YY_INT_ALIGNED", settings.long_align ? "long int" : "short int");
    em.out_user(defines);
    em.outc('\n');

    write_prefix_renaming(settings, output, em);

    em.skelout();
}

}   // namespace

// Called by the parser at the end of the definitions section, when every
// setting from the command line and %option is known: rejects contradictory
// settings, resolves the undecided ones and opens the user's skeleton.
// Nothing is created or written here: the outputs wait for begin_output,
// once the whole specification has been read without an error.
void check_options(Settings& settings, Specification& spec, FILE*& skelfile)
{
    check_option_conflicts(settings);
    init_equivalence_lists(settings, spec.ecs);

    if (!settings.ansi_func_defs)
        add_m4_define(settings.m4_defines, "M4_YY_NO_ANSI_FUNC_DEFS", nullptr);
    if (!settings.ansi_func_protos)
        add_m4_define(settings.m4_defines, "M4_YY_NO_ANSI_FUNC_PROTOS", nullptr);

    if (settings.skelname) {
        skelfile = std::fopen(settings.skelname, "r");
        if (!skelfile)
            lerrsf(_("can't open skeleton file %s"), settings.skelname);
    }
}

// The start of emission, after the whole specification has been read and
// the automaton built: opens the outputs, starts the filter chain and
// writes the head of the scanner and the backing-up report.
void begin_output(Settings& settings, const Specification& spec, const Automata& automata, Output& output,
                  Emitter& em)
{
    open_output(settings, output);

    // After open_output: how user text is written depends on the chain.
    if (settings.extra_type)
        add_m4_define(output.m4_defines, "M4_EXTRA_TYPE_DEFS", user_text_for_m4(settings.extra_type).c_str());

    add_m4_define(output.m4_defines, "M4_YY_TABLES_VERIFY", settings.tablesverify ? "1" : "0");
    if (settings.tablesext)
        settings.gentables = 0;
    if (settings.tablesverify)
        settings.gentables = 1;

    if (settings.tablesext)
        open_tables_file(settings, output, em.tableswr);

    if (settings.reentrant) {
        add_m4_define(output.m4_defines, "M4_YY_REENTRANT", nullptr);
        if (settings.yytext_is_array)
            add_m4_define(output.m4_defines, "M4_YY_TEXT_IS_ARRAY", nullptr);
    }
    if (settings.bison_bridge_lval)
        add_m4_define(output.m4_defines, "M4_YY_BISON_LVAL", nullptr);
    if (settings.bison_bridge_lloc)
        add_m4_define(output.m4_defines, "<M4_YY_BISON_LLOC>", nullptr);
    // Quoted, so that m4 never reads the prefix as a macro name.
    add_m4_define(output.m4_defines, "M4_YY_PREFIX", ("[[" + std::string(settings.prefix) + "]]").c_str());

    if (settings.did_outfilename)
        em.line_directive(0);

    if (settings.do_yylineno)
        add_m4_define(output.m4_defines, "M4_YY_USE_LINENO", nullptr);
    if ((settings.lex_compat || settings.posix_compat) && !settings.C_plus_plus)
        add_m4_define(output.m4_defines, "M4_YY_POSIX_TYPES", nullptr);
    if (settings.fullspd)
        add_m4_define(output.m4_defines, "M4_YY_STATE_IS_POINTER", nullptr);

    std::string sc_defs = start_condition_defines(spec.scs);
    add_m4_define(output.m4_defines, "M4_YY_SC_DEFS", user_text_for_m4(sc_defs).c_str());
    // The C scanners key the resume record by the token's start instead of
    // clearing it for every token (not the reentrant compressed ones, which
    // gcc compiles to more instructions that way: measured).
    if (!settings.C_plus_plus && (!settings.reentrant || settings.fulltbl || settings.fullspd))
        add_m4_define(output.m4_defines, "M4_YY_RESUME_KEYED", nullptr);
    // After a refill, the C scanners of full and fast tables may match the
    // pending token again from its start instead of rescanning it.
    if (!settings.C_plus_plus && (settings.fulltbl || settings.fullspd))
        add_m4_define(output.m4_defines, "M4_YY_TOKEN_RESTART", nullptr);
    // Full tables cannot be used with REJECT, which is not known yet.
    if (high_bytes_flagged(settings, spec))
        add_m4_define(output.m4_defines, "M4_YY_HIGH_BYTES_FLAG", nullptr);
    if (high_bytes_starts(settings, spec) || high_bytes_rows(settings, spec, automata.dfa))
        add_m4_define(output.m4_defines, "M4_YY_HIGH_BYTES_STARTS", nullptr);

    write_output_head(settings, spec, output, em);

    // The marker of the user-code section stands right after the head.
    if (spec.has_user_code)
        em.outn("/* Begin user sect3 */");

    if (settings.backing_up_report) {
        output.backing_up_file = std::fopen(settings.backing_name, "w");
        if (!output.backing_up_file)
            lerrsf_errno(_("could not create backing-up info file %s"), settings.backing_name, errno);
        std::fputs(automata.dfa.backing_up_text.c_str(), output.backing_up_file);
    } else {
        output.backing_up_file = nullptr;
    }

    if (spec.reject)
        em.out_m4_define("M4_YY_USES_REJECT", nullptr);
    // The yymore offsets of a non-reentrant %array scanner are statics
    // that yylex_destroy must put back to 0, or a yymore pending at the end
    // of one scan would prefix the next scan's first token.
    if (spec.yymore_used && settings.yytext_is_array && !settings.reentrant)
        em.out_m4_define("M4_YY_MORE_OFFSET_STATICS", nullptr);
    // With a pointer yytext, the length a pending yymore keeps is put back
    // to 0 when the buffer it lay in goes.
    if (spec.yymore_used && !settings.yytext_is_array)
        em.out_m4_define("M4_YY_MORE_LEN", nullptr);

    write_section1_declarations(settings, em);
}

// ===========================================================================
// Termination
// ===========================================================================

namespace {

// Removes a file a failed run wrote.  Only a regular file is removed: an
// output named /dev/null or a pipe is left alone (as root, unlinking
// /dev/null would take it away from the whole system).
int remove_output_file(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return unlink(path);
}

// A failed run's tables file is closed and removed at once; its header file
// once the tee that writes it has ended.
void remove_side_files(Output& output)
{
    if (output.tables_file) {
        std::fclose(output.tables_file);
        output.tables_file = nullptr;
        remove_output_file(output.tables_file_path.c_str());
    }
    output.remove_header_after_reaping = output.header_started;
}

}   // namespace

// The closing duties of a run that got past the start-up: the skeleton
// file, the output file of a failed run (deleted), the backing-up report,
// the statistics.  Returns the exit status; an error reported here throws
// sorn_error, and the duties left end with it.
int close_run(RunRecords& run, int exit_status)
{
    Settings& settings = run.settings;
    Output& output = run.output;
    if (output.skelfile) {
        if (std::ferror(output.skelfile))
            lerrsf(_("input error reading skeleton file %s"), settings.skelname);
        FILE* f = output.skelfile;
        output.skelfile = nullptr;
        if (std::fclose(f))
            lerrsf(_("error closing skeleton file %s"), settings.skelname);
    }

    if (exit_status != 0)
        remove_side_files(output);

    // A failed run has said why; a write error on the output it is about
    // to delete would only repeat it.
    if (exit_status != 0 && output.outfile_created) {
        if (output.filters_started)
            filter_abandon_chain();
        output.stdout_closed = 1;
        std::fclose(stdout);
        if (remove_output_file(settings.outfilename))
            lerrsf(_("error deleting output file %s"), settings.outfilename);
    }

    // A successful run: the tables file and, without the filter stages
    // (which report their own), the scanner must have reached the disk.
    if (exit_status == 0) {
        if (output.tables_file && (std::fflush(output.tables_file) != 0 || std::ferror(output.tables_file)))
            lerrsf_errno(_("error writing tables file %s"), output.tables_file_path.c_str(),
                         errno ? errno : EIO);
        if (!output.filters_started && (std::fflush(stdout) != 0 || std::ferror(stdout)))
            lerrsf_errno(_("error writing output file %s"),
                         settings.outfilename ? settings.outfilename : "<stdout>", errno ? errno : EIO);
    }

    if (settings.backing_up_report && output.backing_up_file) {
        write_backing_up_summary(run, output.backing_up_file);
        FILE* f = output.backing_up_file;
        output.backing_up_file = nullptr;
        if (std::ferror(f)) {
            std::fclose(f);
            lerrsf(_("error writing backup file %s"), settings.backing_name);
        }
        if (std::fclose(f))
            lerrsf(_("error closing backup file %s"), settings.backing_name);
    }

    if (settings.printstats)
        write_statistics(run, stderr);

    return exit_status;
}

namespace {

// The warnings after the DFA is built: rules that no input can reach, and
// -s with a default rule that can still be matched.
void warn_unmatchable_rules(const Settings& settings, const Specification& spec, const Automata& automata)
{
    const RuleTable& rules = spec.rules;
    for (int i = 1; i <= rules.num_rules; ++i)
        if (!rules.rule_useful[i] && i != rules.default_rule) {
            line_warning(_("rule cannot be matched"), rules.rule_linenum[i]);
            explain_unmatchable_rule(settings, spec, automata.dfa, i);
        }

    if (settings.spprdflt && !spec.reject && rules.rule_useful[rules.default_rule])
        line_warning(_("-s option given but default rule can be matched"),
                     rules.rule_linenum[rules.default_rule]);
}

// A growable array that could not grow: exhausted memory is reported as a
// fatal error, like every other allocation failure.
int report_exhausted_memory()
{
    try {
        sornfatal(_("memory allocation failed in allocate_array()"));
    } catch (const sorn_exit& e) {
        return e.status;
    }
}

// After the run: ends the filter chain's input by closing standard output,
// waits for every filter process, and fails the run if any of them failed.
int finish_run(const Settings& settings, Output& output, int status)
{
    // Standard output is closed even when it is in error: it is the write
    // end of the filter chain's pipe, and the children only finish once it
    // is closed, so waiting for them with it open would never end.
    if (!output.stdout_closed) {
        // A failed run stops the stages first: closing the pipe would let
        // them read the end of a half-written stream.
        if (status != EXIT_STATUS_SUCCESS)
            filter_abandon_chain();
        if (!std::ferror(stdout))
            std::fflush(stdout);
        std::fclose(stdout);
        output.stdout_closed = 1;
    }
    if (filter_join_stages() && status == EXIT_STATUS_SUCCESS)
        status = EXIT_STATUS_FAILURE;

    int child_status;
    while (wait(&child_status) > 0) {
        bool failed = (child_status & 0xff) != 0 || ((child_status >> 8) & 0xff) != 0;
        if (failed && status == EXIT_STATUS_SUCCESS)
            status = EXIT_STATUS_FAILURE;
    }
    status = graph_finish(settings, output, status);
    // A run that failed, also one failed only by a filter child, by a fatal
    // error or by an error while closing, leaves no scanner, header or
    // tables file behind.
    if (output.tables_file) {
        std::fclose(output.tables_file);
        output.tables_file = nullptr;
    }
    if (status != EXIT_STATUS_SUCCESS && !output.tables_file_path.empty())
        remove_output_file(output.tables_file_path.c_str());
    if (status != EXIT_STATUS_SUCCESS && output.outfile_created)
        remove_output_file(settings.outfilename);
    if (output.remove_header_after_reaping || (status != EXIT_STATUS_SUCCESS && output.header_started))
        remove_output_file(settings.headerfilename);
    return status;
}

}   // namespace

int generate(RunRecords& run, int argc, char* argv[])
{
    Settings& settings = run.settings;
    Specification& spec = run.spec;
    Automata& automata = run.automata;
    Output& output = run.output;
    try {
        int status = EXIT_STATUS_SUCCESS;
        try {
            sorninit(run, argc, argv);
            readin(settings, spec, output);
            build_automata(settings, spec, automata);
            warn_unmatchable_rules(settings, spec, automata);
            // Emission: nothing has been written before this point.
            Generator generator(settings, spec, automata, output);
            begin_output(settings, spec, automata, output, generator);
            graph_prepare(
                settings, spec, automata,
                settings.outfilename ? settings.outfilename : default_outfile_name(settings, output), output);
            generator.make_tables();
        } catch (const sorn_error& e) {
            status = e.status;   // reported: the closing duties remove what the run wrote
        }
        return close_run(run, status);
    } catch (const sorn_exit& e) {
        return e.status;
    } catch (const std::bad_alloc&) {
        return report_exhausted_memory();
    }
}

int sorn_main(int argc, char* argv[])
{
    RunRecords run;   // the records of the run, handed on to the stages
    const int status = generate(run, argc, argv);
    return finish_run(run.settings, run.output, status);
}

#ifndef SORN_NO_PROCESS_ENTRY
int main(int argc, char* argv[])
{
    filter_start_m4_early();
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    textdomain("sorn");
    bindtextdomain("sorn", SORN_LOCALEDIR);
    return sorn_main(argc, argv);
}
#endif
