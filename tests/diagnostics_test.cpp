// diagnostics_test.cpp: every message a user can provoke, with its exact text.
//
// Each row runs sorn in a fresh directory on scan.l (or on the operands it
// names) and gives the lines that standard error must hold, one after the
// other and each complete, and the exit status.  Every run also asks for a
// header and a tables file: after a failed run neither they nor the scanner
// may be left behind, after a run with warnings only all three are written.
//
// The rows complement errors_test.cpp: they cover the command line, the
// option checks, the files the run opens, the skeleton, the filter stages,
// the size limits of the input scanner and the warnings not found there.
// A row whose expectation the program does not meet yet carries the reason
// in `known_fault` and is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "test_support.h"

namespace {

const char kSorn[] = "{sorn}";   // in an expected line: argv[0] as run_sorn passes it
const char kAny[] = "{...}";     // in an expected line: any text

struct File {
    std::string name;   // relative to the run's directory; a trailing '/' makes a directory
    std::string text;
};

struct Diag {
    const char* name;
    std::string spec;                         // written to scan.l
    std::vector<std::string> args;            // options, placed after the header/tables options
    int status;
    std::vector<std::string> expected;        // consecutive lines of standard error
    std::string absent = "";                  // text standard error must not contain
    std::vector<File> files = {};             // made before the run
    std::vector<std::string> env = {};        // "NAME=value" for the run
    std::vector<std::string> operands = {"scan.l"};
    bool spec_on_stdin = false;               // the specification goes to standard input instead
    const char* known_fault = nullptr;        // why the program fails this row today
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Rules "a" enough times to pass the rule limit; the NFA stays small.
std::string many_rules(int n)
{
    std::string s = "%%\n";
    for (int i = 0; i < n; ++i)
        s += "a\n";
    return s;
}

const std::vector<Diag>& rows()
{
    // clang-format off
    static const std::vector<Diag> all = {
        // The command line.  The option scanner names the program by its full
        // argv[0]; the hint that follows uses the short program name.
        {"UnknownLongOption", "%%\na\n", {"--frob"}, 1,
         {"{sorn}: Unrecognized option `--frob'", "Try `sorn --help' for more information."}},
        {"UnknownShortOptionInGroup", "%%\na\n", {"-vj"}, 1,
         {"{sorn}: Unrecognized option `j'", "Try `sorn --help' for more information."}},
        {"AmbiguousLongPrefix", "%%\na\n", {"--no"}, 1,
         {"{sorn}: option `--no' is ambiguous", "Try `sorn --help' for more information."}},
        {"ShortOptionMissingArgument", "%%\na\n", {"-o"}, 1,
         {"{sorn}: option `o' requires an argument", "Try `sorn --help' for more information."},
         "", {}, {}, {}},
        {"LongOptionMissingArgument", "%%\na\n", {"--preproc"}, 1,
         {"{sorn}: option `--preproc' requires an argument", "Try `sorn --help' for more information."},
         "", {}, {}, {}},
        {"ArgumentToOptionWithout", "%%\na\n", {"--7bit=x"}, 1,
         {"{sorn}: option `--7bit=x' doesn't allow an argument", "Try `sorn --help' for more information."}},
        {"UnknownLetterAfterValidOnes", "%%\na\n", {"-Cez"}, 1, {"sorn: unknown -C option 'z'"}},
        {"MissingInputFile", "", {}, 1, {"sorn: can't open missing.l"}, "", {}, {}, {"missing.l"}},
        // The second file is opened after the output exists, which must go again.
        {"MissingSecondInputFile", "%%\na\n", {}, 1, {"sorn: can't open missing.l"}, "m4", {}, {},
         {"scan.l", "missing.l"}},
        // A directory opens but cannot be read.
        {"InputIsADirectory", "", {}, 1, {"sorn: can't read indir: Is a directory"}, "EOF", {{"indir/", ""}}, {},
         {"indir"}},
        {"SecondInputIsADirectory", "%%\na\n", {}, 1, {"sorn: can't read indir: Is a directory"}, "m4",
         {{"indir/", ""}}, {}, {"scan.l", "indir"}},
        // Formatted run-level messages are cut at 2046 characters.
        {"OverlongMessageIsCut", "", {}, 1, {"sorn: can't open " + repeat('x', 2035)}, "", {}, {},
         {repeat('x', 3000)}},
        {"StandardInputName", "%%\na{3,1}\n", {}, 1, {"<stdin>:2: bad iteration values"}, "", {}, {},
         {}, true},

        // Option checks, in the order they are made: lex compatibility, then
        // full tables, then C++.
        {"LexCompatBeforeFullTables", "%%\na\n", {"-l", "-+", "-f"}, 1, {"sorn: Can't use -+ with -l option"}},
        {"LexCompatWithFast", "%%\na\n", {"-l", "-F", "-R"}, 1, {"sorn: Can't use -f or -F with -l option"}},
        {"LexCompatWithBisonBridge", "%%\na\n", {"-l", "--bison-bridge"}, 1,
         {"sorn: Can't use --reentrant or --bison-bridge with -l option"}},
        {"FullTablesWithMetaEcs", "%%\na\n", {"-Cfm", "-I"}, 1,
         {"sorn: -Cf/-CF and -Cm don't make sense together"}},
        {"FullTablesInteractive", "%%\na\n", {"-f", "-I"}, 1, {"sorn: -Cf/-CF and -I are incompatible"}},
        {"FullAndFast", "%%\na\n", {"-CfF"}, 1, {"sorn: -Cf and -CF are mutually exclusive"}},
        {"CxxWithFast", "%%\na\n", {"-+", "-CF", "-R"}, 1, {"sorn: Can't use -+ with -CF option"}},
        {"CxxReentrant", "%%\na\n", {"-+", "-R", "--bison-bridge"}, 1,
         {"sorn: Options -+ and --reentrant are mutually exclusive."}},
        {"CxxBisonBridge", "%%\na\n", {"-+", "--bison-bridge"}, 1,
         {"sorn: bison bridge not supported for the C++ scanner."}},
        {"CxxArrayWarns", "%array\n%%\na\n", {"-+"}, 0, {"scan.l:2: warning, %array incompatible with -+ option"}},
        {"FullTablesYylinenoWithReject", "%option yylineno\n%%\nx*/y*\n", {"-f"}, 1,
         {"sorn: %option yylineno cannot be used with REJECT"}},
        {"FastWithVariableTrailingContext", "%%\nx*/y*\n", {"-F"}, 1,
         {"sorn: variable trailing context rules cannot be used with -f or -F"}},

        // Files the run opens.
        {"OutputCannotBeCreated", "%%\na\n", {"-o", "nodir/out.c"}, 1, {"sorn: could not create nodir/out.c: No such file or directory"}},
        {"TablesCannotBeCreated", "%%\na\n", {"--tables-file=nodir/t.tables"}, 1,
         {"sorn: could not create nodir/t.tables: No such file or directory"}},
        // A full disk: one message, from the stage that writes the file.
        {"OutputOnFullDisk", "%%\na\n", {"-o", "/dev/full"}, 1,
         {"sorn: error writing output file /dev/full: No space left on device"}, "m4"},
        {"HeaderOnFullDisk", "%%\na\n", {"--header-file=/dev/full"}, 1,
         {"sorn: error writing output file /dev/full: No space left on device"}, "m4"},
        {"TablesOnFullDisk", "%%\na\n", {"--tables-file=/dev/full"}, 1,
         {"sorn: error writing tables file /dev/full: No space left on device"}, "m4"},
        {"DfaStateBound", "%%\n(a|b)*a(a|b){10}\n", {"--max-dfa-states=100"}, 1,
         {"sorn: the DFA needs more than 100 states (--max-dfa-states)"}},
        {"DfaStateBoundNotANumber", "%%\na\n", {"--max-dfa-states=lots"}, 1,
         {"sorn: --max-dfa-states needs a positive number, not \"lots\""}},
        {"SkeletonMissing", "%%\na\n", {"-S", "nope.skl"}, 1, {"sorn: can't open skeleton file nope.skl"}},
        // The skeleton is opened at the end of the definitions: its error
        // ends the run before the rules are read.
        {"SkeletonMissingBeforeRuleErrors", "%%\n(a\n", {"-S", "nope.skl"}, 1,
         {"sorn: can't open skeleton file nope.skl"}, "scan.l:"},
        // A skeleton opened by a reading that then fails is let go quietly.
        {"SkeletonOpenRuleError", "%%\n(a\n", {"-S", "ok.skl"}, 1, {"scan.l:2: unrecognized rule"}, "skeleton",
         {{"ok.skl", "%%\n"}}},
        {"BackupFileBlocked", "%%\na\n", {"-b"}, 1, {"sorn: could not create backing-up info file lex.backup: Is a directory"},
         "", {{"lex.backup/", ""}}},
        {"SkeletonUnreadable", "%%\na\n", {"-S", "skel.d"}, 1, {"sorn: input error reading skeleton file skel.d"},
         "", {{"skel.d/", ""}}, {}, {"scan.l"}, false},

        // A user skeleton.
        {"BadSkeletonLine", "%%\na\n", {"-S", "bad.skl"}, 1, {"sorn: fatal internal error, bad line in skeleton file"},
         "", {{"bad.skl", "%frob\n"}}, {}, {"scan.l"}, false},
        {"SkeletonPopsTooOften", "%%\na\n", {"-S", "bad.skl"}, 1,
         {"sorn: fatal internal error at {...} popped too many times in skeleton."},
         "", {{"bad.skl", "%endif\n%endif\n"}}, {}, {"scan.l"}, false},

        // The filter stages fail in their own processes.
        {"M4CannotBeStarted", "%%\na\n", {}, 1, {"sorn: fatal internal error, exec of /nonexistent/m4 failed"},
         "", {}, {"M4=/nonexistent/m4"}, {"scan.l"}, false},
        {"HeaderCannotBeCreated", "%%\na\n", {"--header-file=nodir/scan.h"}, 1,
         {"sorn: could not create nodir/scan.h: No such file or directory"}, "m4", {}, {}, {"scan.l"}, false},

        // Definitions section.  Messages given with a line end of their own
        // are followed by an empty line.
        {"MalformedTop", "%top {x\n%%\na\n", {}, 1, {"scan.l:1: malformed '%top' directive"}},
        {"CodeEndWithoutStart", "%}\n%%\na\n", {}, 1, {"scan.l:1: bad character: %"}},
        {"LonePercent", "%\n\n%%\na\n", {}, 1, {"scan.l:1: unrecognized '%' directive"}},
        {"DefinitionNameTooLong", repeat('A', 2048) + " x\n%%\na\n", {}, 1,
         {"scan.l:1: Definition name too long", ""}},
        {"DeclarationNameTooLong", "%s " + repeat('A', 2048) + "\n%%\na\n", {}, 1,
         {"scan.l:1: Input line too long", ""}},
        {"DefinitionValueTooLong", "D " + repeat('x', 2048) + "\n%%\n{D}\n", {}, 1,
         {"scan.l:1: Definition value for {D} too long", ""}},
        {"OptionValueTooLong", "%option outfile=\"" + repeat('x', 2047) + "\"\n%%\na\n", {}, 1,
         {"scan.l:1: Option line too long", ""}},
        {"EmptyDeclaration", "%s\n%%\na\n", {}, 1, {"scan.l:2: bad start condition list"}},
        {"StrayNameInDefinitions", "/* c */ foo\n%%\na\n", {}, 1, {"scan.l:1: unknown error processing section 1"}},
        {"LineDirectiveRenamesInput", "#line 40 \"orig.y\"\n%%\na{3,1}\n", {}, 1, {"orig.y:41: bad iteration values"}},

        // Patterns and rules.
        {"BadCharacterInConditionList", "%s A\n%%\n<A+>a\n", {}, 1, {"scan.l:3: bad <start condition>: +"}},
        {"EmptyConditionList", "%%\n<>a\n", {}, 1, {"scan.l:2: bad start condition list"}},
        {"BadCharacterInRepeat", "%%\na{2x}\n", {}, 1, {"scan.l:2: bad character inside {}'s"}},
        {"UnclosedRepeat", "%%\na{2\n", {}, 1, {"scan.l:2: missing }"}},
        {"EofInsidePatternComment", "%%\n(?#comment\n", {}, 1, {"scan.l:3: EOF encountered inside pattern"}},
        {"BadFlagLetter", "%%\n(?q:a)\n", {}, 1, {"scan.l:2: bad character: q"}},
        // "{", 2047 letters and "}" are one character too many.
        {"ReferenceAtLengthLimit", "%%\n{" + repeat('a', 2047) + "}x\n", {}, 1, {"scan.l:2: Input line too long", ""}},
        {"NestingBeyondParserStack", "%%\n" + repeat('(', 12000) + "a" + repeat(')', 12000) + "\n", {}, 1,
         {"scan.l:2: nesting too deep for the parser"}},
        {"EightBitCharacterIn7BitScanner", "%%\n\\xc8\n", {"-7"}, 1,
         {"sorn: scanner requires -8 flag to use the character \\310"}},
        // Past 31999 NFA states the limit widens by itself, up to a million.
        {"TooManyNfaStates", "%%\nx{1100000}\n", {}, 1,
         {"sorn: input rules are too complicated (>= 1000000 NFA states)"}},
        {"NfaOutgrowsNarrowLimit", "%%\nx{40000}\n", {}, 0, {}},
        {"TooManyRules", many_rules(8200), {}, 1, {"sorn: too many rules (> 8191)!"}},

        // Warnings and notes: the run succeeds.
        {"TrailingContextMadeVariable", "%%\na |\nb/c ;\n", {}, 0,
         {"scan.l:3: warning, trailing context made variable due to preceding '|' action"}},
        {"NegatedLowerCaseless", "%%\nx[[:^lower:]]\n", {"-i"}, 0,
         {"scan.l:2: warning, [:^lower:] is ambiguous in case insensitive scanner"}},
        {"NegatedUpperCaseless", "%%\nx[[:^upper:]]\n", {"-i"}, 0,
         {"scan.l:2: warning, [:^upper:] ambiguous in case insensitive scanner"}},
        {"CaretPerformanceNote", "%%\n^a\n", {"-p", "-p"}, 0, {"scan.l:2: '^' operator results in sub-optimal performance"}},
        {"DangerousTrailingContext", "%%\na*/ab*\n", {}, 0,
         {"scan.l:2: warning, dangerous trailing context",
          "scan.l:2: note: the head \"a*\" can end while the trailing context \"ab*\" is "
          "already being matched, so the scanner cannot tell where the head ends"}},
        {"DangerousTrailingContextOfAnotherHead", "%%\nab+/d*\na+/bc*\n", {}, 0,
         {"scan.l:3: warning, dangerous trailing context",
          "scan.l:3: note: the head of the rule at line 2 (\"ab+/d*\") can end where this rule's trailing "
          "context \"bc*\" is still being matched"}},
        // A rule whose action is "|" is placed on its own line, not the next.
        {"UnmatchableContinuedRule", "%%\nab\nab |\nc\n", {}, 0,
         {"scan.l:3: warning, rule cannot be matched", "scan.l:3: note: rule at line 2 (\"ab\") matches everything it does"}},
        // Why a rule cannot be matched, on a note line of its own.
        {"ShadowedByOneRule", "%%\n[a-z]+\nif\n", {}, 0,
         {"scan.l:3: warning, rule cannot be matched",
          "scan.l:3: note: rule at line 2 (\"[a-z]+\") matches everything it does"}},
        {"ShadowedByTwoRules", "%%\na\nb\n[ab]\n", {}, 0,
         {"scan.l:4: warning, rule cannot be matched",
          "scan.l:4: note: rules at lines 2 (\"a\") and 3 (\"b\") together match everything it does"}},
        {"ShadowedByManyRules", "%%\na\nb\nc\nd\ne\n[a-e]\n", {}, 0,
         {"scan.l:7: warning, rule cannot be matched",
          "scan.l:7: note: rules at lines 2 (\"a\"), 3 (\"b\"), 4 (\"c\"), 5 (\"d\") and 1 more together "
          "match everything it does"}},
        {"ShadowedWithNameAndQuotes", "D [a-z]\n%%\n\"if\"|{D}+\nif\n", {}, 0,
         {"scan.l:4: warning, rule cannot be matched",
          "scan.l:4: note: rule at line 3 (\"\\\"if\\\"|{D}+\") matches everything it does"}},
        {"ShadowedInStartCondition", "%x S\n%%\n<S>[0-9]+\n<S>42\n", {}, 0,
         {"scan.l:4: warning, rule cannot be matched",
          "scan.l:4: note: rule at line 3 (\"[0-9]+\") matches everything it does"}},
        {"PatternMatchesNothing", "%%\n[^\\x00-\\xff]\n", {}, 0,
         {"scan.l:2: warning, rule cannot be matched", "scan.l:2: note: its pattern matches no input"}},
        // A head that can only be empty before trailing context or '$'.
        {"EmptyHeadMatchesNothing", "%%\n\"\"/b\nb\n\"\"$\n", {}, 0,
         {"scan.l:2: warning, rule cannot be matched", "scan.l:2: note: its pattern matches no input",
          "scan.l:4: warning, rule cannot be matched", "scan.l:4: note: its pattern matches no input"}},
        {"NotesGoWithTheirWarnings", "%%\na\na\n", {"-w"}, 0, {}, "note:"},

        // Errors in patterns with their line and a caret under the column.
        {"CaretUnderRepeat", "%%\n[0-9]+x{3,1}\n", {"--diagnostics=caret"}, 1,
         {"scan.l:2: bad iteration values", " 2:8 | [0-9]+x{3,1}", "     |        ^"}},
        {"CaretAfterTabs", "%s A\n%%\n<A>{\n\t\tab{0}\n}\n", {"--diagnostics=caret"}, 1,
         {"scan.l:4: iteration value must be positive", " 4:5 | \t\tab{0}", "     | \t\t  ^"}},
        {"CaretAtNameReference", "D [a-z\n%%\nfoo{D}bar\n", {"--diagnostics=caret"}, 1,
         {"scan.l:3: bad character class", " 3:4 | foo{D}bar", "     |    ^"}},
        {"CaretOnLongLine", "%%\n" + repeat('a', 150) + "{3,1}" + repeat('b', 150) + "\n", {"--diagnostics=caret"}, 1,
         {"scan.l:2: bad iteration values", " 2:151 | ..." + repeat('a', 100) + "{3,1}" + repeat('b', 95) + "...",
          "       |    " + repeat(' ', 100) + "^"}},
        // The column counts bytes; the caret stands under the character.
        {"CaretAfterUtf8", "%%\n\"\xc3\xa9t\xc3\xa9\"{3,1}\n", {"--diagnostics=caret"}, 1,
         {"scan.l:2: bad iteration values", " 2:8 | \"\xc3\xa9t\xc3\xa9\"{3,1}", "     |      ^"}},
        {"NoCaretForLineEnd", "%%\n(?#comment\n", {"--diagnostics=caret"}, 1,
         {"scan.l:3: EOF encountered inside pattern"}, " | "},
        {"NoCaretOutsidePatterns", "%frobnicate\n%%\na\n", {"--diagnostics=caret"}, 1,
         {"scan.l:1: unrecognized '%' directive"}, " | "},
        {"NoCaretWithoutTerminal", "%%\na{3,1}\n", {}, 1, {"scan.l:2: bad iteration values"}, " | "},
        {"PlainDiagnostics", "%%\na{3,1}\n", {"--diagnostics=plain"}, 1, {"scan.l:2: bad iteration values"}, " | "},
        {"UnknownDiagnosticsStyle", "%%\na\n", {"--diagnostics=color"}, 1,
         {"sorn: unknown diagnostics style 'color' (caret, plain or auto)"}},
        {"NoWarnKeepsErrors", "%s A\n%%\n<A,A>a\nb{3,1}\n", {"-w"}, 1, {"scan.l:4: bad iteration values"}, "warning,"},
    };
    // clang-format on
    return all;
}

// One expected line against one actual line; kAny stands for any text.
bool line_matches(std::string want, const std::string& got)
{
    std::size_t at = want.find(kSorn);
    if (at != std::string::npos)
        want.replace(at, sizeof kSorn - 1, SORN_BINARY);
    at = want.find(kAny);
    if (at == std::string::npos)
        return want == got;
    std::string head = want.substr(0, at), tail = want.substr(at + sizeof kAny - 1);
    return got.size() >= head.size() + tail.size() && got.compare(0, head.size(), head) == 0 &&
           got.compare(got.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether `want` appears as consecutive lines of `err`.
bool has_lines(const std::string& err, const std::vector<std::string>& want)
{
    std::vector<std::string> got = split_lines(err);
    for (std::size_t i = 0; i + want.size() <= got.size(); ++i) {
        std::size_t k = 0;
        while (k < want.size() && line_matches(want[k], got[i + k]))
            ++k;
        if (k == want.size())
            return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

void PrintTo(const Diag& d, std::ostream* os) { *os << d.name; }

class Diagnostics : public ::testing::TestWithParam<Diag> {};

TEST_P(Diagnostics, ExactMessageStatusAndFiles)
{
    const Diag& d = GetParam();
    if (d.known_fault)
        GTEST_SKIP() << "known fault: " << d.known_fault;
    std::string dir = make_temp_dir();
    for (const File& f : d.files) {
        if (!f.name.empty() && f.name.back() == '/') {
            ASSERT_EQ(run_command({"mkdir", "-p", dir + "/" + f.name}).status, 0);
        } else {
            write_file(dir + "/" + f.name, f.text);
        }
    }
    if (!d.spec_on_stdin)
        write_file(dir + "/scan.l", d.spec);
    std::vector<std::string> args = {"--header-file=scan.h", "--tables-file=scan.tables"};
    args.insert(args.end(), d.args.begin(), d.args.end());
    args.insert(args.end(), d.operands.begin(), d.operands.end());
    RunResult r = run_sorn(args, d.spec_on_stdin ? d.spec : "", dir, d.env);

    EXPECT_EQ(r.status, d.status) << r.err.substr(0, 3000);
    EXPECT_TRUE(has_lines(r.err, d.expected)) << "wanted these lines:\n"
                                              << joined(d.expected).substr(0, 3000) << "got:\n"
                                              << r.err.substr(0, 3000);
    if (!d.absent.empty()) {
        EXPECT_EQ(r.err.find(d.absent), std::string::npos) << r.err.substr(0, 3000);
    }

    bool cxx = std::find(d.args.begin(), d.args.end(), "-+") != d.args.end();
    std::string scanner = dir + (cxx ? "/lex.yy.cc" : "/lex.yy.c");
    if (d.status != 0) {
        for (const char* name : {"lex.yy.c", "lex.yy.cc", "out.c", "scan.h", "scan.tables", "lex.yy.tables"})
            EXPECT_FALSE(file_exists(dir + "/" + name)) << name << " left behind";
    } else {
        EXPECT_TRUE(file_exists(scanner));
        EXPECT_TRUE(file_exists(dir + "/scan.h"));
        EXPECT_TRUE(file_exists(dir + "/scan.tables"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Diagnostics, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Diag>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
