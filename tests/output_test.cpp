// Output primitives, buffers and the skeleton reader, called directly with
// standard output captured in a temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sorndef.h"
#include "gen.h"
#include "run.h"
#include "test_support.h"

namespace {

// Runs fn with file descriptor `fd` (1 or 2) redirected to a temporary
// file and returns what was written there.
std::string capture_fd(int fd, const std::function<void()>& fn)
{
    // Text still buffered from before the call must go out now; otherwise a later flush would
    // write it into the captured file.
    std::fflush(stdout);
    std::fflush(stderr);
    std::string path = make_temp_dir() + "/captured";
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The duplicate keeps the original target of fd alive. After dup2, fd itself refers to the
    // file, so the extra descriptor can be closed at once.
    int saved = dup(fd);
    dup2(file, fd);
    close(file);
    try {
        fn();
    } catch (...) {
        // An exception such as sorn_exit may pass through here. What fn wrote is flushed while fd
        // still points to the file, and fd is restored before the rethrow, so the handler and
        // later tests write to the usual place.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved, fd);
        close(saved);
        throw;
    }
    // The flush must come before the restore: text left in the stdio buffers would otherwise reach
    // the original target and be absent from the returned string.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved, fd);
    close(saved);
    return read_file(path);
}

std::string capture_stdout(const std::function<void()>& fn) { return capture_fd(1, fn); }

// Records of its own for each test.
class OutputTest : public ::testing::Test {
protected:
    // Some tests also call this in mid-test to get an empty action buffer again.
    void SetUp() override
    {
        settings.gentables = 1;
        settings.gen_line_dirs = 1;
        // diagnostics is not a member of the fixture, so a position set by one test would last
        // into the next unless it is set again here.
        diagnostics.position.file = "rules.l";
        diagnostics.position.line = 1;
        settings.program_name = "sorn";
        specification.action_size = 2048;
        allocate_array(specification.action_array, specification.action_size);
        // All regions start at offset 0 of the one array, and the NUL below makes each of them
        // read as an empty string.
        specification.action_index = specification.action_offset = specification.prolog_offset =
            specification.defs1_offset = 0;
        specification.action_array[0] = '\0';
    }

    // The emitter is built from settings and output, so both must be declared before it. Tests
    // change settings after construction and expect the emitter to follow.
    Settings settings;
    Specification specification;
    Automata automata;
    Output output;
    Emitter em{settings, output};
};

// Emits 1 to n as one array body. dataend closes the array, also when n is 0 and no value was
// written.
std::string values(Emitter& em, int n)
{
    return capture_stdout([&] {
        for (int i = 1; i <= n; ++i)
            em.mkdata(i);
        em.dataend();
    });
}

TEST_F(OutputTest, ArrayBodyLayout)
{
    // Ten values go on a line, and a comma is written only when another value follows: 10 values
    // end their line without one, while 25 give two full lines and a line of five.
    struct Case {
        int count;
        const char* expected;
    } cases[] = {
        {0, "    } ;\n"},
        {3, "        1,    2,    3\n    } ;\n"},
        {10, "        1,    2,    3,    4,    5,    6,    7,    8,    9,   10\n    } ;\n"},
        {25,
         "        1,    2,    3,    4,    5,    6,    7,    8,    9,   10,\n"
         "       11,   12,   13,   14,   15,   16,   17,   18,   19,   20,\n"
         "       21,   22,   23,   24,   25\n"
         "    } ;\n"},
    };
    // The cases share one emitter, so each relies on the dataend of the previous one having put
    // the line position back to the start.
    for (const Case& c : cases)
        EXPECT_EQ(values(em, c.count), c.expected) << c.count << " values";
}

TEST_F(OutputTest, BlankLineAfterEveryTenBodyLines)
{
    // 201 values make twenty full lines and one value more, so the blank line is seen after 100
    // and after 200, each time with a value still to come.
    std::string text = values(em, 201);
    EXPECT_NE(text.find("  100,\n\n      101,"), std::string::npos) << text;
    EXPECT_NE(text.find("  200,\n\n      201\n    } ;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
    // dataend leaves both counters at zero, ready for the next array.
    EXPECT_EQ(em.datapos, 0);
    EXPECT_EQ(em.dataline, 0);
}

TEST_F(OutputTest, GentablesOffWritesNothingButResets)
{
    settings.gentables = 0;
    // Nonzero starting positions make the reset visible: dataend must clear them even though
    // nothing is printed.
    em.datapos = 7;
    em.dataline = 3;
    std::string text = capture_stdout([&] {
        em.mkdata(1);
        em.mk2data(2);
        em.dataflush();
        em.transition_struct_out(1, 2);
        em.dataend();
    });
    EXPECT_EQ(text, "");
    EXPECT_EQ(em.datapos, 0);
    EXPECT_EQ(em.dataline, 0);
}

TEST_F(OutputTest, TransitionStructsFiveToALineBlankAfterTen)
{
    std::string text = capture_stdout([&] {
        // Five structs to a line make ten lines at 50, so the 51st shows the blank line that
        // follows them.
        for (int i = 1; i <= 51; ++i)
            em.transition_struct_out(i, -i);
    });
    // One struct takes 14 characters, so the first line is 5 * 14 plus the newline, 71 in all.
    EXPECT_EQ(text.substr(0, 71), " {   1,  -1 }, {   2,  -2 }, {   3,  -3 }, {   4,  -4 }, {   5,  -5 },\n");
    EXPECT_NE(text.find("{  50, -50 },\n\n {  51, -51 },"), std::string::npos) << text;
}

TEST_F(OutputTest, LineDirectives)
{
    struct Case {
        const char* infile;
        int line;
        int do_infile;
        const char* expected;
    } cases[] = {
        {"rules.l", 12, 1, "#line 12 \"rules.l\"\n"},
        {"dir\\sub\\r.l", 3, 1, "#line 3 \"dir\\\\sub\\\\r.l\"\n"},
        {"<stdin>", 7, 1, "#line 7 \"<stdin>\"\n"},
        {"", 7, 1, "#line 7 \"<stdin>\"\n"},
        {"rules.l", 12, 0, "#line 0 \"M4_YY_OUTFILE_NAME\"\n"},
    };
    for (const Case& c : cases) {
        diagnostics.position.file = c.infile;
        diagnostics.position.line = c.line;
        EXPECT_EQ(capture_stdout([&] { em.line_directive(c.do_infile); }), c.expected);
    }

    // The input-file directive of the reader goes into the action buffer.
    diagnostics.position.file = "rules.l";
    diagnostics.position.line = 4;
    line_directive_out(settings, specification);
    EXPECT_STREQ(&specification.action_array[0], "#line 4 \"rules.l\"\n");

    // With line directives off, neither function may add anything; the buffer still holds just the
    // directive written above.
    settings.gen_line_dirs = 0;
    EXPECT_EQ(capture_stdout([&] { em.line_directive(1); }), "");
    line_directive_out(settings, specification);
    EXPECT_STREQ(&specification.action_array[0], "#line 4 \"rules.l\"\n");
}

TEST_F(OutputTest, SmallPrimitives)
{
    EXPECT_EQ(capture_stdout([&] { em.out_m4_define("M4_YY_NAME", nullptr); }),
              "m4_define( [[M4_YY_NAME]], [[]])m4_dnl\n");
    EXPECT_EQ(capture_stdout([&] { em.out_m4_define("M4_YY_PREFIX", "yy"); }),
              "m4_define( [[M4_YY_PREFIX]], [[yy]])m4_dnl\n");
    EXPECT_EQ(capture_stdout([&] {
                  // Each level is one tab: three for x, two after indent_down. A negative level
                  // prints no tab at all.
                  em.indent_level = 3;
                  em.indent_puts("x;");
                  em.indent_down();
                  em.indent_put2s("f(%s);", "a");
                  em.indent_level = -1;
                  em.indent_puts("y;");
              }),
              "\t\t\tx;\n\t\tf(a);\ny;\n");
}

TEST(HeadDefinitions, CAndM4DefinitionLines)
{
    std::string text;
    add_c_define(text, "YY_INT_ALIGNED", "short int");
    add_c_define(text, "YY_MAIN", "1");
    EXPECT_EQ(text, "#define  YY_INT_ALIGNED short int\n#define  YY_MAIN 1\n");

    std::vector<std::string> defs;
    add_m4_define(defs, "M4_A", nullptr);
    add_m4_undefine(defs, "M4_A");
    add_m4_define(defs, "M4_B", "1");
    EXPECT_EQ(defs, (std::vector<std::string>{"m4_define( [[M4_A]], [[]])m4_dnl\n",
                                              "m4_undefine( [[M4_A]])m4_dnl\n",
                                              "m4_define( [[M4_B]], [[1]])m4_dnl\n"}));
}

TEST_F(OutputTest, ActionBufferRegions)
{
    // The three regions lie one after another in the same array. Each mark ends the current region
    // and starts the next, so every offset reads as a C string of its own.
    add_action(specification, "defs");
    mark_defs1(specification);
    add_action(specification, "prolog");
    mark_prolog(specification);
    add_action(specification, "act1");
    add_action(specification, "act2");
    EXPECT_STREQ(&specification.action_array[static_cast<size_t>(specification.defs1_offset)], "defs");
    EXPECT_STREQ(&specification.action_array[static_cast<size_t>(specification.prolog_offset)], "prolog");
    EXPECT_STREQ(&specification.action_array[static_cast<size_t>(specification.action_offset)], "act1act2");

    // Empty regions stay empty strings.
    SetUp();
    mark_defs1(specification);
    mark_prolog(specification);
    add_action(specification, "a");
    EXPECT_STREQ(&specification.action_array[static_cast<size_t>(specification.prolog_offset)], "");
    EXPECT_STREQ(&specification.action_array[static_cast<size_t>(specification.action_offset)], "a");
}

TEST_F(OutputTest, ActionBufferGrowsBeforeTheLastTenBytes)
{
    // The growth limit is size minus ten: 2038 characters reach it in a buffer of 2048 and double
    // the size to 4096, while the 2037 characters below still fit.
    std::string text(2048 - 10, 'a');
    add_action(specification, text.c_str());
    EXPECT_EQ(specification.action_size, 4096);
    EXPECT_EQ(specification.action_index, 2038);
    EXPECT_EQ(std::string(&specification.action_array[0]), text);

    SetUp();
    add_action(specification, std::string(2048 - 11, 'a').c_str());
    EXPECT_EQ(specification.action_size, 2048);
}

TEST_F(OutputTest, ActionDefineNameLimit)
{
    // 1024 characters is the longest name accepted. One more gives the message on standard error
    // and leaves the buffer as it was.
    std::string ok(1024, 'n');
    std::string too_long(1025, 'n');
    std::string err = capture_fd(2, [&] {
        action_define(specification, ok.c_str(), 3);
        action_define(specification, too_long.c_str(), 4);
    });
    EXPECT_EQ(std::string(&specification.action_array[0]), "#define " + ok + " 3\n");
    EXPECT_EQ(err, "rules.l:1: name \"" + too_long + "\" ridiculously long\n");
}

// The skeleton reader over an external skeleton file.
class SkeletonTest : public OutputTest {
protected:
    // Tests also call this between two runs, to close the skeleton and clear the options. The null
    // pointer set here keeps the call made by the framework at the end from closing the file
    // twice.
    void TearDown() override
    {
        if (output.skelfile)
            std::fclose(output.skelfile);
        output.skelfile = nullptr;
        settings.ddebug = settings.reentrant = settings.C_plus_plus = settings.bison_bridge_lval =
            settings.tablesext = 0;
        settings.tablesname = nullptr;
    }
    // Opens `text` as the skeleton and returns the output of `sections`
    // calls of skelout.
    std::string run(const std::string& text, int sections = 1)
    {
        // The file stays open after the calls, since each skelout goes on from where the previous
        // one stopped; TearDown closes it.
        std::string path = make_temp_dir() + "/skel";
        write_file(path, text);
        output.skelfile = std::fopen(path.c_str(), "r");
        return capture_stdout([&] {
            for (int i = 0; i < sections; ++i)
                gen.skelout();
        });
    }

    // The skeleton reader of a generator, which writes the tables-file
    // shape at %define-yytables.
    Generator gen{settings, specification, automata, output};
};

// The first two lines end in CR LF, and the output must have plain newlines. The %% line ends the
// first section, so "second" appears only on a second call of skelout.
const char* const kSkeleton =
    "%# a comment line\r\n"
    "head\r\n"
    "%if-c-only Standard (non-C++) definition\n"
    "c-text\n"
    "%if-reentrant\n"
    "c-reentrant\n"
    "%endif\n"
    "%endif\n"
    "%if-c++-only\n"
    "cxx-text\n"
    "%not-for-header\n"
    "cxx-impl\n"
    "%ok-for-header\n"
    "%endif\n"
    "%define-yytables\n"
    "%tables-yydmap\n"
    "%%  [1.0] stop here\n"
    "second\n";

TEST_F(SkeletonTest, DirectivesSelectTheLanguageAndReentrancy)
{
    // clang-format off
    struct Case {
        // The header markers become m4 text even inside a block that is left out: the C cases get
        // the m4_ifdef pair with nothing between, and only the C++ case has cxx-impl in it.
        int cplusplus, reent;
        const char* expected;
    } cases[] = {
        {0, 0,
         "head\nc-text\nm4_ifdef( [[M4_YY_IN_HEADER]],,[[\n]])\n#define YYTABLES_NAME \"yytables\"\n"},
        {0, 1,
         "head\nc-text\nc-reentrant\nm4_ifdef( [[M4_YY_IN_HEADER]],,[[\n]])\n"
         "#define YYTABLES_NAME \"yytables\"\n"},
        {1, 0,
         "head\ncxx-text\nm4_ifdef( [[M4_YY_IN_HEADER]],,[[\ncxx-impl\n]])\n"
         "#define YYTABLES_NAME \"yytables\"\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        settings.C_plus_plus = c.cplusplus;
        settings.reentrant = c.reent;
        EXPECT_EQ(run(kSkeleton), c.expected) << "c++ " << c.cplusplus << " reentrant " << c.reent;
        TearDown();
    }
}

TEST_F(SkeletonTest, SectionsContinueAfterTheStopPoint)
{
    EXPECT_EQ(run(kSkeleton, 2).substr(0, 5), "head\n");
    TearDown();
    std::string both = run(kSkeleton, 2);
    EXPECT_EQ(both.substr(both.size() - 7), "second\n");
}

TEST_F(SkeletonTest, LanguageDirectivesIgnoreTheEnclosingCondition)
{
    settings.C_plus_plus = 1;
    // The inner condition alone decides about "kept", although %if-reentrant around it is false.
    // The first %endif brings that false state back, which drops the next line, and the second
    // restores normal output.
    EXPECT_EQ(run("%if-reentrant\n%if-c++-only\nkept\n%endif\ndropped\n%endif\nafter\n"), "kept\nafter\n");
}

TEST_F(SkeletonTest, TablesDirectives)
{
    // Without tablesext the map entry is held back and the name falls back to "yytables"; the
    // second half of the test turns both around.
    gen.yydmap = "{YYTD_ID_EC, (void**)&yy_ec, sizeof(YY_CHAR)},";
    std::string skel = "%if-tables-serialization\nser\n%endif\n%tables-yydmap\n%define-yytables\n";
    EXPECT_EQ(run(skel), "#define YYTABLES_NAME \"yytables\"\n");
    TearDown();
    settings.tablesext = 1;
    settings.tablesname = "footables";
    // With a tables file, the loader's dimensions and constants follow the
    // set's name.
    EXPECT_EQ(run(skel).substr(0, 85),
              "ser\n{YYTD_ID_EC, (void**)&yy_ec, sizeof(YY_CHAR)},\n#define YYTABLES_NAME \"footables\"\n");
    EXPECT_NE(run(skel).find("static yyconst struct yytbl_shape yytbl_shape = {"), std::string::npos);
}

TEST_F(SkeletonTest, DebugModeEchoesControlLines)
{
    // A %# line stays silent even in debug mode. Where a control line ends in a backslash, the
    // echo repeats it after the comment, so that a macro running across the line is still
    // continued.
    settings.ddebug = 1;
    EXPECT_EQ(run("%# silent\n%push\nx \\\n%pop \\\n%if-c-only\n%endif\n%% [2.0] stop \\\n"),
              "/* %push */\n/*(state = (true) */\n"
              "x \\\n"
              "/* %pop \\ */\\\n/*(state = (true) */\\\n"
              "/* %if-c-only */\n/* %endif */\n"
              "/* %% [2.0] stop \\ */\\\n");
}

TEST_F(SkeletonTest, OverlongLinesArriveInPieces)
{
    // A piece holds at most 2047 characters, and each is written with its own newline: 3000 comes
    // out as 2047 and 953.
    std::string line(3000, 'a');
    EXPECT_EQ(run(line + "\n"), std::string(2047, 'a') + "\n" + std::string(953, 'a') + "\n");
}

TEST_F(SkeletonTest, Errors)
{
    struct Case {
        const char* skel;
        const char* message;
    } cases[] = {
        {"%bogus directive\n", "sorn: fatal internal error, bad line in skeleton file\n"},
        {"%endif\n%endif\n", "popped too many times in skeleton.\n"},
    };
    for (const Case& c : cases) {
        std::string err;
        int status = -1;
        // The exception leaves the inner capture of standard output first, which restores it, and
        // is caught inside this callback so that the captured messages are still returned. A
        // status of -1 would mean that nothing was thrown.
        err = capture_fd(2, [&] {
            try {
                run(c.skel);
            } catch (const sorn_exit& e) {
                status = e.status;
            }
        });
        EXPECT_EQ(status, EXIT_STATUS_FAILURE) << c.skel;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        TearDown();
    }
}

TEST(StringHelpers, EscapesAndConversions)
{
    // clang-format off
    struct Case {
        // An octal value is cut to eight bits: \777 is 511 and gives 255. \x takes one or two
        // digits here and gives 0 without any, while the capitals \X and \N stand for themselves.
        const char* text;
        int value;
    } cases[] = {
        {"\\n", '\n'}, {"\\t", '\t'}, {"\\a", 7}, {"\\v", 11}, {"\\101", 'A'}, {"\\0", 0},
        {"\\777", 255}, {"\\x41", 'A'}, {"\\x4", 4}, {"\\x", 0}, {"\\X", 'X'}, {"\\N", 'N'},
        {"\\\\", '\\'}, {"\\.", '.'},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(myesc(reinterpret_cast<const unsigned char*>(c.text)), c.value) << c.text;

    // Conversion stops at the first character that is no digit, and text without a leading digit
    // gives 0.
    EXPECT_EQ(myctoi("42abc"), 42);
    EXPECT_EQ(myctoi("x"), 0);
    EXPECT_EQ(htoi(reinterpret_cast<const unsigned char*>("ff")), 255);
    EXPECT_EQ(otoi(reinterpret_cast<const unsigned char*>("17")), 15);
    // An empty string passes both checks, as it has no character that could fail; a byte above 127
    // fails all_lower.
    EXPECT_TRUE(all_lower("yymore") && all_upper("REJECT") && all_lower("") && all_upper(""));
    EXPECT_FALSE(all_lower("yyMore") || all_upper("REJECt") || all_lower("a\xe9"));
}

}  // namespace
