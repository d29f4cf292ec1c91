// warnings_test.cpp: generated scanners compile without a single warning.
//
// Every case of tests/cases is generated with a few representative option
// sets and compiled with gcc and clang under -Wall -Wextra -Werror, as C99,
// C11 and C17 and (C scanners through -x c++) as C++11, C++14, C++17 and
// C++20; -+ scanners only as C++.  The case's user code gets the same kind
// of driver main as in the conformance test, so the code a program really
// uses is compiled.  The standards are checked with -fsyntax-only; one
// optimised compile per compiler adds the warnings that only the optimiser
// finds.  A case opts out of option sets with its "conformance-skip:"
// comment, and out of the C++ compiles of a C scanner with "as-cxx".
//
// One test per (case, option set); a failure names the compiler, the
// language standard and the compiler's message.
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <future>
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
};

const std::vector<OptionSet>& option_sets()
{
    static const std::vector<OptionSet> all = {
        {"default", "default", {}, Kind::C},
        {"-Cf", "Cf", {"-Cf"}, Kind::C},
        {"-CF", "CF", {"-CF"}, Kind::C},
        {"-R", "R", {"-R"}, Kind::Reentrant},
        {"--bison-bridge", "bison_bridge", {"--bison-bridge", "-R"}, Kind::BisonBridge},
        {"-+", "cxx", {"-+"}, Kind::CPlusPlus},
    };
    return all;
}

std::string driver_text(Kind k)
{
    switch (k) {
    case Kind::C:
        return "\nint main(void) { yylex(); yylex_destroy(); return 0; }\n";
    case Kind::Reentrant:
        return "\nint main(void)\n{\n\tyyscan_t scanner;\n\tif (yylex_init(&scanner) != 0)\n\t\treturn 2;\n"
               "\tyylex(scanner);\n\tyylex_destroy(scanner);\n\treturn 0;\n}\n";
    case Kind::BisonBridge:
        return "\nint main(void)\n{\n\tyyscan_t scanner;\n\tYYSTYPE value;\n"
               "\tif (yylex_init(&scanner) != 0)\n\t\treturn 2;\n"
               "\tyylex(&value, scanner);\n\tyylex_destroy(scanner);\n\treturn 0;\n}\n";
    case Kind::CPlusPlus:
        return "\nint main()\n{\n\tyySornLexer lexer;\n\tlexer.yylex();\n\treturn 0;\n}\n";
    }
    return "";
}

bool skips(const std::string& spec, const std::string& option_set)
{
    const std::vector<std::string> skipped = corpus_skipped_modes(spec);
    return std::find(skipped.begin(), skipped.end(), option_set) != skipped.end();
}

// One compiler invocation on the generated scanner.
struct Compile {
    std::string compiler;   // gcc or clang (the C++ driver is used for C++)
    std::string standard;   // the -std value
    bool optimised;         // -O2 -c instead of -fsyntax-only
};

// as_cxx: a C scanner is also compiled as C++ (the case does not opt out
// of "as-cxx").
std::vector<Compile> compiles_for(Kind kind, bool as_cxx)
{
    static const char* const c_standards[] = {"c99", "c11", "c17"};
    static const char* const cxx_standards[] = {"c++11", "c++14", "c++17", "c++20"};
    std::vector<Compile> all;
    for (const char* compiler : {"gcc", "clang"}) {
        if (kind != Kind::CPlusPlus)
            for (const char* s : c_standards)
                all.push_back({compiler, s, false});
        if (kind == Kind::CPlusPlus || as_cxx)
            for (const char* s : cxx_standards)
                all.push_back({compiler, s, false});
        all.push_back({compiler, kind == Kind::CPlusPlus ? "c++17" : "c17", true});
    }
    return all;
}

std::vector<std::string> command_line(const Compile& c, const std::string& source, Kind kind)
{
    const bool cxx = c.standard.compare(0, 3, "c++") == 0;
    std::vector<std::string> cmd{cxx ? (c.compiler == "gcc" ? "g++" : "clang++") : c.compiler};
    if (cxx && kind != Kind::CPlusPlus)
        cmd.insert(cmd.end(), {"-x", "c++"});
    cmd.insert(cmd.end(), {"-std=" + c.standard, "-Wall", "-Wextra", "-Werror", "-I" SORN_SOURCE_DIR "/src"});
    if (kind == Kind::BisonBridge)
        cmd.push_back("-DYYSTYPE=int");
    if (c.optimised)
        cmd.insert(cmd.end(), {"-O2", "-c", "-o", "/dev/null"});
    else
        cmd.push_back("-fsyntax-only");
    cmd.push_back(source);
    return cmd;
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
    if (skips(spec, set.name) || (set.kind == Kind::BisonBridge && skips(spec, "-R")))
        GTEST_SKIP() << p.case_name << " does not apply to " << set.name;

    const std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", spec + driver_text(set.kind));
    const std::string source = set.kind == Kind::CPlusPlus ? "scan.cc" : "scan.c";
    std::vector<std::string> args = set.args;
    args.insert(args.end(), {"-o", source, "scan.l"});
    RunResult gen = run_sorn(args, "", dir);
    ASSERT_EQ(gen.status, 0) << "sorn failed on " << p.case_name << " with " << set.name << ":\n" << gen.err;

    // The compiles are independent: run them a few at a time.
    const std::vector<Compile> compiles = compiles_for(set.kind, !skips(spec, "as-cxx"));
    std::vector<RunResult> results(compiles.size());
    const std::size_t workers = std::max(2u, std::thread::hardware_concurrency());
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
    std::string failed, messages;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < compiles.size(); ++i) {
        if (results[i].status == 0)
            continue;
        const std::string what = compiles[i].compiler + " -std=" + compiles[i].standard +
                                 (compiles[i].optimised ? " -O2" : "");
        failed += (failed.empty() ? "" : ", ") + what;
        if (std::find(seen.begin(), seen.end(), results[i].err) == seen.end()) {
            seen.push_back(results[i].err);
            messages += "--- " + what + ":\n" + results[i].err.substr(0, 2000) + "\n";
        }
    }
    EXPECT_TRUE(failed.empty()) << "case " << p.case_name << ", options " << set.name
                                << ": warnings from " << failed << "\n" << messages;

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
