// conformance_test.cpp: every table representation must scan alike.
//
// Each case in tests/cases is a specification NAME.l, an input NAME.in and
// the expected output NAME.out.  The specification's user-code section holds
// no main: the harness appends a driver that fits the kind of scanner
// (plain C, reentrant C, C++ class, tables loaded from a file), so one
// specification runs unchanged under every mode.  A case opts out of modes
// that cannot express it with a comment in its definitions section:
//     /* conformance-skip: -f -F -Cf -CF */
// (for example REJECT, which full tables do not support).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "test_support.h"

namespace {

enum class Driver { C, Reentrant, CPlusPlus, TablesLoaded };

struct Mode {
    const char* name;                 // test-name suffix and skip key
    std::vector<std::string> args;    // sorn options
    Driver driver;
    bool compile_as_cxx;              // compile a C scanner with the C++ compiler
    // The skip keys of the corpus under which the mode is skipped too: a
    // variant of a representation is skipped where that representation is.
    std::vector<std::string> skipped_as = {};
};

const std::vector<Mode>& modes()
{
    // clang-format off
    static const std::vector<Mode> all = {
        {"default", {}, Driver::C, false},
        {"as-cxx", {}, Driver::C, true},
        {"-Cf", {"-Cf"}, Driver::C, false},
        {"-CF", {"-CF"}, Driver::C, false},
        {"-f", {"-f"}, Driver::C, false},
        {"-F", {"-F"}, Driver::C, false},
        {"-C", {"-C"}, Driver::C, false},
        {"-Ce", {"-Ce"}, Driver::C, false},
        {"-Cm", {"-Cm"}, Driver::C, false},
        {"-Cfe", {"-Cfe"}, Driver::C, false},
        {"-CFe", {"-CFe"}, Driver::C, false},
        {"-Ca", {"-Ca"}, Driver::C, false},
        {"-B", {"-B"}, Driver::C, false},
        {"-I", {"-I"}, Driver::C, false},
        {"-R", {"-R"}, Driver::Reentrant, false},
        {"-+", {"-+"}, Driver::CPlusPlus, false},
        {"-+ -B", {"-+", "-B"}, Driver::CPlusPlus, false, {"-+"}},
        {"--tables-file", {"--tables-file=scan.tables"}, Driver::TablesLoaded, false},
        {"--tables-verify", {"--tables-file=scan.tables", "--tables-verify"}, Driver::TablesLoaded, false},
        // The self-loop variants of the full and fast tables (the 7-bit
        // walks, the 8-bit fast walk, and the tables-file walk).
        {"-Cfs", {"-Cfs"}, Driver::C, false, {"-Cf"}},
        {"-CFs", {"-CFs"}, Driver::C, false, {"-CF"}},
        {"-CFes", {"-CFes"}, Driver::C, false, {"-CFe"}},
        {"-Cfs-tables-file", {"-Cfs", "--tables-file=scan.tables"}, Driver::TablesLoaded, false,
         {"-Cf", "--tables-file"}},
    };
    // clang-format on
    return all;
}

std::string driver_text(Driver d)
{
    switch (d) {
    case Driver::C: return corpus_driver(CorpusDriver::C);
    case Driver::Reentrant: return corpus_driver(CorpusDriver::Reentrant);
    case Driver::CPlusPlus: return corpus_driver(CorpusDriver::CPlusPlus);
    case Driver::TablesLoaded: return corpus_driver(CorpusDriver::TablesLoaded);
    }
    return "";
}

struct CaseMode {
    std::string case_name;
    size_t mode;
};

// Keeps failure lines readable: "case under mode" instead of a byte dump.
void PrintTo(const CaseMode& p, std::ostream* os) { *os << p.case_name << " under " << modes()[p.mode].name; }

class Conformance : public ::testing::TestWithParam<CaseMode> {};

TEST_P(Conformance, OutputMatchesExpected)
{
    const CaseMode& p = GetParam();
    const Mode& mode = modes()[p.mode];
    const std::string base = std::string(SORN_TEST_DIR "/cases/") + p.case_name;
    std::string spec = read_file(base + ".l");
    const std::vector<std::string> skipped = corpus_skipped_modes(spec);
    std::vector<std::string> keys = mode.skipped_as;
    keys.push_back(mode.name);
    for (const std::string& key : keys)
        if (std::find(skipped.begin(), skipped.end(), key) != skipped.end())
            GTEST_SKIP() << p.case_name << " does not apply to " << key;

    spec += driver_text(mode.driver);
    ScannerOptions options;
    options.cplusplus = mode.compile_as_cxx;
#ifdef SORN_TEST_SANITIZE
    options.cflags = {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined"};
#endif
    ScannerRun r = build_and_run_scanner(spec, mode.args, read_file(base + ".in"), options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, read_file(base + ".out")) << "mode " << mode.name << "\n" << r.describe();
}

std::vector<CaseMode> all_params()
{
    std::vector<CaseMode> params;
    for (const std::string& name : corpus_case_names())
        for (size_t m = 0; m < modes().size(); ++m)
            params.push_back({name, m});
    return params;
}

std::string param_name(const ::testing::TestParamInfo<CaseMode>& info)
{
    std::string n = info.param.case_name + "_" + modes()[info.param.mode].name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, Conformance, ::testing::ValuesIn(all_params()), param_name);

}  // namespace
