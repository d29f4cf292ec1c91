// runtime_api_test.cpp: generated scanners driven through random sequences
// of their public calls (push, pop, switch, create and delete buffers, scan
// strings, yyrestart on files, flush, yyless from outside the actions,
// unput, input, start-condition push and pop, yylex, destroy and init
// again), checked against a model of the buffer stack under the address
// and undefined-behaviour sanitizers with leak detection.  The driver is
// tests/runtime_api_driver.l, and runtime_api_driver_cxx.l for the C++ class.
//
// SORN_API_SEQUENCES sets the number of sequences per scanner (default 300,
// which CI runs); SORN_API_SEED the first seed (default 1).  A failure
// prints the seed and step; API_TRACE=1 in the environment of the scanner
// program prints every step of a sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string env_or(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

struct Flavour {
    const char* name;
    const char* driver;
    std::vector<std::string> sorn_args;
    std::vector<std::string> cflags;
    bool cplusplus;
};

class RuntimeApi : public ::testing::TestWithParam<Flavour> {};

TEST_P(RuntimeApi, RandomCallSequencesMatchTheModel)
{
    const Flavour& f = GetParam();
    const std::string count = env_or("SORN_API_SEQUENCES", "300");
    ScannerOptions o;
    o.cplusplus = f.cplusplus;
    o.cflags = {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined", "-fno-omit-frame-pointer"};
    o.cflags.insert(o.cflags.end(), f.cflags.begin(), f.cflags.end());
    o.run_args = {env_or("SORN_API_SEED", "1"), count};
    ScannerRun r =
        build_and_run_scanner(read_file(std::string(SORN_TEST_DIR "/") + f.driver), f.sorn_args, "", o);
    ASSERT_EQ(r.gen.status, 0) << r.describe();
    ASSERT_EQ(r.compile.status, 0) << r.describe();
    EXPECT_EQ(r.run.status, 0) << r.describe();
    EXPECT_EQ(r.run.out, count + " sequences\n") << r.describe();
    EXPECT_EQ(r.run.err, "") << r.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Scanners, RuntimeApi,
    ::testing::Values(Flavour{"c", "runtime_api_driver.l", {}, {}, false},
                      Flavour{
                          "reentrant", "runtime_api_driver.l", {"--reentrant"}, {"-DAPI_REENTRANT"}, false},
                      Flavour{"c_full_tables", "runtime_api_driver.l", {"-Cf"}, {}, false},
                      Flavour{"cplusplus", "runtime_api_driver_cxx.l", {"-+", "-B"}, {}, true}),
    [](const ::testing::TestParamInfo<Flavour>& info) { return std::string(info.param.name); });

}  // namespace
