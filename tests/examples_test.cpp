// examples_test.cpp: every example under examples/ builds with the
// freshly built sorn and gives its expected output.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// SORN_SOURCE_DIR must expand to a string literal, because it is joined to "/examples" by
// adjacency.
const std::string kExamples = SORN_SOURCE_DIR "/examples";

// Copies the named files of one example into a fresh directory.
std::string stage(const std::string& example, const std::vector<std::string>& files)
{
    std::string dir = make_temp_dir();
    // The files land side by side in the new directory, so the steps that follow write their
    // output there and not into the source tree.
    for (const std::string& f : files)
        write_file(dir + "/" + f, read_file(kExamples + "/" + example + "/" + f));
    return dir;
}

// Every step must be non-empty, since its first word picks the runner: "sorn" is dropped and the
// rest goes to run_sorn, anything else is run as a command. A failing step ends the loop, because
// later steps need its output; the assertion returns from this helper only, not from the calling
// test.
void expect_runs(const std::vector<std::vector<std::string>>& steps, const std::string& dir)
{
    for (const auto& step : steps) {
        RunResult r = step[0] == "sorn" ? run_sorn({step.begin() + 1, step.end()}, "", dir)
                                        : run_command(step, "", dir);
        ASSERT_EQ(r.status, 0) << step[0] << " failed in " << dir << "\n" << r.out << r.err;
    }
}

TEST(Examples, WordCount)
{
    std::string dir = make_temp_dir();
    // The specification is read in place by its full path, so nothing has to be staged; only
    // generated files go to dir.
    expect_runs({{"sorn", "-o", "wordcount.c", kExamples + "/wordcount.l"},
                 {"cc", "-Wall", "-Wextra", "-Werror", "-o", "wordcount", "wordcount.c"}},
                dir);
    RunResult r = run_command({dir + "/wordcount"}, read_file(kExamples + "/wordcount.txt"), dir);
    EXPECT_EQ(r.out,
              "number 3 on line 2\nnumber 4.5 on line 2\nnumber 2 on line 2\n"
              "3 lines, 19 words, 3 numbers\n");
}

TEST(Examples, IncludeFilesThroughTheBufferStack)
{
    std::string dir = stage("include", {"include.l", "main.txt", "a.txt", "b.txt"});
    expect_runs({{"sorn", "-o", "include.c", "include.l"},
                 {"cc", "-Wall", "-Wextra", "-Werror", "-o", "include", "include.c"}},
                dir);
    // main.txt arrives on standard input, while a.txt and b.txt lie in the working directory,
    // where relative names find them.
    RunResult r = run_command({dir + "/include"}, read_file(dir + "/main.txt"), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, read_file(kExamples + "/include/expected.txt"));
}

TEST(Examples, CxxScannerClass)
{
    std::string dir = stage("cxx", {"tokens.ll"});
    expect_runs(
        {{"sorn", "-o", "tokens.cc", "tokens.ll"},
         {"c++", "-Wall", "-Wextra", "-Werror", "-I" SORN_SOURCE_DIR "/src", "-o", "tokens", "tokens.cc"}},
        dir);
    RunResult r = run_command({dir + "/tokens"}, read_file(kExamples + "/cxx/input.txt"), dir);
    EXPECT_EQ(r.out, read_file(kExamples + "/cxx/expected.txt")) << r.err;
}

TEST(Examples, TablesLoadedAtRunTime)
{
    std::string dir = stage("tables", {"keywords.l"});
    expect_runs({{"sorn", "-o", "keywords.c", "keywords.l"},
                 {"cc", "-Wall", "-Wextra", "-Werror", "-o", "keywords", "keywords.c"}},
                dir);
    // No option above names this file. The program then runs in dir, beside it.
    ASSERT_TRUE(file_exists(dir + "/keywords.tables"));
    RunResult r = run_command({dir + "/keywords"}, read_file(kExamples + "/tables/input.txt"), dir);
    EXPECT_EQ(r.out, read_file(kExamples + "/tables/expected.txt")) << r.err;
}

TEST(Examples, CalculatorWithPureBisonParser)
{
    std::string dir = stage("calc", {"calc.l", "calc.y"});
    // Both generators run before either compilation, so calc-scanner.h and calc-parser.h exist by
    // the time a C file may include them. Only the scanner is held to -Werror; bison's output is
    // compiled without extra warnings.
    expect_runs({{"sorn", "-o", "calc-scanner.c", "calc.l"},
                 {"bison", "-o", "calc-parser.c", "--defines=calc-parser.h", "calc.y"},
                 {"cc", "-Wall", "-Wextra", "-Werror", "-c", "calc-scanner.c"},
                 {"cc", "-c", "calc-parser.c"},
                 {"cc", "-o", "calc", "calc-scanner.o", "calc-parser.o"}},
                dir);
    ASSERT_TRUE(file_exists(dir + "/calc-scanner.h"));
    RunResult r = run_command({dir + "/calc"}, read_file(kExamples + "/calc/input.txt"), dir);
    EXPECT_EQ(r.out, read_file(kExamples + "/calc/expected.txt")) << r.err;
}

}  // namespace
