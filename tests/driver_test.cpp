// driver_test.cpp: the run of the generator as a whole.
//
// In-process tests call sorninit with a command line and look at the
// settings it leaves, then check_options (with -t --preproc=0, so that it
// writes its head of the scanner to this process's captured standard output
// and starts no filter).  End-to-end tests run the built sorn and check exit
// statuses, messages, reports and the files a run leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "options.h"
#include "sorndef.h"
#include "test_support.h"

namespace {

// An argument vector that lives as long as the test: the settings and
// input_files point into it.
class CommandLine {
public:
    // The pointers in argv_ are taken after the program name has been inserted, because that
    // insertion may move the strings, and a moved string can have its characters at a new address.
    // Nothing may change args_ after the loop.
    explicit CommandLine(std::vector<std::string> args) : args_(std::move(args))
    {
        // Takes the place of argv[0], so a test lists just the arguments that follow the program
        // name.
        args_.insert(args_.begin(), "sorn");
        for (std::string& a : args_)
            argv_.push_back(&a[0]);
        // An argument vector ends in a null pointer, as main's does; argc() leaves it out of the
        // count.
        argv_.push_back(nullptr);
    }
    // Counts the program name too: for {"-o", "x.c"} it gives 3, while argv() holds four pointers
    // with the closing null.
    int argc() const { return static_cast<int>(args_.size()); }
    char** argv() { return argv_.data(); }

private:
    // Owns the characters that argv_ points at. A copied object would have pointers into the
    // original's strings, so the tests build an object in place and keep it there.
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// Runs `step` and returns the exit status it ended the run with, or -1
// when it returned normally.
template <typename Step>
int run_status(Step step)
{
    // A run that ends itself throws sorn_exit, which is how one test process can go on after a
    // failed case. Another kind of exception passes through to the test framework. As 0 is a valid
    // exit status, -1 has to mean "went on".
    try {
        step();
    } catch (const sorn_exit& e) {
        return e.status;
    }
    return -1;
}

std::string join(const std::vector<std::string>& args)
{
    // Gives the text that failure messages show for a case: {"-f", "-B"} becomes "-f -B". The
    // separator depends on what has been gathered so far, so there is no leading blank.
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// ---------------------------------------------------------------------------
// Settings after the command line and check_options' resolution
// ---------------------------------------------------------------------------

struct TableSettings {
    // The order here is the order of the numbers in the tables of expected values and in the
    // initializer of `got`. All are int, so a swapped pair would still compile and merely compare
    // the wrong settings.
    int fulltbl, fullspd, useecs, usemecs, use_read, csize, interactive;
    bool operator==(const TableSettings& o) const
    {
        // EXPECT_EQ needs this comparison. A field added to the struct has to be added here and to
        // the printing operator as well, or a difference in it goes unnoticed.
        return fulltbl == o.fulltbl && fullspd == o.fullspd && useecs == o.useecs && usemecs == o.usemecs &&
               use_read == o.use_read && csize == o.csize && interactive == o.interactive;
    }
};

std::ostream& operator<<(std::ostream& os, const TableSettings& s)
{
    // Lets the test framework print both sides of a failed comparison with names instead of as raw
    // bytes.
    return os << "{f " << s.fulltbl << ", F " << s.fullspd << ", ecs " << s.useecs << ", mecs " << s.usemecs
              << ", read " << s.use_read << ", csize " << s.csize << ", interactive " << s.interactive << "}";
}

// Runs sorninit and check_options on `args`; returns the exit status if
// the run ended, -1 if it went on.  Standard output and error are captured.
int init_and_check(RunRecords& run, const std::vector<std::string>& args, std::string* out = nullptr,
                   std::string* err = nullptr)
{
    // The two extra options go after the case's own arguments, so a case passed here must not
    // contain "--", which would turn them into input files.
    std::vector<std::string> full = args;
    full.push_back("-t");
    full.push_back("--preproc=0");
    // Static, since callers look at the settings after this function has returned. The next call
    // frees the previous line, so string settings must be read before that call.
    static std::unique_ptr<CommandLine> line;   // settings point into it
    line = std::make_unique<CommandLine>(full);

    // Capturing starts before sorninit because it can already write messages. Both captures are
    // ended below on either outcome, as run_status turns the end of a run into a return value.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = run_status([&] {
        sorninit(run, line->argc(), line->argv());
        // The Reader lives inside the step and is gone when it returns; what the callers examine
        // stays in `run`. With no operand among the arguments the input is standard input, hence
        // the "<stdin>:1:" in the expected warnings.
        Reader reader(run.settings, run.spec);   // check_options runs while reading
        open_first_input(reader);
        check_options(run.settings, run.spec, reader.skelfile);
    });
    // Text may still sit in stdio's buffer; it has to reach the captured descriptor before the
    // capture is read.
    std::fflush(stdout);
    // Fetched even if the caller passed no pointer: this call also ends the capture, and the
    // framework allows just one open capture for a stream.
    std::string o = testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return status;
}

TEST(DriverSettings, TableOptionsResolve)
{
    struct Case {
        std::vector<std::string> args;
        TableSettings want;
    };
    // Full tables without equivalence classes resolve to csize 128 and keeping the classes gives
    // 256, as "-Cf" and "-Cfe" show; "-8" with "-f" brings 256 back. Compressed tables default to
    // interactive 1 and full ones to 0. Of -B and -I, the later one wins.
    const Case cases[] = {
        {{}, {0, 0, 1, 1, 0, 256, 1}},
        {{"-Cem"}, {0, 0, 1, 1, 0, 256, 1}},
        {{"-C"}, {0, 0, 0, 0, 0, 256, 1}},
        {{"-Cfe"}, {1, 0, 1, 0, 0, 256, 0}},
        {{"-Cf", "-Ce"}, {1, 0, 1, 0, 0, 256, 0}},   // only the first -C clears
        {{"-Cf"}, {1, 0, 0, 0, 0, 128, 0}},
        {{"-f"}, {1, 0, 0, 0, 1, 128, 0}},
        {{"-F"}, {0, 1, 0, 0, 1, 128, 0}},
        {{"-f", "-Ce"}, {0, 0, 1, 0, 1, 256, 1}},    // the first -C turns -f off again
        {{"-f", "-Cm"}, {0, 0, 0, 1, 1, 256, 1}},
        {{"-8", "-f"}, {1, 0, 0, 0, 1, 256, 0}},
        {{"-7"}, {0, 0, 1, 1, 0, 128, 1}},
        {{"-Cr", "--noecs", "--nometa-ecs"}, {0, 0, 0, 0, 1, 256, 1}},
        {{"-B", "-I"}, {0, 0, 1, 1, 0, 256, 1}},
        {{"-I", "-B"}, {0, 0, 1, 1, 0, 256, 0}},
        {{"-f", "-B"}, {1, 0, 0, 0, 1, 128, 0}},
    };
    // One record serves all cases on purpose: a case that leaves csize 128 or fulltbl 1 is
    // followed by others that expect the defaults, so sorninit has to reset what the previous run
    // set.
    RunRecords run;
    const Settings& settings = run.settings;
    for (const Case& c : cases) {
        std::string err;
        // An ended run stops the test here, since the settings of a run that broke off are not the
        // resolved ones.
        ASSERT_EQ(init_and_check(run, c.args, nullptr, &err), -1) << join(c.args) << ": " << err;
        // The values must stand in the order in which TableSettings declares its fields.
        TableSettings got{settings.fulltbl,  settings.fullspd, settings.useecs,     settings.usemecs,
                          settings.use_read, settings.csize,   settings.interactive};
        EXPECT_EQ(got, c.want) << join(c.args);
    }
}

TEST(DriverSettings, ValuedOptions)
{
    std::string dir = make_temp_dir();
    // The operand case needs a file that exists, because the step below opens the first operand.
    write_file(dir + "/a.l", "%%\n");
    std::string spec = dir + "/a.l";

    struct Case {
        std::vector<std::string> args;
        const char* outfile;      // expected outfilename, or null
        const char* header;       // expected headerfilename, or null
        int perf;                 // performance_report
        std::vector<std::string> operands;
    };
    // Short and long spellings with attached or separate values must agree. A later
    // "--header-file" without a value drops the name given before it, and -p adds up over its
    // spellings: "-pp" and "--perf-report" give 3.
    const Case cases[] = {
        {{"-ofile.c"}, "file.c", nullptr, 0, {}},
        {{"-o", "file.c"}, "file.c", nullptr, 0, {}},
        {{"--outfile=file.c"}, "file.c", nullptr, 0, {}},
        {{"--outfile", "file.c"}, "file.c", nullptr, 0, {}},
        {{"--header-file=h.h"}, nullptr, "h.h", 0, {}},
        {{"--header-file=h.h", "--header-file"}, nullptr, nullptr, 0, {}},
        {{"-p", "-p"}, nullptr, nullptr, 2, {}},
        {{"-pp", "--perf-report"}, nullptr, nullptr, 3, {}},
        {{spec, "-v", "-o", "x.c"}, "x.c", nullptr, 0, {spec}},  // options after an operand
        {{"--", "-p"}, nullptr, nullptr, 0, {"-p"}},
    };
    RunRecords run;
    const Settings& settings = run.settings;
    for (const Case& c : cases) {
        // Lives to the end of the iteration, so the string settings and input_files are still
        // valid in the checks below.
        CommandLine line(c.args);
        // "-p" as an operand names a file that does not exist: opening the
        // first operand, reading's first step, is what fails.
        testing::internal::CaptureStderr();
        // check_options is left out here: the expectations concern what the command line alone
        // sets, for instance a null outfilename when no -o was given.
        int status = run_status([&] {
            sorninit(run, line.argc(), line.argv());
            Reader reader(run.settings, run.spec);
            open_first_input(reader);
        });
        std::string err = testing::internal::GetCapturedStderr();
        // sorninit has filled the settings before the open fails, so the checks further down hold
        // for this case too; just the message replaces the status check.
        if (c.operands == std::vector<std::string>{"-p"}) {
            EXPECT_EQ(err, "sorn: can't open -p\n");
        } else {
            ASSERT_EQ(status, -1) << join(c.args) << ": " << err;
        }

        // A std::string must not be built from a null pointer, so null is turned into a visible
        // word on both sides. This also makes an unexpected null readable in the failure message.
        EXPECT_EQ(settings.outfilename ? std::string(settings.outfilename) : "<null>",
                  c.outfile ? c.outfile : "<null>")
            << join(c.args);
        // The flag has to go together with the name: 1 when a file name was given, 0 otherwise.
        EXPECT_EQ(settings.did_outfilename, c.outfile ? 1 : 0) << join(c.args);
        EXPECT_EQ(settings.headerfilename ? std::string(settings.headerfilename) : "<null>",
                  c.header ? c.header : "<null>")
            << join(c.args);
        EXPECT_EQ(settings.performance_report, c.perf) << join(c.args);
        // input_files is a pointer into the argument vector and num_input_files its length;
        // copying the range into strings compares text instead of addresses.
        std::vector<std::string> operands(settings.input_files,
                                          settings.input_files + settings.num_input_files);
        EXPECT_EQ(operands, c.operands) << join(c.args);
        // The one case with four arguments is the one that has -v after its operand. Another
        // four-argument case without -v would fail here.
        if (c.args.size() == 4) {
            EXPECT_EQ(settings.printstats, 1);
        }
    }
}

TEST(DriverSettings, PreprocessorDefinitions)
{
    // The expected text is exact, blanks included. A bare name gets the value 1, and the first '='
    // separates name from value: "A=b=c" becomes "#define A b=c". An empty value leaves the blank
    // after the name, and several definitions are joined in the order given.
    struct Case {
        std::vector<std::string> args;
        std::string userdefs;
    };
    // clang-format off
    const Case cases[] = {
        {{"-DDEBUG"}, "#define DEBUG 1\n"},
        {{"-DMAX=10"}, "#define MAX 10\n"},
        {{"-D", "X="}, "#define X \n"},
        {{"-DA=b=c", "-DB"}, "#define A b=c\n#define B 1\n"},
        {{"--main"}, "#define  YY_MAIN 1\n"},
        {{"--nomain"}, "#define  YY_MAIN 0\n"},
    };
    // clang-format on
    RunRecords run;
    for (const Case& c : cases) {
        // The definitions of the previous case must not show up in this one although `run` is
        // shared, so sorninit has to start user_defines afresh.
        CommandLine line(c.args);
        ASSERT_EQ(run_status([&] { sorninit(run, line.argc(), line.argv()); }), -1);
        EXPECT_EQ(run.settings.user_defines, c.userdefs) << join(c.args);
    }
    // The last case of the table was --nomain, so --main is parsed once more before the setting it
    // changes as a side effect is examined.
    CommandLine main_line({"--main"});
    sorninit(run, main_line.argc(), main_line.argv());
    EXPECT_EQ(run.settings.do_yywrap, 0) << "--main turns yywrap off";
}

// An %option value comes from the input scanner's buffer, which the next
// token overwrites: the Settings keep their own copy, also when moved.
TEST(DriverSettings, OptionValuesOutliveTheScannersText)
{
    // The settings are filled by apply_option_value directly; no command line is involved.
    Settings s;
    Specification spec;
    // `text` plays the scanner's buffer: its content is replaced after each call, so a setting
    // that had merely kept the pointer would show later text or point at freed memory.
    std::string text = "abc";
    apply_option_value(s, spec, TOK_PREFIX, text.c_str());
    text = "scan.c";
    apply_option_value(s, spec, TOK_OUTFILE, text.c_str());
    text.assign(64, 'x');
    // Short strings are commonly stored inside the string object itself, so a move can change the
    // address of their characters. The pointers in the moved Settings must lead to its own copies,
    // which is why both values here are short.
    const Settings moved = std::move(s);
    EXPECT_STREQ(moved.prefix, "abc");
    EXPECT_STREQ(moved.outfilename, "scan.c");
    EXPECT_EQ(moved.did_outfilename, 1);
}

TEST(DriverSettings, InvocationNameEndingInPlusSelectsCxx)
{
    std::string name = "/usr/local/bin/sorn++";
    // Built by hand because CommandLine puts the name "sorn" first. argc is 1, without the closing
    // null.
    std::vector<char*> argv{&name[0], nullptr};
    RunRecords run;
    sorninit(run, 1, argv.data());
    EXPECT_EQ(run.settings.C_plus_plus, 1);
    // The directory part is dropped: messages use the last component of the invocation path.
    EXPECT_STREQ(run.settings.program_name, "sorn++");
}

// ---------------------------------------------------------------------------
// check_options: messages in their order; begin_output: the head of the output
// ---------------------------------------------------------------------------

TEST(DriverCheckOptions, ConflictsReportTheFirstProblem)
{
    struct Case {
        std::vector<std::string> args;
        const char* err;   // whole standard error
    };
    // Where a command line has two faults, the expected text fixes the order of the checks: "-Cfm"
    // with "-I" reports the -Cm conflict, not the -I one. In the last row the %array problem is
    // merely a warning, so the run goes on to the next check and fails there.
    const Case cases[] = {
        {{"-l", "-+"}, "sorn: Can't use -+ with -l option\n"},
        {{"-l", "-f"}, "sorn: Can't use -f or -F with -l option\n"},
        {{"-l", "-R"}, "sorn: Can't use --reentrant or --bison-bridge with -l option\n"},
        {{"-l", "--bison-locations"}, "sorn: Can't use --reentrant or --bison-bridge with -l option\n"},
        {{"-Cfm"}, "sorn: -Cf/-CF and -Cm don't make sense together\n"},
        {{"-Cfm", "-I"}, "sorn: -Cf/-CF and -Cm don't make sense together\n"},
        {{"-f", "-I"}, "sorn: -Cf/-CF and -I are incompatible\n"},
        {{"-Cf", "-CF"}, "sorn: -Cf and -CF are mutually exclusive\n"},
        {{"-+", "-F"}, "sorn: Can't use -+ with -CF option\n"},
        {{"-+", "-R"}, "sorn: Options -+ and --reentrant are mutually exclusive.\n"},
        {{"-+", "--bison-bridge"}, "sorn: bison bridge not supported for the C++ scanner.\n"},
        {{"-+", "--array", "-R"},
         "<stdin>:1: warning, %array incompatible with -+ option\n"
         "sorn: Options -+ and --reentrant are mutually exclusive.\n"},
    };
    RunRecords run;
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(init_and_check(run, c.args, nullptr, &err), 1) << join(c.args);
        // The whole of standard error is compared, so a second message after the first fatal one
        // would fail the case.
        EXPECT_EQ(err, c.err) << join(c.args);
    }
}

TEST(DriverCheckOptions, CxxWithArrayWarnsAndGoesOn)
{
    std::string err;
    RunRecords run;
    ASSERT_EQ(init_and_check(run, {"-+", "--array"}, nullptr, &err), -1) << err;
    EXPECT_EQ(err, "<stdin>:1: warning, %array incompatible with -+ option\n");
    // The warning has an effect: the array setting is switched off and the run continues without
    // it.
    EXPECT_EQ(run.settings.yytext_is_array, 0);

    // With -w the same conflict is resolved silently. The status must still be -1.
    ASSERT_EQ(init_and_check(run, {"-+", "--array", "-w"}, nullptr, &err), -1) << err;
    EXPECT_EQ(err, "");
}

TEST(DriverCheckOptions, HeadOfTheGeneratedText)
{
    // The bare m4_changequote restores m4's default quotes, after which the second line sets [[
    // and ]]. The expected definitions below are quoted that way.
    const std::string quotes = "m4_changequote\nm4_changequote([[, ]])\n";
    // The file name is itself a macro name, left in the text for m4 to replace.
    const std::string line0 = "#line 0 \"M4_YY_OUTFILE_NAME\"\n";
    // The definitions are compared in their exact order. Between the rows, -o puts a #line
    // directive before the quotes, -Ca changes YY_INT_ALIGNED from short int to long int, and
    // --bison-locations brings the LVAL definition along with the LLOC one. Definitions from -D
    // follow the #line directive.
    struct Case {
        std::vector<std::string> args;
        // Each pair gives the name and the last argument for scinstal. The names are numbered from
        // 0 in the order installed: INITIAL 0, A 1, B 2. With none installed the M4_YY_SC_DEFS
        // definition is empty.
        std::vector<std::pair<const char*, int>> conditions;   // scinstal before the check
        std::string head;
    };
    // clang-format off
    const Case cases[] = {
        {{},
         {},
         quotes + "m4_define( [[M4_YY_TABLES_VERIFY]], [[0]])m4_dnl\n"
                  "m4_define( [[M4_YY_PREFIX]], [[[[yy]]]])m4_dnl\n"
                  "m4_define( [[M4_YY_SC_DEFS]], [[]])m4_dnl\n"
                  "m4_define( [[M4_YY_RESUME_KEYED]], [[]])m4_dnl\n" +
             line0 + "\n#define  YY_INT_ALIGNED short int\n\n"},
        {{"--stack", "-DX=1", "--noansi-prototypes", "-R", "--array", "--yylineno", "-Ca",
          "-P", "foo", "-o", "out.c"},
         {{"INITIAL", 0}, {"A", 0}, {"B", 1}},
         line0 + quotes + "m4_define( [[M4_YY_STACK_USED]], [[]])m4_dnl\n"
                          "m4_define( [[M4_YY_NO_ANSI_FUNC_PROTOS]], [[]])m4_dnl\n"
                          "m4_define( [[M4_YY_TABLES_VERIFY]], [[0]])m4_dnl\n"
                          "m4_define( [[M4_YY_REENTRANT]], [[]])m4_dnl\n"
                          "m4_define( [[M4_YY_TEXT_IS_ARRAY]], [[]])m4_dnl\n"
                          "m4_define( [[M4_YY_PREFIX]], [[[[foo]]]])m4_dnl\n"
                          "m4_define( [[M4_YY_USE_LINENO]], [[]])m4_dnl\n"
                          "m4_define( [[M4_YY_SC_DEFS]], [[#define INITIAL 0\n"
                          "#define A 1\n#define B 2\n]])m4_dnl\n" +
             line0 + "\n#define X 1\n#define  YY_INT_ALIGNED long int\n\n"},
        {{"--bison-locations", "--tables-verify"},
         {},
         quotes + "m4_define( [[M4_YY_TABLES_VERIFY]], [[1]])m4_dnl\n"
                  "m4_define( [[M4_YY_BISON_LVAL]], [[]])m4_dnl\n"
                  "m4_define( [[<M4_YY_BISON_LLOC>]], [[]])m4_dnl\n"
                  "m4_define( [[M4_YY_PREFIX]], [[[[yy]]]])m4_dnl\n"
                  "m4_define( [[M4_YY_SC_DEFS]], [[]])m4_dnl\n"
                  "m4_define( [[M4_YY_RESUME_KEYED]], [[]])m4_dnl\n" +
             line0 + "\n#define  YY_INT_ALIGNED short int\n\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // init_and_check does not fit here, since the start conditions have to be installed
        // between sorninit and check_options.
        std::vector<std::string> full = c.args;
        full.push_back("-t");
        full.push_back("--preproc=0");
        CommandLine line(full);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A fresh record for each case keeps the start conditions installed for one case out of
        // the head expected for the next.
        RunRecords run;
        int status = run_status([&] {
            sorninit(run, line.argc(), line.argv());
            NfaBuilder build(run.settings, run.spec);
            // Must come before begin_output, whose text contains the list of start conditions.
            for (const auto& sc : c.conditions)
                scinstal(build, run.spec.symbols, run.spec.scs, sc.first, sc.second);
            // There is no Reader in this test, so the skeleton file is taken from the output
            // record.
            check_options(run.settings, run.spec, run.output.skelfile);
            Generator generator(run.settings, run.spec, run.automata, run.output);
            begin_output(run.settings, run.spec, run.automata, run.output, generator);
        });
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, -1) << join(c.args) << ": " << err;
        // Just the beginning is compared, because more text may follow the head. If the output is
        // shorter than the head, substr returns what there is and the comparison fails.
        EXPECT_EQ(out.substr(0, c.head.size()), c.head) << join(c.args);
    }
}

// ---------------------------------------------------------------------------
// The closing duties' reports, from counters set by hand
// ---------------------------------------------------------------------------

TEST(DriverReports, StatisticsSummary)
{
    struct Case {
        std::vector<std::string> args;
        int interactive, csize, numecs;   // as check_options and readin resolve them
        std::string want;
    };
    // clang-format off
    const Case cases[] = {
        {{"-v"}, 1, 256, 5,
         "sorn version 2.5.37 usage statistics:\n"
         "  scanner options: -vI8 -Cem\n"
         "  12/2000 NFA states\n"
         "  7/1000 DFA states (20 words)\n"
         "  3 rules\n"
         "  Compressed tables always back-up\n"
         "  Beginning-of-line patterns used\n"
         "  2/40 start conditions\n"
         "  4 epsilon states, 1 double epsilon states\n"
         "  2/100 character classes needed 7/500 words of storage, 0 reused\n"
         "  9 state/nextstate pairs created\n"
         "  5/3 unique/duplicate transitions\n"
         "  8/1000 base-def entries created\n"
         "  30/2000 (peak 40) nxt-chk entries created\n"
         "  3/2500 (peak 5) template nxt-chk entries created\n"
         "  6 empty table entries\n"
         "  2 protos created\n"
         "  1 templates created, 4 uses\n"
         "  5/256 equivalence classes created\n"
         "  3/256 meta-equivalence classes created\n"
         "  1 (2 saved) hash collisions, 3 DFAs equal\n"
         "  0 sets of reallocations needed\n"
         "  337 total table entries needed\n"},
        {{"-v", "-f", "-b", "-s", "-P", "foo", "-L", "-pp"}, 0, 128, 128,
         "sorn version 2.5.37 usage statistics:\n"
         "  scanner options: -bppsvBL7 -Cfr -Pfoo\n"
         "  12/2000 NFA states\n"
         "  7/1000 DFA states (20 words)\n"
         "  3 rules\n"
         "  2 backing-up (non-accepting) states\n"
         "  Beginning-of-line patterns used\n"
         "  2/40 start conditions\n"
         "  4 epsilon states, 1 double epsilon states\n"
         "  2/100 character classes needed 7/500 words of storage, 0 reused\n"
         "  9 state/nextstate pairs created\n"
         "  5/3 unique/duplicate transitions\n"
         "  896 table entries\n"
         "  1 (2 saved) hash collisions, 3 DFAs equal\n"
         "  0 sets of reallocations needed\n"
         "  896 total table entries needed\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        CommandLine line(c.args);
        RunRecords run;
        Settings& settings = run.settings;
        Specification& specification = run.spec;
        Automata& automata = run.automata;
        Output& output = run.output;
        // Has to precede the assignments: sorninit sets the defaults and would undo values stored
        // before it.
        sorninit(run, line.argc(), line.argv());
        // Stands in for check_options, which is not run here and would otherwise resolve these two
        // from the options.
        settings.interactive = c.interactive;
        settings.csize = c.csize;
        specification.ecs.numecs = c.numecs;
        specification.ecs.nummecs = 3;
        specification.nfa.lastnfa = 12;
        specification.nfa.numeps = 4;
        specification.nfa.eps2 = 1;
        // With one template this gives the "8/1000 base-def entries" line: 7 + 1.
        automata.dfa.lastdfa = 7;
        automata.dfa.totnst = 20;
        // Shows up in the second case alone, as "2 backing-up (non-accepting) states"; for
        // compressed tables a fixed sentence takes the place of the count.
        automata.dfa.num_backing_up = 2;
        automata.dfa.numsnpairs = 9;
        automata.dfa.numuniq = 5;
        automata.dfa.numdup = 3;
        automata.dfa.hshcol = 1;
        automata.dfa.hshsave = 2;
        automata.dfa.dfaeql = 3;
        specification.rules.num_rules = 3;
        specification.rules.num_eof_rules = 1;
        specification.rules.bol_needed = 1;
        specification.scs.lastsc = 2;
        specification.ccls.lastccl = 2;
        // Class 2 is the last one, so its start plus its length is the storage in use: 3 + 4 = 7,
        // the "7/500 words of storage" of the report.
        specification.ccls.cclmap[2] = 3;
        specification.ccls.ccllen[2] = 4;
        automata.tbl.numtemps = 1;
        automata.tbl.tblend = 30;
        automata.tbl.peakpairs = 40;
        automata.tbl.numprots = 2;
        output.nummt = 6;
        output.tmpuses = 4;

        testing::internal::CaptureStderr();
        // The closing duties write the statistics to standard error and hand back the run's
        // status, here the 0 passed in.
        int status = close_run(run, 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, c.want) << join(c.args);
    }
}

TEST(DriverReports, BackingUpSummaryEndsTheReport)
{
    struct Case {
        std::vector<std::string> args;
        int num_backing_up;
        const char* want;
    };
    // A count of 0 is tested first: "-b" alone with 0 says "No backing up.", and with 3 it gives
    // the sentence on compressed tables. The number itself appears just with full or fast tables.
    const Case cases[] = {
        {{"-b"}, 0, "No backing up.\n"},
        {{"-b", "-f"}, 3, "3 backing up (non-accepting) states.\n"},
        {{"-b", "-F"}, 1, "1 backing up (non-accepting) states.\n"},
        {{"-b"}, 3, "Compressed tables always back up.\n"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        CommandLine line(c.args);
        RunRecords run;
        Output& output = run.output;
        sorninit(run, line.argc(), line.argv());
        std::string path = dir + "/lex.backup";
        // Opened after sorninit, so that setting up the run cannot replace the pointer.
        output.backing_up_file = std::fopen(path.c_str(), "w");
        ASSERT_NE(output.backing_up_file, nullptr);
        // Stands for the entries written during construction; the check below shows that the
        // summary is appended after them and does not overwrite them.
        std::fputs("entries\n", output.backing_up_file);
        run.automata.dfa.num_backing_up = c.num_backing_up;
        // Closing the file also flushes it. Only then can read_file see the summary.
        EXPECT_EQ(close_run(run, 0), 0);
        EXPECT_EQ(output.backing_up_file, nullptr) << "closed by the closing duties";
        EXPECT_EQ(read_file(path), std::string("entries\n") + c.want) << join(c.args);
    }
}

// ---------------------------------------------------------------------------
// The program: exit statuses, --help, --version
// ---------------------------------------------------------------------------

std::string usage_for(const std::string& outfile)
{
    // The whole help text is compared literally, so a changed or added option line in the program
    // has to be repeated here. The output name in the -t line is the one part that varies.
    return "Usage: sorn [OPTIONS] [FILE]...\n"
           "Generates programs that perform pattern-matching on text.\n"
           "\n"
           "Table Compression:\n"
           "  -Ca, --align      trade off larger tables for better memory alignment\n"
           "  -Ce, --ecs        construct equivalence classes\n"
           "  -Cf               do not compress tables; use -f representation\n"
           "  -CF               do not compress tables; use -F representation\n"
           "  -Cm, --meta-ecs   construct meta-equivalence classes\n"
           "  -Cr, --read       use read() instead of stdio for scanner input\n"
           "  -Cs               with -Cf or -CF: states that loop on themselves loop faster\n"
           "  -f, --full        generate fast, large scanner. Same as -Cfr\n"
           "  -F, --fast        use alternate table representation. Same as -CFr\n"
           "  -Cem              default compression (same as --ecs --meta-ecs)\n"
           "\n"
           "Debugging:\n"
           "  -d, --debug             enable debug mode in scanner\n"
           "  -b, --backup            write backing-up information to lex.backup\n"
           "  -p, --perf-report       write performance report to stderr\n"
           "  -s, --nodefault         suppress default rule to ECHO unmatched text\n"
           "  -T, --trace             sorn should run in trace mode\n"
           "  -w, --nowarn            do not generate warnings\n"
           "  -v, --verbose           write summary of scanner statistics to stdout\n"
           "      --graph[=FILE]      draw the DFA as a Graphviz file (default: output name, .dot)\n"
           "      --graph-depth=N     draw only the states within N steps of a start condition\n"
           "      --graph-rule=N      draw only the states where rule N is being matched\n"
           "      --diagnostics=STYLE caret: show pattern errors with a caret; plain; auto (tty)\n"
           "\n"
           "Files:\n"
           "  -o, --outfile=FILE      specify output filename\n"
           "  -S, --skel=FILE         specify skeleton file\n"
           "  -t, --stdout            write scanner on stdout instead of " +
           outfile +
           "\n"
           "      --yyclass=NAME      name of C++ class\n"
           "      --header-file=FILE   create a C header file in addition to the scanner\n"
           "      --tables-file[=FILE] write tables to FILE\n"
           "\n"
           "Limits:\n"
           "      --max-dfa-states=N  fail when the DFA needs more than N states\n"
           "\n"
           "Scanner behavior:\n"
           "  -7, --7bit              generate 7-bit scanner\n"
           "  -8, --8bit              generate 8-bit scanner\n"
           "  -B, --batch             generate batch scanner (opposite of -I)\n"
           "  -i, --case-insensitive  ignore case in patterns\n"
           "  -l, --lex-compat        maximal compatibility with original lex\n"
           "  -X, --posix-compat      maximal compatibility with POSIX lex\n"
           "  -I, --interactive       generate interactive scanner (opposite of -B)\n"
           "      --utf8              read patterns as UTF-8: a character is a code point\n"
           "      --yylineno          track line count in yylineno\n"
           "\n"
           "Generated code:\n"
           "  -+,  --c++               generate C++ scanner class\n"
           "  -Dmacro[=defn]           #define macro defn  (default defn is '1')\n"
           "  -L,  --noline            suppress #line directives in scanner\n"
           "  -P,  --prefix=STRING     use STRING as prefix instead of \"yy\"\n"
           "  -R,  --reentrant         generate a reentrant C scanner\n"
           "       --bison-bridge      scanner for bison pure parser.\n"
           "       --bison-locations   include yylloc support.\n"
           "       --stdinit           initialize yyin/yyout to stdin/stdout\n"
           "       --noansi-definitions old-style function definitions\n"
           "       --noansi-prototypes  empty parameter list in prototypes\n"
           "       --nounistd          do not include <unistd.h>\n"
           "       --noFUNCTION        do not generate a particular FUNCTION\n"
           "\n"
           "Miscellaneous:\n"
           "  -c                      do-nothing POSIX option\n"
           "  -n                      do-nothing POSIX option\n"
           "  -?\n"
           "  -h, --help              produce this help message\n"
           "  -V, --version           report sorn version\n";
}

TEST(DriverProgram, HelpText)
{
    struct Case {
        std::vector<std::string> args;
        const char* outfile;
    };
    // The name shown follows the options read before the help option: -+ with prefix foo gives
    // lex.foo.cc, and -o replaces the built name altogether.
    const Case cases[] = {
        {{"--help"}, "lex.yy.c"},
        {{"-h"}, "lex.yy.c"},
        {{"-+", "-P", "foo", "--help"}, "lex.foo.cc"},
        {{"-o", "my.c", "-?"}, "my.c"},
        {{"--help", "--no-such-option"}, "lex.yy.c"},   // options after it are not read
    };
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args);
        EXPECT_EQ(r.status, 0) << join(c.args) << ": " << r.err;
        EXPECT_EQ(r.out, usage_for(c.outfile)) << join(c.args);
        EXPECT_EQ(r.err, "") << join(c.args);
        // Asking for help must end the run before an output file is created.
        EXPECT_FALSE(file_exists(r.dir + "/lex.yy.c"));
    }
}

TEST(DriverProgram, ExitStatusesAndMessages)
{
    const std::string try_help = "Try `sorn --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Errors in the option syntax begin with the path the program was run by and add the hint,
    // while the later errors begin with "sorn" and stand alone. The first decisive argument
    // settles the run: "-V" hides the bad "-Cx", and "--bogus" comes before "--help" can act.
    const Case cases[] = {
        {{"--version"}, 0, "sorn 2.5.37\n", ""},
        {{"-V", "-Cx"}, 0, "sorn 2.5.37\n", ""},
        {{"--bogus"}, 1, "", SORN_BINARY ": Unrecognized option `--bogus'\n" + try_help},
        {{"--bogus", "--help"}, 1, "", SORN_BINARY ": Unrecognized option `--bogus'\n" + try_help},
        {{"-o"}, 1, "", SORN_BINARY ": option `o' requires an argument\n" + try_help},
        {{"--7bit=x"}, 1, "", SORN_BINARY ": option `--7bit=x' doesn't allow an argument\n" + try_help},
        {{"-Cex"}, 1, "", "sorn: unknown -C option 'x'\n"},
        {{"no-such-file.l"}, 1, "", "sorn: can't open no-such-file.l\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args);
        EXPECT_EQ(r.status, c.status) << join(c.args);
        EXPECT_EQ(r.out, c.out) << join(c.args);
        EXPECT_EQ(r.err, c.err) << join(c.args);
    }
}

// ---------------------------------------------------------------------------
// Whole runs
// ---------------------------------------------------------------------------

TEST(DriverRun, FailedRunLeavesNoOutputFile)
{
    const std::string bad = "%%\n(a  ;\n";   // a syntax error after check_options
    // The specification is passed as the second argument and reaches the program through standard
    // input, as no file operand is given.
    RunResult r = run_sorn({}, bad);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(file_exists(r.dir + "/lex.yy.c"));

    r = run_sorn({"-o", "scan.c"}, bad);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(file_exists(r.dir + "/scan.c"));

    // Nothing is written before the specification has been read and its
    // automaton built: with -t standard output stays empty.
    r = run_sorn({"-t"}, bad);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    // The filter chain must not have been started either, as its complaint about missing input
    // would mention m4.
    EXPECT_EQ(r.err.find("m4"), std::string::npos) << r.err;

    // No file is ever created for a specification that fails: in the
    // parse, in the checks after it, or in the construction.
    const std::vector<std::string> every_file = {"-o", "scan.c", "--header-file=scan.h",
                                                 "--tables-file=scan.tables", "-b"};
    // One row for each place a run can fail: the parse, the check of REJECT against -F, and the
    // construction, where "abcdef" needs more than the two states allowed.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* spec;
    } failures[] = {
        {"syntax error", {}, bad.c_str()},
        {"REJECT with -F", {"-F"}, "%%\na REJECT;\n"},
        {"DFA-state bound", {"--max-dfa-states=2"}, "%%\nabcdef ;\n"},
    };
    for (const auto& f : failures) {
        // Names all four files that a run can leave behind, so that a failure is tested with every
        // one of them requested.
        std::vector<std::string> args = every_file;
        args.insert(args.end(), f.args.begin(), f.args.end());
        r = run_sorn(args, f.spec);
        EXPECT_EQ(r.status, 1) << f.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << f.what;
        for (const char* name : {"scan.c", "scan.h", "scan.tables", "lex.backup"})
            EXPECT_FALSE(file_exists(r.dir + "/" + name)) << f.what << ": " << name;
    }

    // The counterpart: the same lookup does find lex.yy.c after a good run, which shows that the
    // checks above look in the right directory.
    r = run_sorn({}, "%%\na  ;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(r.dir + "/lex.yy.c"));
}

TEST(DriverRun, OptionsMayFollowTheInputFile)
{
    // Made beforehand and passed to run_sorn as the directory to run in, so the relative names on
    // the command line refer to files there.
    const std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", "%%\na  ;\n");
    RunResult r = run_sorn({"scan.l", "-o", "scan.c"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_exists(dir + "/scan.c"));
    // The name given after the operand must replace the default one, not add a second file.
    EXPECT_FALSE(file_exists(dir + "/lex.yy.c"));

    // After "--" an argument that looks like an option is an input file.
    write_file(dir + "/-v.l", "%%\nb  ;\n");
    r = run_sorn({"-t", "--", "-v.l"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // yy_accept is part of a generated scanner, so finding it shows that "-v.l" was read as a
    // specification.
    EXPECT_NE(r.out.find("yy_accept"), std::string::npos);
    // Without "--" the argument is a group of short options: 'v' is accepted and '.' is the first
    // unknown one, which the message names.
    r = run_sorn({"-v.l", "-t"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unrecognized option `.'"), std::string::npos) << r.err;
}

TEST(DriverRun, FailingFilterFailsTheRun)
{
    struct Case {
        const char* m4;
        const char* err_part;
    };
    // An empty err_part is found in any text, so the /bin/false row checks the status alone; that
    // program fails without a message. The second row covers a filter that cannot be started.
    const Case cases[] = {
        {"/bin/false", ""},
        {"/no/such/m4", "exec of /no/such/m4 failed"},
    };
    for (const Case& c : cases) {
        // The last argument sets the environment of the run; the variable M4 selects the filter
        // program.
        RunResult r = run_sorn({}, "%%\na  ;\n", "", {std::string("M4=") + c.m4});
        EXPECT_EQ(r.status, 1) << c.m4;
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    }
}

// A shortened chain runs its stages as forked copies of the generator.  A
// stage that fails reports its error and fails the run; the closing duties
// (the statistics, the removal of the files) are the generator's alone.
TEST(DriverRun, FailingForkedStageLeavesTheClosingToTheGenerator)
{
    // The directory for the header does not exist, which makes the stage that writes it fail. -v
    // is given so that the closing duties leave a mark that can be counted.
    for (const char* preproc : {"--preproc=1", "--preproc=2"}) {
        RunResult r =
            run_sorn({preproc, "--header-file=no/such/dir/scan.h", "-v", "-o", "scan.c"}, "%%\na  ;\n");
        EXPECT_EQ(r.status, 1) << preproc << ": " << r.err;
        EXPECT_NE(r.err.find("could not create no/such/dir/scan.h"), std::string::npos) << r.err;
        std::size_t first = r.err.find("usage statistics");
        // Has to stop the test: npos + 1 wraps around to 0, and the next search would then start
        // from the beginning.
        ASSERT_NE(first, std::string::npos) << r.err;
        // A second summary would mean that a forked copy had run the closing duties as well.
        EXPECT_EQ(r.err.find("usage statistics", first + 1), std::string::npos) << preproc << ": " << r.err;
        EXPECT_FALSE(file_exists(r.dir + "/scan.c")) << preproc;
    }
}

TEST(DriverRun, UnmatchableRuleWarnings)
{
    struct Case {
        std::vector<std::string> args;
        std::string spec;
        std::string err_regex;   // whole standard error
    };
    // clang-format off
    const Case cases[] = {
        {{}, "%%\na  ;\nb  ;\n", ""},
        {{}, "%%\na  ;\na  ;\nb  ;\nb  ;\n",
         "<stdin>:3: warning, rule cannot be matched\n"
         "<stdin>:3: note: rule at line 2 \\(\"a\"\\) matches everything it does\n"
         "<stdin>:5: warning, rule cannot be matched\n"
         "<stdin>:5: note: rule at line 4 \\(\"b\"\\) matches everything it does\n"},
        {{"-w"}, "%%\na  ;\na  ;\n", ""},
        {{"-s"}, "%%\na  ;\n",
         "<stdin>:[0-9]+: warning, -s option given but default rule can be matched\n"},
        {{"-s"}, "%%\n.|\\n  ;\n", ""},
        {{"-s", "-w"}, "%%\na  ;\n", ""},
        {{"-s", "--reject"}, "%%\na  ;\n", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args, c.spec);
        EXPECT_EQ(r.status, 0) << join(c.args) << ": " << r.err;
        // regex_match must cover the entire text, so an empty pattern demands an empty standard
        // error.
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err_regex)))
            << join(c.args) << " on " << c.spec << "\nstderr: " << r.err;
    }
}

TEST(DriverRun, PerformanceNotes)
{
    const std::string lex_note =
        "-l AT&T lex compatibility option entails a large performance penalty\n"
        " and may be the actual source of other reported performance penalties\n";
    const std::string lineno_note =
        "%option yylineno entails a performance penalty ONLY on rules that can match newline "
        "characters\n";
    const std::string interactive_note = "-I (interactive) entails a minor performance penalty\n";
    const std::string yymore_note = "yymore() entails a minor performance penalty\n";
    const std::string reject_note = "REJECT entails a large performance penalty\n";
    const std::string vtc_note = "Variable trailing context rules entail a large performance penalty\n";
    struct Case {
        std::vector<std::string> args;
        std::string spec;
        std::string want;   // every note, in order
    };
    // A single -p leaves out the minor notes on interactive scanners and yymore(); a second one
    // adds them. With -l the REJECT note is expected and the yylineno note is not. --noreject
    // silences the REJECT note even though the action uses the word.
    const Case cases[] = {
        {{"-p"}, "%%\na  yymore();\n", ""},
        {{"-pp"}, "%%\na  yymore();\n", interactive_note + yymore_note},
        {{"-pp", "-B"}, "%%\na  ;\n", ""},
        {{"-p"}, "%option yylineno\n%%\na  ;\n", lineno_note},
        {{"-p", "-l"}, "%option yylineno\n%%\na  ;\n", lex_note + reject_note},
        {{"-p"}, "%%\na  REJECT;\n", reject_note},
        {{"-p", "--noreject"}, "%%\na  REJECT;\n", ""},
        {{"-p"}, "%%\na*/b*  ;\n", "Variable trailing context rule at line 2\n" + vtc_note},
    };
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args, c.spec);
        EXPECT_EQ(r.status, 0) << join(c.args) << ": " << r.err;
        // Located notes of other stages may come too; the driver's notes
        // are the lines that do not start with the input name.
        std::string notes;
        // Walks through the text line by line, keeping each newline so that the notes can be
        // compared as they are. For "<stdin>:2: x\n" the newline is at 12, the line is 13
        // characters long and is skipped, and pos moves on to 13. A last line without a newline is
        // taken up to the end.
        std::size_t pos = 0;
        while (pos < r.err.size()) {
            std::size_t nl = r.err.find('\n', pos);
            std::string l = r.err.substr(pos, nl == std::string::npos ? std::string::npos : nl + 1 - pos);
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            if (l.rfind("<stdin>:", 0) != 0)
                notes += l;
            pos = nl == std::string::npos ? r.err.size() : nl + 1;
        }
        EXPECT_EQ(notes, c.want) << join(c.args) << " on " << c.spec;
    }
}

TEST(DriverRun, StatisticsOptionsLine)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
        bool full_table_lines;
    };
    // Long-only options are put directly after the first dash, before the letters, which gives
    // "---reentrantvB8". That row has 8 rather than 7 because -Cfe keeps the equivalence classes
    // and with them csize 256.
    const Case cases[] = {
        {{"-v"}, "  scanner options: -vI8 -Cem\n", false},
        {{"-v", "-f"}, "  scanner options: -vB7 -Cfr\n", true},
        {{"--verbose", "-Cfe", "-R"}, "  scanner options: ---reentrantvB8 -Cfe\n", true},
        {{"-v", "--utf8", "-R"}, "  scanner options: ---reentrant--utf8vI8 -Cem\n", false},
    };
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args, "%%\na  ;\n");
        EXPECT_EQ(r.status, 0) << join(c.args) << ": " << r.err;
        // Position 0 means that nothing, not even a warning, comes before the statistics.
        EXPECT_EQ(r.err.rfind("sorn version 2.5.37 usage statistics:\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        // The pattern needs a number directly before "table entries" and a newline directly after,
        // so the lines on empty and on total table entries, present for compressed tables too, do
        // not match.
        EXPECT_EQ(std::regex_search(r.err, std::regex("\n  [0-9]+ table entries\n")), c.full_table_lines)
            << r.err;
        // The base-def line belongs to compressed tables, so it must be missing exactly when the
        // full-table line is there.
        EXPECT_EQ(r.err.find("base-def entries") == std::string::npos, c.full_table_lines) << r.err;
    }
}

TEST(DriverRun, BackingUpReportFile)
{
    // A single one-character pattern with full tables has no state that needs backing up, so the
    // report consists of the summary alone.
    RunResult r = run_sorn({"-b", "-f"}, "%%\na  ;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string report = read_file(r.dir + "/lex.backup");
    EXPECT_EQ(report, "No backing up.\n");

    r = run_sorn({"-b"}, "%%\na  ;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(r.dir + "/lex.backup"), "Compressed tables always back up.\n");

    // After "ab" without a following "c" the scanner has to go back to the "a" that the default
    // rule matches, so at least one state backs up.
    r = run_sorn({"-b", "-F"}, "%%\nabc  ;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    report = read_file(r.dir + "/lex.backup");
    // The newline at the start of the pattern requires entries before the summary, the first digit
    // excludes a count of 0, and the end anchor makes the summary the last line.
    EXPECT_TRUE(
        std::regex_search(report, std::regex("\n[1-9][0-9]* backing up \\(non-accepting\\) states\\.\n$")))
        << report;
}

TEST(DriverRun, NameEndingInPlusWritesCxx)
{
    std::string dir = make_temp_dir();
    std::string link = dir + "/sorn+";
    // The program chooses its language by the name it is run under; a symbolic link gives the
    // built binary a name ending in '+' without copying it.
    ASSERT_EQ(symlink(SORN_BINARY, link.c_str()), 0);
    // run_command takes the program to run as its first argument, which lets the link stand there.
    // -t brings the scanner to standard output, where the include line can be looked up.
    RunResult r = run_command({link, "-t"}, "%%\na  ;\n", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#include <SornLexer.h>"), std::string::npos);
}

}   // namespace
