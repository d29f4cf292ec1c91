// errors_test.cpp: what a user sees for a bad specification.
//
// Each row is a specification (written to scan.l), the options, a line the
// diagnostics must contain (file, line and text) and the exit status.  A run
// that fails must leave no scanner, header or tables file behind; a warning
// must not stop the scanner from being written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "test_support.h"

namespace {

struct Case {
    const char* name;
    std::string spec;
    std::vector<std::string> args;
    std::string expected;   // a line of standard error (without "\n")
    int status;
};

const std::vector<Case>& cases()
{
    // clang-format off
    static const std::vector<Case> all = {
        // Definitions section.
        {"UnknownDirective", "%frobnicate\n%%\na\n", {}, "scan.l:1: unrecognized '%' directive", 1},
        {"IncompleteDefinition", "DIGIT\n%%\na\n", {}, "scan.l:1: incomplete name definition", 1},
        {"NameDefinedTwice", "D [0-9]\nD [a-z]\n%%\n{D}\n", {}, "scan.l:2: name defined twice", 1},
        {"UnknownOption", "%option frobnicate\n%%\na\n", {}, "scan.l:1: unrecognized %option: frobnicate", 1},
        {"StartConditionTwice", "%s A\n%x A\n%%\na\n", {}, "scan.l:2: start condition A declared twice", 0},
        {"UnmatchedTopBrace", "%top{\nint x;\n", {}, "scan.l:1: Unmatched '{'", 1},
        {"PrematureEof", "%{\nint x;\n%}\n", {}, "scan.l:4: premature EOF", 1},
        // Patterns.
        {"UnclosedClass", "%%\n[abc\n", {}, "scan.l:2: bad character class", 1},
        {"MissingQuote", "%%\n\"abc\n", {}, "scan.l:2: missing quote", 1},
        {"UndefinedName", "%%\n{NOPE}x\n", {}, "scan.l:2: undefined definition {NOPE}", 1},
        {"BadIteration", "%%\na{3,1}\n", {}, "scan.l:2: bad iteration values", 1},
        {"ZeroIteration", "%%\na{0}\n", {}, "scan.l:2: iteration value must be positive", 1},
        {"NegativeRange", "%%\n[z-a]\n", {}, "scan.l:2: negative range in character class", 1},
        {"UnknownNamedClass", "%%\n[[:vowel:]]\n", {}, "scan.l:2: bad character class expression: [:vowel:]", 1},
        {"TrailingContextTwice", "%%\na/b$\n", {}, "scan.l:2: trailing context used twice", 1},
        {"SecondSlash", "%%\na/b/c\n", {}, "scan.l:2: trailing context used twice", 1},
        {"UndeclaredCondition", "%%\n<NOPE>a\n", {}, "scan.l:2: undeclared start condition NOPE", 0},
        {"EofInAction", "%%\na { return 1;\n", {}, "scan.l:3: EOF encountered inside an action", 1},
        {"UnrecognizedRule", "%%\n)\n", {}, "scan.l:2: unrecognized rule", 1},
        {"SeveralErrorsAllReported", "%%\na{3,1}\nb\n[z-a]\n", {}, "scan.l:4: negative range in character class", 1},
        {"TwoEofRules", "%%\n<INITIAL><<EOF>> return 1;\n<INITIAL><<EOF>> return 2;\n", {},
         "scan.l:3: multiple <<EOF>> rules for start condition INITIAL", 0},
        {"EofRuleForEveryCondition", "%%\n<<EOF>> return 1;\n<<EOF>> return 2;\n", {},
         "scan.l:3: warning, all start conditions already have <<EOF>> rules", 0},
        // UTF-8 mode.
        {"MalformedUtf8InPattern", "%option utf8\n%%\nab\xC3 x\n", {},
         "scan.l:3: malformed UTF-8 in a pattern: byte \\xC3", 1},
        {"SurrogateInPattern", "%option utf8\n%%\n\xED\xA0\x80\n", {},
         "scan.l:3: malformed UTF-8 in a pattern: byte \\xED", 1},
        {"MalformedUtf8InDefinition", "L \xE2\x82\n%%\n{L}\n", {"--utf8"},
         "scan.l:3: malformed UTF-8 in a pattern: byte \\xE2", 1},
        {"CodePointBeyondUnicode", "%%\n\\u{110000}\n", {"--utf8"},
         "scan.l:2: \\u{110000} is not a Unicode scalar value", 1},
        {"SurrogateEscape", "%%\n[\\uDC00]\n", {"--utf8"}, "scan.l:2: \\uDC00 is not a Unicode scalar value", 1},
        {"ShortBigUEscape", "%%\n\\U0041\n", {"--utf8"}, "scan.l:2: \\U0041: \\U takes eight hexadecimal digits", 1},
        {"BareUEscape", "%%\n\\uz\n", {"--utf8"}, "scan.l:2: incomplete escape \\u in UTF-8 mode", 1},
        {"PropertyInString", "%%\n\"a\\p{L}\"\n", {"--utf8"},
         "scan.l:2: a property class cannot stand in a string: \\p{L}", 1},
        {"UnknownProperty", "%%\n[\\p{Klingon}]\n", {"--utf8"}, "scan.l:2: unknown Unicode property \\p{Klingon}", 1},
        {"PropertyNameNotForIcu", "%%\n\\p{[:L:]|x}\n", {"--utf8"}, "scan.l:2: unknown Unicode property \\p{[:L:]|x}", 1},
        {"RangeMixesByteAndCharacter", "%%\n[\xC3\xA9-\\xFF]\n", {"--utf8"},
         "scan.l:2: a range cannot join a character above 127 and a byte escape in UTF-8 mode", 1},
        {"NegativeCodePointRange", "%%\n[\xCF\x89-\xCE\xB1]\n", {"--utf8"},
         "scan.l:2: negative range in character class", 1},
        {"Utf8With7Bit", "%%\na\n", {"--utf8", "-7"}, "sorn: --utf8 needs an 8-bit scanner: it cannot be used with -7", 1},
        {"Utf8OptionWith7Bit", "%option utf8 7bit\n%%\na\n", {},
         "sorn: --utf8 needs an 8-bit scanner: it cannot be used with -7", 1},
        // Warnings: the scanner is still written.
        {"RuleCannotBeMatched", "%%\na\na\n", {}, "scan.l:3: warning, rule cannot be matched", 0},
        {"DefaultRuleMatchable", "%%\na\n", {"-s"}, "scan.l:3: warning, -s option given but default rule can be matched", 0},
        {"ConditionTwiceInPrefix", "%s A\n%%\n<A,A>a\n", {}, "scan.l:3: warning, <A> specified twice", 0},
        {"AmbiguousCaseRange", "%%\n[A-z]\n", {"-i"},
         "scan.l:2: warning, the character range [A-z] is ambiguous in a case-insensitive scanner", 0},
        // Options and their combinations.
        {"RejectWithFullTables", "%%\na REJECT;\n", {"-f"}, "sorn: REJECT cannot be used with -f or -F", 1},
        {"YyclassInC", "%option yyclass=\"Foo\"\n%%\na\n", {}, "sorn: %option yyclass only meaningful for C++ scanners", 1},
        {"UnknownCompressionLetter", "%%\na\n", {"-Cq"}, "sorn: unknown -C option 'q'", 1},
        // Input that must end with a clear message, never a hang or a crash.
        {"SelfReferentialDefinition", "A {A}x\n%%\n{A}\n", {}, "scan.l:3: definition {A} refers to itself", 1},
        {"SelfReferenceInAlternative", "D |{D}\n%%\n{D}\n", {}, "scan.l:3: definition {D} refers to itself", 1},
        {"SelfReferenceUnbracketed", "%option lex-compat\nD {D}\n%%\n{D}\n", {},
         "scan.l:4: definition {D} refers to itself", 1},
        // Too long for the scanner's buffers after the output was opened:
        // the run ends at once and still removes its files.
        {"ReferenceTooLong", "%%\n{" + std::string(3000, 'a') + "}\n", {}, "scan.l:2: Input line too long", 1},
        {"ConditionNameTooLong", "%%\n<" + std::string(3000, 'a') + ">x\n", {}, "scan.l:2: Input line too long", 1},
        {"MutuallyReferentialDefinitions", "A {B}\nB x|{C}\nC ({A})\n%%\n{A}\n", {},
         "scan.l:5: definition {A} refers to itself", 1},
    };
    // clang-format on
    return all;
}

class Errors : public ::testing::TestWithParam<Case> {};

TEST_P(Errors, ReportsAndLeavesNoOutputBehind)
{
    const Case& c = GetParam();
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", c.spec);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--header-file=scan.h", "--tables-file=scan.tables", "scan.l"});
    if (c.name == std::string("RejectWithFullTables") || c.name == std::string("UnknownCompressionLetter"))
        args.erase(args.end() - 3, args.end() - 1);   // no tables file in these runs
    RunResult r = run_sorn(args, "", dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(("\n" + r.err).find("\n" + c.expected), std::string::npos)
        << "wanted a line starting: " << c.expected << "\ngot:\n"
        << r.err;
    if (c.status != 0) {
        EXPECT_FALSE(file_exists(dir + "/lex.yy.c"));
        EXPECT_FALSE(file_exists(dir + "/scan.h"));
        EXPECT_FALSE(file_exists(dir + "/scan.tables"));
    } else {
        EXPECT_TRUE(file_exists(dir + "/lex.yy.c"));
    }
}

// The caret form of each error located in a pattern: the two lines that
// follow the message, the source line with its line and column in the
// margin and the caret under the column.
const std::map<std::string, std::vector<std::string>>& caret_lines()
{
    static const std::map<std::string, std::vector<std::string>> all = {
        {"UnclosedClass", {" 2:1 | [abc", "     | ^"}},
        {"MissingQuote", {" 2:1 | \"abc", "     | ^"}},
        {"UndefinedName", {" 2:1 | {NOPE}x", "     | ^"}},
        {"BadIteration", {" 2:2 | a{3,1}", "     |  ^"}},
        {"ZeroIteration", {" 2:2 | a{0}", "     |  ^"}},
        {"NegativeRange", {" 2:2 | [z-a]", "     |  ^"}},
        {"UnknownNamedClass", {" 2:2 | [[:vowel:]]", "     |  ^"}},
        {"TrailingContextTwice", {" 2:4 | a/b$", "     |    ^"}},
        {"SecondSlash", {" 2:4 | a/b/c", "     |    ^"}},
        {"UndeclaredCondition", {" 2:2 | <NOPE>a", "     |  ^"}},
        {"UnrecognizedRule", {" 2:1 | )", "     | ^"}},
        {"SeveralErrorsAllReported", {" 4:2 | [z-a]", "     |  ^"}},
        {"SelfReferentialDefinition", {" 3:1 | {A}", "     | ^"}},
    };
    return all;
}

bool is_caret_line(const std::string& line)
{
    return line.size() > 3 && line[0] == ' ' && line.find(" | ") != std::string::npos;
}

// With --diagnostics=caret every message keeps its first line; an error in
// a pattern is followed by its source line and the caret.  Without the
// option (and without a terminal) nothing else is written.
TEST_P(Errors, CaretFormKeepsTheFirstLine)
{
    const Case& c = GetParam();
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", c.spec);
    std::vector<std::string> args = c.args;
    args.push_back("scan.l");
    RunResult plain = run_sorn(args, "", dir);
    args.insert(args.begin(), "--diagnostics=caret");
    RunResult caret = run_sorn(args, "", dir);
    EXPECT_EQ(caret.status, plain.status);

    std::string first_lines;
    const std::vector<std::string> lines = split_lines(caret.err);
    for (const std::string& line : lines)
        if (!is_caret_line(line))
            first_lines += line + "\n";
    EXPECT_EQ(first_lines, plain.err);
    for (const std::string& line : split_lines(plain.err))
        EXPECT_FALSE(is_caret_line(line)) << line;

    auto it = caret_lines().find(c.name);
    if (it == caret_lines().end())
        return;
    auto at = std::find(lines.begin(), lines.end(), c.expected);
    ASSERT_TRUE(at != lines.end() && lines.end() - at >= 3) << caret.err;
    EXPECT_EQ(*(at + 1), it->second[0]) << caret.err;
    EXPECT_EQ(*(at + 2), it->second[1]) << caret.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Hostile input shapes: each ends with status 0 or 1 and a message, within
// the test's time, without a crash.
const char kGarbage[] =
    "\x7f"
    "ELF\x02\x01\x01\0\0\0\xff\xfe%%\n\x01\x02\0\x80";

TEST(Robustness, HostileInputsEndCleanly)
{
    struct Shape {
        const char* name;
        std::string spec;
    };
    const std::vector<Shape> shapes = {
        {"empty file", ""},
        {"no final newline", "%%\nabc  printf(\"x\");"},
        {"deep parentheses", "%%\n" + std::string(5000, '(') + "a" + std::string(5000, ')') + "\n"},
        {"huge repeat count", "%%\na{1000000000}\n"},
        {"very long line", "%%\n" + std::string(200000, 'a') + "\n"},
        {"binary garbage", std::string(kGarbage, sizeof kGarbage - 1)},
    };
    for (const Shape& s : shapes) {
        std::string dir = make_temp_dir();
        write_file(dir + "/scan.l", s.spec);
        RunResult r = run_command({"timeout", "60", SORN_BINARY, "scan.l"}, "", dir);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << s.name << ": status " << r.status << "\n"
                                                    << r.err.substr(0, 2000);
        if (r.status == 1) {
            EXPECT_TRUE(r.err.find("scan.l:") != std::string::npos ||
                        r.err.find("sorn: ") != std::string::npos)
                << s.name << ": " << r.err.substr(0, 2000);
            EXPECT_FALSE(file_exists(dir + "/lex.yy.c")) << s.name;
        }
    }
}

// A terminal on standard error turns the caret form on by itself;
// --diagnostics=plain turns it off again.
TEST(Carets, ShownOnATerminal)
{
    if (run_command({"sh", "-c", "command -v script"}).status != 0)
        GTEST_SKIP() << "script(1) is needed to give sorn a terminal";
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", "%%\nab{3,1}\n");
    const std::string sorn = SORN_BINARY;
    RunResult tty = run_command({"script", "-qec", sorn + " scan.l", "/dev/null"}, "", dir);
    EXPECT_NE(tty.out.find("scan.l:2: bad iteration values\r\n 2:3 | ab{3,1}\r\n     |   ^\r\n"),
              std::string::npos)
        << tty.out;
    RunResult plain =
        run_command({"script", "-qec", sorn + " --diagnostics=plain scan.l", "/dev/null"}, "", dir);
    EXPECT_NE(plain.out.find("scan.l:2: bad iteration values\r\n"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find(" | "), std::string::npos) << plain.out;
}

}  // namespace

namespace {

// An m4 stage that reads everything and then fails: the generator itself
// finished, yet the run fails and its files go.
TEST(FailedFilter, LeavesNoScannerOrHeader)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/bad-m4", "#!/bin/sh\ncat >/dev/null\nexit 3\n");
    ASSERT_EQ(run_command({"chmod", "+x", dir + "/bad-m4"}).status, 0);
    write_file(dir + "/scan.l", "%%\na\n");
    RunResult r = run_sorn({"--header-file=scan.h", "scan.l"}, "", dir, {"M4=" + dir + "/bad-m4"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(file_exists(dir + "/lex.yy.c"));
    EXPECT_FALSE(file_exists(dir + "/scan.h"));
}

}  // namespace
