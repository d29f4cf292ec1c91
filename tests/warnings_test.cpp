// warnings_test.cpp: generated scanners compile without a single warning.
//
// Every case of tests/cases is generated with a few representative option
// sets (among them scanners that load their tables from a tables file) and
// compiled with gcc and clang, as C99, C11 and C17 and (C scanners through
// -x c++) as C++11, C++14, C++17 and C++20; -+ scanners only as C++.  Three
// sets of warning flags:
//   base        -Wall -Wextra: nothing may warn, the case's own code included;
//   strict      the flags strict projects build with (see strict_flags): no
//               warning may come from generated text or SornLexer.h;
//   everything  clang's -Weverything, less the groups in everything_exclusions,
//               judged like strict.
// A warning located in the specification (scan.l) is the user's, not ours,
// under strict and everything, and so is one on a use of a macro the
// specification defines or about a name the user's prefix made reserved.
// The case's user code gets the same kind of driver main as in the
// conformance test, so the code a program really uses is compiled.  The
// standards are checked with -fsyntax-only; one optimised compile per
// compiler adds the warnings that only the optimiser finds.  A case opts
// out of option sets with its "conformance-skip:" comment, and out of the
// C++ compiles of a C scanner with "as-cxx".
//
// One test per (case, option set); a failure names the compiler, the
// language standard, the flag set and the compiler's message.  CTest runs
// one entry per option set.  The base compiles all run every time; of the
// strict and everything compiles each test runs a slice, chosen so that
// over the corpus every (option set, compiler, standard, flag set) pairing
// is compiled (for the tables-file sets the base compiles too).
// SORN_WARNINGS_FULL=1 runs every compile of every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace {

enum class Kind { C, Reentrant, BisonBridge, CPlusPlus };

struct OptionSet {
    const char* name;                // as in conformance-skip
    const char* id;                  // test-name suffix
    std::vector<std::string> args;   // sorn options
    Kind kind;
    bool tables_file = false;        // the driver loads scan.tables first
    const char* skipped_as = nullptr;   // also left out where the case skips this set
};

const std::vector<OptionSet>& option_sets()
{
    static const std::vector<OptionSet> all = {
        {"default", "default", {}, Kind::C},
        {"-Cf", "Cf", {"-Cf"}, Kind::C},
        {"-CF", "CF", {"-CF"}, Kind::C},
        {"-Cfs", "Cfs", {"-Cfs"}, Kind::C, false, "-Cf"},
        {"-R", "R", {"-R"}, Kind::Reentrant},
        {"--bison-bridge", "bison_bridge", {"--bison-bridge", "-R"}, Kind::BisonBridge},
        {"-+", "cxx", {"-+"}, Kind::CPlusPlus},
        {"--tables-file", "tables", {"--tables-file=scan.tables"}, Kind::C, true},
        {"--tables-verify", "tablesVerify", {"--tables-file=scan.tables", "--tables-verify"}, Kind::C, true},
        {"-R --tables-file", "tablesR", {"-R", "--tables-file=scan.tables"}, Kind::Reentrant, true},
        {"-+ --tables-file", "tablesCxx", {"-+", "--tables-file=scan.tables"}, Kind::CPlusPlus, true},
    };
    return all;
}

// The corpus drivers; the C one also calls yylex_destroy.
std::string driver_text(Kind k, bool tables_file)
{
    if (tables_file)
        switch (k) {
        case Kind::Reentrant:
            return "\nint main(void)\n{\n\tyyscan_t scanner;\n\tFILE* tables = fopen(\"scan.tables\", \"rb\");\n"
                   "\tif (!tables || yylex_init(&scanner) != 0 || yytables_fload(tables, scanner) != 0)\n"
                   "\t\treturn 3;\n\tfclose(tables);\n\tyylex(scanner);\n\tyytables_destroy(scanner);\n"
                   "\tyylex_destroy(scanner);\n\treturn 0;\n}\n";
        case Kind::CPlusPlus:
            return "\nint main()\n{\n\tFILE* tables = fopen(\"scan.tables\", \"rb\");\n"
                   "\tif (!tables || yytables_fload(tables) != 0)\n\t\treturn 3;\n\tfclose(tables);\n"
                   "\tyySornLexer lexer;\n\tlexer.yylex();\n\tyytables_destroy();\n\treturn 0;\n}\n";
        default: return corpus_driver(CorpusDriver::TablesLoaded);
        }
    switch (k) {
    case Kind::C: return "\nint main(void) { yylex(); yylex_destroy(); return 0; }\n";
    case Kind::Reentrant: return corpus_driver(CorpusDriver::Reentrant);
    case Kind::BisonBridge: return corpus_driver(CorpusDriver::BisonBridge);
    case Kind::CPlusPlus: return corpus_driver(CorpusDriver::CPlusPlus);
    }
    return "";
}

bool skips(const std::string& spec, const std::string& option_set)
{
    const std::vector<std::string> skipped = corpus_skipped_modes(spec);
    return std::find(skipped.begin(), skipped.end(), option_set) != skipped.end();
}

enum class Flags { base, strict, everything };

// One compiler invocation on the generated scanner.
struct Compile {
    std::string compiler;   // gcc or clang (the C++ driver is used for C++)
    std::string standard;   // the -std value
    bool optimised;         // -O2 -c instead of -fsyntax-only
    Flags flags;
};

// The warnings strict C projects enable.
// clang-format off
const std::vector<std::string> strict_c_flags = {
    "-Wall", "-Wextra", "-Wredundant-decls", "-Wmissing-prototypes", "-Wstrict-prototypes",
    "-Wold-style-definition", "-Wshadow", "-Wcast-qual", "-Wwrite-strings", "-Wnested-externs",
    "-Wundef", "-Wconversion", "-Wsign-conversion", "-Wpointer-arith"};
// clang-format on

// The same for C++, where they apply, and the C++ ones.
// clang-format off
const std::vector<std::string> strict_cxx_flags = {
    "-Wall", "-Wextra", "-Wredundant-decls", "-Wshadow", "-Wcast-qual", "-Wwrite-strings",
    "-Wundef", "-Wconversion", "-Wsign-conversion", "-Wpointer-arith", "-Wsuggest-override",
    "-Wnon-virtual-dtor", "-Wold-style-cast", "-Wzero-as-null-pointer-constant", "-Wuseless-cast"};
// clang-format on

// What -Weverything includes that no project enables for generated code,
// each group for a reason:
//   padded                        layout advice on the runtime's structures;
//   c++98-compat(-pedantic),      compatibility with standards older than
//   declaration-after-statement   the ones a scanner is built for;
//   unsafe-buffer-usage           C++ buffer hardening that flags every
//                                 pointer step, and a scanner walks buffers;
//   unknown-warning-option        the list itself, for clangs that lack a group;
//   unused-macros                 the macros defined for the user's actions
//                                 (yyless, BEGIN, ...) that a scanner leaves
//                                 unused;
// and for C++ only:
//   weak-vtables                  the inline virtual functions of the
//                                 header-only SornLexer base class;
//   reserved-macro-identifier     __STDC_LIMIT_MACROS, which some C libraries
//                                 need before they show C++ the limits of
//                                 <stdint.h>.
// clang-format off
const std::vector<std::string> everything_exclusions = {
    "-Wno-padded", "-Wno-c++98-compat", "-Wno-c++98-compat-pedantic", "-Wno-declaration-after-statement",
    "-Wno-unsafe-buffer-usage", "-Wno-unknown-warning-option", "-Wno-unused-macros"};
const std::vector<std::string> everything_cxx_exclusions = {"-Wno-weak-vtables", "-Wno-reserved-macro-identifier"};
// clang-format on

const char* flags_name(Flags f)
{
    return f == Flags::base ? "base" : f == Flags::strict ? "strict" : "everything";
}

// as_cxx: a C scanner is also compiled as C++ (the case does not opt out
// of "as-cxx").
std::vector<Compile> compiles_for(Kind kind, bool as_cxx)
{
    static const char* const c_standards[] = {"c99", "c11", "c17"};
    static const char* const cxx_standards[] = {"c++11", "c++14", "c++17", "c++20"};
    std::vector<Compile> all;
    for (Flags flags : {Flags::base, Flags::strict, Flags::everything}) {
        for (const char* compiler : {"gcc", "clang"}) {
            if (flags == Flags::everything && std::string(compiler) == "gcc")
                continue;
            if (kind != Kind::CPlusPlus)
                for (const char* s : c_standards)
                    all.push_back({compiler, s, false, flags});
            if (kind == Kind::CPlusPlus || as_cxx)
                for (const char* s : cxx_standards)
                    all.push_back({compiler, s, false, flags});
            all.push_back({compiler, kind == Kind::CPlusPlus ? "c++17" : "c17", true, flags});
        }
    }
    return all;
}

// The compiles one test runs: all of them in full mode; otherwise every
// base compile and one strict or everything compile in `stride`, shifted by
// the test's position so that the corpus as a whole runs them all.  With
// sample_base the base compiles are taken the same way (the tables-file
// sets, whose scanners differ from the others in the loader alone).
std::vector<Compile> selected(const std::vector<Compile>& all, std::size_t position, bool sample_base)
{
    const char* full = std::getenv("SORN_WARNINGS_FULL");
    if (full && *full && std::string(full) != "0")
        return all;
    constexpr std::size_t stride = 8;
    std::vector<Compile> chosen;
    std::size_t k = 0;
    for (const Compile& c : all) {
        if (c.flags == Flags::base && !sample_base)
            chosen.push_back(c);
        else if (k++ % stride == position % stride)
            chosen.push_back(c);
    }
    return chosen;
}

std::vector<std::string> command_line(const Compile& c, const std::string& source, Kind kind)
{
    const bool cxx = c.standard.compare(0, 3, "c++") == 0;
    std::vector<std::string> cmd{cxx ? (c.compiler == "gcc" ? "g++" : "clang++") : c.compiler};
    if (cxx && kind != Kind::CPlusPlus)
        cmd.insert(cmd.end(), {"-x", "c++"});
    cmd.insert(cmd.end(), {"-std=" + c.standard, "-I" SORN_SOURCE_DIR "/src", "-fno-diagnostics-color"});
    switch (c.flags) {
    case Flags::base: cmd.insert(cmd.end(), {"-Wall", "-Wextra", "-Werror"}); break;
    case Flags::strict:
        cmd.insert(cmd.end(), cxx ? strict_cxx_flags.begin() : strict_c_flags.begin(),
                   cxx ? strict_cxx_flags.end() : strict_c_flags.end());
        break;
    case Flags::everything:
        cmd.push_back("-Weverything");
        cmd.insert(cmd.end(), everything_exclusions.begin(), everything_exclusions.end());
        if (cxx)
            cmd.insert(cmd.end(), everything_cxx_exclusions.begin(), everything_cxx_exclusions.end());
        break;
    }
    if (kind == Kind::BisonBridge)
        cmd.push_back("-DYYSTYPE=int");
    if (c.optimised)
        cmd.insert(cmd.end(), {"-O2", "-c", "-o", "/dev/null"});
    else
        cmd.push_back("-fsyntax-only");
    cmd.push_back(source);
    return cmd;
}

// Whether the warning at lines[i] is the user's after all: the compiler
// places it in a macro that only names a variable of the scanner (in a
// reentrant scanner yyleng is yyg->yyleng_r), expanded in the specification,
// as when an action casts yyleng.
bool in_user_variable(const std::vector<std::string>& lines, std::size_t i)
{
    static const char* const variables[] = {"yyleng",  "yytext", "yylineno", "yyin",    "yyout",
                                            "yyextra", "yylval", "yylloc",   "yycolumn"};
    for (++i; i < lines.size() && lines[i].find(": warning: ") == std::string::npos &&
              lines[i].find(": error: ") == std::string::npos;
         ++i) {
        if (lines[i].compare(0, 7, "scan.l:") != 0 ||
            lines[i].find("in expansion of macro") == std::string::npos)
            continue;
        for (const char* v : variables)
            if (lines[i].find(std::string("macro \u2018") + v + "\u2019") != std::string::npos ||
                lines[i].find(std::string("macro '") + v + "'") != std::string::npos)
                return true;
    }
    return false;
}

// The names of the macros the specification defines.
std::vector<std::string> user_macros(const std::string& spec)
{
    static const std::regex define(R"(#\s*define\s+(\w+))");
    std::vector<std::string> names;
    for (std::sregex_iterator it(spec.begin(), spec.end(), define), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

// Whether the warning at lines[i] is the user's after all: clang's excerpt
// of the line (the next line of its report) uses a macro the specification
// defines, as a YY_USER_INIT that brings its own semicolon; or the name it
// finds reserved is one the user's prefix made (a prefix ending in '_'
// gives names with "__"), not a yy name of ours.
bool in_user_macro_or_prefix(const std::vector<std::string>& lines, std::size_t i,
                             const std::vector<std::string>& macros)
{
    static const std::regex reserved(R"(identifier '(\w+)' is reserved because it contains '__')");
    std::smatch m;
    if (std::regex_search(lines[i], m, reserved))
        return m[1].str().compare(0, 2, "yy") != 0;
    if (i + 1 >= lines.size())
        return false;
    for (const std::string& name : macros)
        if (std::regex_search(lines[i + 1], std::regex("\\b" + name + "\\b")))
            return true;
    return false;
}

// The diagnostics of a strict or everything compile that are ours: those
// not located in the specification (an error anywhere counts).
std::string our_diagnostics(const std::string& err, const std::vector<std::string>& macros)
{
    std::istringstream stream(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    std::string ours;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t w = line.find(": warning: ");
        const std::size_t e = line.find(": error: ");
        if (w == std::string::npos && e == std::string::npos)
            continue;
        if (e == std::string::npos && (line.compare(0, 7, "scan.l:") == 0 || in_user_variable(lines, i) ||
                                       in_user_macro_or_prefix(lines, i, macros)))
            continue;
        ours += line + "\n";
    }
    return ours;
}

struct CaseOptions {
    std::string case_name;
    std::size_t option_set;
};

class Warnings : public ::testing::TestWithParam<CaseOptions> {};

TEST_P(Warnings, NoneFromAnyCompilerOrStandard)
{
    const CaseOptions& p = GetParam();
    const OptionSet& set = option_sets()[p.option_set];
    std::string spec = read_file(SORN_TEST_DIR "/cases/" + p.case_name + ".l");
    // A bison-bridge scanner is a reentrant one with more parameters.
    if (skips(spec, set.name) || (set.skipped_as && skips(spec, set.skipped_as)) ||
        ((set.kind == Kind::BisonBridge || set.kind == Kind::Reentrant) && skips(spec, "-R")) ||
        (set.kind == Kind::CPlusPlus && skips(spec, "-+")))
        GTEST_SKIP() << p.case_name << " does not apply to " << set.name;

    const std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", spec + driver_text(set.kind, set.tables_file));
    const std::string source = set.kind == Kind::CPlusPlus ? "scan.cc" : "scan.c";
    std::vector<std::string> args = set.args;
    args.insert(args.end(), {"-o", source, "scan.l"});
    RunResult gen = run_sorn(args, "", dir);
    ASSERT_EQ(gen.status, 0) << "sorn failed on " << p.case_name << " with " << set.name << ":\n" << gen.err;

    // The compiles are independent: run them a few at a time (CTest runs
    // the option sets side by side).
    const std::vector<std::string> names = corpus_case_names();
    const std::size_t position =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), p.case_name) - names.begin());
    const std::vector<Compile> compiles =
        selected(compiles_for(set.kind, !skips(spec, "as-cxx")), position + p.option_set, set.tables_file);
    std::vector<RunResult> results(compiles.size());
    const std::size_t workers = std::max(2u, std::thread::hardware_concurrency() / 4);
    for (std::size_t first = 0; first < compiles.size(); first += workers) {
        std::vector<std::future<RunResult>> batch;
        for (std::size_t i = first; i < std::min(compiles.size(), first + workers); ++i)
            batch.push_back(std::async(std::launch::async, [&, i] {
                return run_command(command_line(compiles[i], source, set.kind), "", dir);
            }));
        for (std::size_t i = 0; i < batch.size(); ++i)
            results[first + i] = batch[i].get();
    }

    // One failure for the whole set: the combinations that failed, then
    // each distinct compiler message once.
    const std::vector<std::string> macros = user_macros(spec);
    std::string failed, messages;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < compiles.size(); ++i) {
        const std::string complaint =
            compiles[i].flags == Flags::base
                ? (results[i].status == 0 ? "" : results[i].err)
                : our_diagnostics(results[i].err, macros) + (results[i].status == 0 ? "" : results[i].err);
        if (complaint.empty())
            continue;
        const std::string what = compiles[i].compiler + " -std=" + compiles[i].standard +
                                 (compiles[i].optimised ? " -O2" : "") + " (" +
                                 flags_name(compiles[i].flags) + ")";
        failed += (failed.empty() ? "" : ", ") + what;
        if (std::find(seen.begin(), seen.end(), complaint) == seen.end()) {
            seen.push_back(complaint);
            messages += "--- " + what + ":\n" + complaint.substr(0, 2000) + "\n";
        }
    }
    EXPECT_TRUE(failed.empty()) << "case " << p.case_name << ", options " << set.name << ": warnings from "
                                << failed << "\n"
                                << messages;

    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

std::vector<CaseOptions> all_params()
{
    std::vector<CaseOptions> params;
    for (const std::string& name : corpus_case_names())
        for (std::size_t s = 0; s < option_sets().size(); ++s)
            params.push_back({name, s});
    return params;
}

std::string param_name(const ::testing::TestParamInfo<CaseOptions>& info)
{
    return info.param.case_name + "_" + option_sets()[info.param.option_set].id;
}

INSTANTIATE_TEST_SUITE_P(Cases, Warnings, ::testing::ValuesIn(all_params()), param_name);

}  // namespace
