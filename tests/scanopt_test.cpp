// The option scanner over the generator's own option table, and over small
// tables where the generator's has no example of a rule.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options.h"
#include "test_support.h"

namespace {

// The outcome of one argument vector. The trace stays empty when scanopt_init returns null,
// because the loop in scan() is then never entered.
struct Scan {
    std::string trace;   // "r_val" or "r_val=arg" per option, then "end@N [operands]" or "errC"
    std::string err;     // standard error
};

// Calls scanopt until it ends or fails and describes every result.
Scan scan(const optspec_t* table, std::vector<std::string> args)
{
    // The program name must go in before any pointers are taken, since the insertion can move the
    // strings. It also shifts the indexes: the first argument of a case is argv[1], and its text
    // opens each expected message.
    args.insert(args.begin(), "/usr/bin/sorn");
    std::vector<char*> argv;
    // These pointers refer to the characters inside args, so args must not change until the trace
    // is complete.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    std::string path = make_temp_dir() + "/err";
    // Text still buffered from earlier has to leave before descriptor 2 is switched, or it would
    // land in the file and spoil the comparison.
    std::fflush(stderr);
    int saved = dup(2);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);

    Scan result;
    auto s = scanopt_init(table, static_cast<int>(args.size()), argv.data(), 0);
    // The bound stops a scan that never reports an end or an error; no case here comes near 20
    // results.
    for (int guard = 0; s && guard < 20; ++guard) {
        // Both are reset on each pass so that a value left by the previous option cannot show up
        // in this one's trace.
        char* arg = nullptr;
        int optindex = -1;
        int rv = scanopt(s.get(), &arg, &optindex);
        if (!result.trace.empty())
            result.trace += ' ';
        if (rv == 0) {
            result.trace += "end@" + std::to_string(optindex);
            if (optindex < static_cast<int>(args.size())) {
                result.trace += " [";
                // The operands are read from argv, not args, because scanning moves them behind
                // the options: for "foo.l -v" the end is at 2 and argv[2] is then foo.l, while
                // args keeps the original order.
                for (int i = optindex; i < static_cast<int>(args.size()); ++i)
                    result.trace += std::string(i > optindex ? " " : "") + argv[i];
                result.trace += "]";
            }
            break;
        }
        if (rv < 0) {
            result.trace += "err" + std::to_string(rv);
            break;
        }
        result.trace += std::to_string(rv);
        // The test is for null, not for empty text: "--outfile=" gives "64=", while "-C" without
        // an argument gives just "11".
        if (arg)
            result.trace += std::string("=") + arg;
    }
    scanopt_destroy(s);

    // Messages must reach the file before descriptor 2 is pointed back, and the file is read only
    // after that.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    result.err = read_file(path);
    return result;
}

// One argument list, without the program name, and the exact trace and error text it must give.
struct Case {
    std::vector<std::string> args;
    const char* trace;
    const char* err;
};

void check(const optspec_t* table, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + ' ';
        Scan got = scan(table, c.args);
        EXPECT_EQ(got.trace, c.trace) << "arguments: " << line;
        EXPECT_EQ(got.err, c.err) << "arguments: " << line;
    }
}

// The expected numbers are r_val ids from sornopts, so renumbering that table means changing them
// here. In "a.l -t b.l -ox c.l --nodefault" the three options fill slots 1 to 3, hence end@4 with
// the operands in their original order. A "--" is counted among the options.
TEST(Scanopt, GeneratorOptions)
{
    // clang-format off
    check(sornopts, {
        // Long options: exact names, unique prefixes, ambiguity.
        {{"--nodefault"}, "31 end@2", ""},
        {{"--nodef"}, "31 end@2", ""},
        {{"--c++"}, "12 end@2", ""},
        {{"--header"}, "19 end@2", ""},
        {{"--no"}, "err-2", "/usr/bin/sorn: option `--no' is ambiguous\n"},
        {{"--bi"}, "err-2", "/usr/bin/sorn: option `--bi' is ambiguous\n"},
        {{"--bogus"}, "err-1", "/usr/bin/sorn: Unrecognized option `--bogus'\n"},
        {{"--7bit=x"}, "err-4", "/usr/bin/sorn: option `--7bit=x' doesn't allow an argument\n"},
        // Short options, grouped.
        {{"-tv"}, "76 81 end@2", ""},
        {{"-bq"}, "6 err-1", "/usr/bin/sorn: Unrecognized option `q'\n"},
        {{"-7", "-8", "-?"}, "1 2 20 end@4", ""},
        // Required arguments: joined, separate, after "=", even dash-led.
        {{"-ofile.c"}, "64=file.c end@2", ""},
        {{"-o", "file.c"}, "64=file.c end@3", ""},
        {{"--outfile=file.c"}, "64=file.c end@2", ""},
        {{"--outfile", "file.c"}, "64=file.c end@3", ""},
        {{"--outfile="}, "64= end@2", ""},
        {{"-o", "-v"}, "64=-v end@3", ""},
        {{"-to", "x"}, "76 64=x end@3", ""},
        {{"-Dmacro=1"}, "68=macro=1 end@2", ""},
        {{"--preproc=0x10"}, "69=0x10 end@2", ""},
        {{"-o"}, "err-3", "/usr/bin/sorn: option `o' requires an argument\n"},
        {{"--outfile"}, "err-3", "/usr/bin/sorn: option `--outfile' requires an argument\n"},
        {{"-o", "--"}, "err-3", "/usr/bin/sorn: option `o' requires an argument\n"},
        // Optional arguments are never taken from the next argument.
        {{"-Cem"}, "11=em end@2", ""},
        {{"-C"}, "11 end@2", ""},
        {{"-C", "em"}, "11 end@2 [em]", ""},
        {{"--tables-file=x"}, "77=x end@2", ""},
        {{"--tables-file", "x"}, "77 end@2 [x]", ""},
        // Options after operands; "--" ends the options.
        {{"foo.l", "-v"}, "81 end@2 [foo.l]", ""},
        {{"-", "-v"}, "81 end@2 [-]", ""},
        {{"scan.l", "-o", "scan.c"}, "64=scan.c end@3 [scan.l]", ""},
        {{"a.l", "-t", "b.l", "-ox", "c.l", "--nodefault"}, "76 64=x 31 end@4 [a.l b.l c.l]", ""},
        {{"a.l", "b.l", "-tv", "c.l"}, "76 81 end@2 [a.l b.l c.l]", ""},
        {{"a.l", "-v", "--", "-t", "b.l"}, "81 end@3 [a.l -t b.l]", ""},
        {{"a.l", "--", "-t"}, "end@2 [a.l -t]", ""},
        {{"a.l", "-q"}, "err-1", "/usr/bin/sorn: Unrecognized option `q'\n"},
        {{"--", "-v"}, "end@2 [-v]", ""},
        {{"-v", "--", "--", "x"}, "81 end@3 [-- x]", ""},
        {{"-v", "--"}, "81 end@3", ""},
        {{}, "end@1", ""},
    });
    // clang-format on
}

TEST(Scanopt, SynonymsNextToEachOtherAreNotAmbiguous)
{
    // clang-format off
    const optspec_t table[] = {
        {"--debug", 5, nullptr},
        {"--debugging", 5, nullptr},
        {"--decimal", 6, nullptr},
        {"--level=N", 7, nullptr},
        {"--other", 8, nullptr},
        {"--levels", 7, nullptr},
        {"-x[LETTERS]", 9, nullptr},
        {nullptr, 0, nullptr},
    };
    // "--debu" fits two entries that share id 5, so it resolves to 5; "--de" also fits "--decimal"
    // with id 6 and fails.
    check(table, {
        {{"--debu"}, "5 end@2", ""},
        {{"--de"}, "err-2", "/usr/bin/sorn: option `--de' is ambiguous\n"},
        {{"--lev=3"}, "7=3 end@2", ""},
        {{"--level=3"}, "7=3 end@2", ""},
        {{"-xab"}, "9=ab end@2", ""},
    });
    // clang-format on
}

// An id of 0 could not be told from the 0 that scanopt returns at the end of the options. The last
// check uses the same argv, so the null results come from the tables.
TEST(Scanopt, MalformedTablesAreRejected)
{
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    const optspec_t no_dash[] = {{"x", 1, nullptr}, {nullptr, 0, nullptr}};
    const optspec_t zero_id[] = {{"-x", 0, nullptr}, {nullptr, 0, nullptr}};
    EXPECT_EQ(scanopt_init(no_dash, 1, argv, 0), nullptr);
    EXPECT_EQ(scanopt_init(zero_id, 1, argv, 0), nullptr);
    EXPECT_NE(scanopt_init(sornopts, 1, argv, 0), nullptr);
}

TEST(Scanopt, MessagesCanBeSuppressed)
{
    char name[] = "prog";
    char bad[] = "--bogus";
    char* argv[] = {name, bad, nullptr};
    auto s = scanopt_init(sornopts, 2, argv, SCANOPT_NO_ERR_MSG);
    testing::internal::CaptureStderr();
    // The error code is still returned when the message is suppressed, and both output pointers
    // may be null on this path.
    EXPECT_EQ(scanopt(s.get(), nullptr, nullptr), SCANOPT_ERR_OPT_UNRECOGNIZED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
