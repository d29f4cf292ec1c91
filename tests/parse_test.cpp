// parse_test.cpp: the rule grammar, rule assembly and the token wrapper.
//
// Most checks run the sorn binary on a small specification read from
// standard input: the -T token trace shows what the parser was given, the
// generated action code shows how each rule was classified (trailing-context
// cut-backs, case labels, newline notes), and the messages show the error
// productions.  The strongest checks compile the generated scanner and run
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// sorn on `spec` from standard input, scanner on standard output.
RunResult sorn_stdin(const std::string& spec, std::vector<std::string> args = {})
{
    args.insert(args.begin(), "-t");
    return run_sorn(args, spec);
}

// The part of the -T trace that belongs to the token wrapper: everything
// before the NFA dump.
std::string token_trace(const std::string& err)
{
    auto end = err.find("\n\n********** beginning dump of nfa");
    return end == std::string::npos ? err : err.substr(0, end);
}

// ---------------------------------------------------------------------------
// Token trace (-T)
// ---------------------------------------------------------------------------

struct TraceCase {
    const char* spec;
    const char* expected;   // the token trace, up to the NFA dump
};

TEST(TokenTrace, ShowsTokensRuleNumbersAndEndMarker)
{
    const TraceCase cases[] = {
        // The rule number starts each rules-section line.
        {"%%\na+ ECHO;\n", "%%\n1\ta+\n2\tEnd Marker\n"},
        // Literal operator characters get a backslash; others print bare.
        {"%%\n\"x.\"[^]y] ;\n", "%%\n1\t\"x\\.\"[^\\]y]\n2\tEnd Marker\n"},
        // Unprintable characters print as three octal digits.
        {"%%\n\\001 ;\n", "%%\n1\t\\001\n2\tEnd Marker\n"},
        // <<EOF>> rules take no rule number: the next line shows 1 again.
        {"%%\n<<EOF>> return 0;\nb ;\n", "%%\n1\t<<EOF>>\n1\tb\n2\tEnd Marker\n"},
        // Declarations and start-condition prefixes.
        {"%s A\n%x B\n%%\n<A,B>^x ;\n", "%s'A'%x'B'%%\n1\t<'A','B'>^x\n2\tEnd Marker\n"},
    };
    for (const auto& c : cases) {
        RunResult r = sorn_stdin(c.spec, {"-T"});
        EXPECT_EQ(r.status, 0) << c.spec << r.err;
        EXPECT_EQ(token_trace(r.err), c.expected) << "spec:\n" << c.spec;
    }
}

TEST(TokenWrapper, PrematureEofStillFinishesTheDefinitions)
{
    RunResult r = sorn_stdin("%s A\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("<stdin>:2: premature EOF"), std::string::npos) << r.err;
    // The synthetic section end lets the parser reach its end without a
    // further "fatal parse error".
    EXPECT_EQ(r.err.find("fatal parse error"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------
// Rule assembly, as seen in the generated action code and the messages
// ---------------------------------------------------------------------------

struct AssemblyCase {
    const char* name;
    const char* rules;                 // the rules section, after "%%\n"
    std::vector<std::string> args;
    std::vector<std::string> in_out;   // texts the scanner source must contain
    std::vector<std::string> in_err;   // texts standard error must contain
    std::vector<std::string> not_out;  // texts the scanner source must not contain
};

TEST(RuleAssembly, TrailingContextAnchorsAndWarnings)
{
    // clang-format off
    const AssemblyCase cases[] = {
        {"fixed head", "ab/cd ;\n", {}, {"yy_c_buf_p = yy_cp = yy_bp + 2;"}, {}, {}},
        {"fixed trail", "a*/b ;\n", {}, {"yy_c_buf_p = yy_cp -= 1;"}, {}, {}},
        {"variable", "a*/b* ;\n", {"-p"}, {}, {"Variable trailing context rule at line 2"},
         {"yy_c_buf_p = yy_cp -= ", "yy_c_buf_p = yy_cp = yy_bp + 0", "yy_c_buf_p = yy_cp = yy_bp + 1"}},
        {"dollar is one newline of trail", "x$ ;\n", {}, {"yy_c_buf_p = yy_cp -= 1;"}, {}, {}},
        {"continued action makes the trail variable", "a |\nb/c ;\n", {"-p"}, {},
         {"<stdin>:3: warning, trailing context made variable due to preceding '|' action",
          "Variable trailing context rule at line 3"},
         {}},
        {"dot with s flag matches newline", "(?s:.) ;\n", {}, {"/* rule 1 can match eol */"}, {}, {}},
        {"dot alone does not", ". ;\n", {}, {}, {}, {"/* rule 1 can match eol */"}},
        {"class with newline", "[\\n] ;\n", {}, {"/* rule 1 can match eol */"}, {}, {}},
        {"ambiguous range", "[A-z] ;\n", {"-i"}, {},
         {"<stdin>:2: warning, the character range [A-z] is ambiguous in a case-insensitive scanner"},
         {}},
        {"not-lower under -i", "[[:^lower:]] ;\n", {"-i"}, {},
         {"warning, [:^lower:] is ambiguous in case insensitive scanner"}, {}},
        {"not-upper under -i", "[[:^upper:]] ;\n", {"-i"}, {},
         {"warning, [:^upper:] ambiguous in case insensitive scanner"}, {}},
        {"eof rule labels", "<<EOF>> return 0;\n", {}, {"case YY_STATE_EOF(INITIAL):"}, {}, {}},
        {"second eof rule", "<<EOF>> return 0;\n<INITIAL><<EOF>> return 1;\n", {}, {},
         {"<stdin>:3: multiple <<EOF>> rules for start condition INITIAL"}, {}},
        {"eof rule for none left", "<<EOF>> return 0;\n<<EOF>> return 1;\n", {}, {},
         {"<stdin>:3: warning, all start conditions already have <<EOF>> rules"}, {}},
        {"default rule echoes", "", {}, {"case 1:", "ECHO;\n\tYY_BREAK"}, {}, {}},
        {"default rule with -s", "", {"-s"},
         {"YY_FATAL_ERROR( \"sorn scanner jammed\" );\n\tYY_BREAK"}, {}, {}},
        {"caret performance note", "^a ;\n", {"-p", "-p"}, {},
         {"<stdin>:2: '^' operator results in sub-optimal performance"}, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        RunResult r = sorn_stdin(std::string("%%\n") + c.rules, c.args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        for (const auto& s : c.in_out)
            EXPECT_NE(r.out.find(s), std::string::npos) << c.name << ": no '" << s << "' in output";
        for (const auto& s : c.in_err)
            EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": no '" << s << "' in\n" << r.err;
        for (const auto& s : c.not_out)
            EXPECT_EQ(r.out.find(s), std::string::npos) << c.name << ": unexpected '" << s << "'";
    }
}

TEST(RuleAssembly, StartConditionPrefixMessages)
{
    struct Case {
        const char* spec;
        const char* message;
    } cases[] = {
        {"%s A\n%%\n<A,A>x ;\n", "<stdin>:3: warning, <A> specified twice"},
        {"%s A\n%%\n<A>{\n<A>x ;\n}\n", "<stdin>:4: warning, <A> specified twice"},
        // Not counted as an error: the run succeeds.
        {"%%\n<Z>x ;\n", "<stdin>:2: undeclared start condition Z"},
    };
    for (const auto& c : cases) {
        RunResult r = sorn_stdin(c.spec);
        EXPECT_EQ(r.status, 0) << c.spec << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.spec << "\n" << r.err;
    }
}

// ---------------------------------------------------------------------------
// Syntax errors: reported with their line, the run fails, no output file
// ---------------------------------------------------------------------------

TEST(SyntaxErrors, EachIsReportedWithItsLine)
{
    struct Case {
        const char* rules;
        const char* message;   // at line 2
    } cases[] = {
        {"a/b/c ;\n", "trailing context used twice"},
        {"a/b/c/d ;\n", "trailing context used twice"},
        {"a/b/c$ ;\n", "trailing context used twice"},
        {"a/b$ ;\n", "trailing context used twice"},
        {"a{3,1} ;\n", "bad iteration values"},
        {"a{0,0} ;\n", "bad iteration values"},
        {"a{0} ;\n", "iteration value must be positive"},
        {"a{0,} ;\n", "iteration value must be positive"},
        {"[z-a] ;\n", "negative range in character class"},
        {"x{,3} ;\n", "unrecognized rule"},
        {"x{ a} ;\n", "unrecognized rule"},
        {"(ab ;\n", "unrecognized rule"},
        {"<>x ;\n", "bad start condition list"},
    };
    for (const auto& c : cases) {
        RunResult r = sorn_stdin(std::string("%%\n") + c.rules);
        EXPECT_EQ(r.status, 1) << c.rules;
        EXPECT_NE(r.err.find(std::string("<stdin>:2: ") + c.message), std::string::npos) << c.rules << "\n"
                                                                                         << r.err;
    }
}

TEST(SyntaxErrors, AllAreReportedThenNoOutputFile)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/bad.l",
               "%s A\n"
               "%%\n"
               "a/b$ ;\n"        // line 3
               "(q ;\n"          // line 4: the grammar recovers at the line end
               "x{0} ;\n"        // line 5
               "<A>{\n"
               "[z-a] ;\n"       // line 7
               "}\n"
               "y{2,1} ;\n");    // line 9
    RunResult r = run_sorn({"bad.l"}, "", dir);
    EXPECT_EQ(r.status, 1);
    for (const char* m : {"bad.l:3: trailing context used twice", "bad.l:4: unrecognized rule",
                          "bad.l:5: iteration value must be positive",
                          "bad.l:7: negative range in character class", "bad.l:9: bad iteration values"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    EXPECT_FALSE(file_exists(dir + "/lex.yy.c"));
}

TEST(SyntaxErrors, DefinitionsSectionError)
{
    // A value keyword without its "=" value.
    RunResult r = sorn_stdin("%s A\n%option outfile=\"x.c\" prefix\n%%\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("unknown error processing section 1"), std::string::npos) << r.err;
}

TEST(ParserStack, GrowsPastItsFirstSizeButNotBeyondTheLimit)
{
    auto nested = [](int depth) {
        return "%%\n" + std::string(static_cast<std::size_t>(depth), '(') + "a" +
               std::string(static_cast<std::size_t>(depth), ')') + " ;\n";
    };
    RunResult ok = sorn_stdin(nested(1000));
    EXPECT_EQ(ok.status, 0) << ok.err.substr(0, 500);

    RunResult deep = sorn_stdin(nested(12000));
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(deep.err.find("<stdin>:2: nesting too deep for the parser"), std::string::npos)
        << deep.err.substr(0, 500);
}

// ---------------------------------------------------------------------------
// Generated scanners, compiled and run
// ---------------------------------------------------------------------------

struct RunCase {
    const char* name;
    const char* defs;     // definitions section
    const char* rules;    // rules section
    std::vector<std::string> args;
    const char* input;
    const char* expected;
};

TEST(GeneratedScanner, MatchesAsTheRulesSay)
{
    // clang-format off
    const RunCase cases[] = {
        {"fixed head cut back", "", "ab/cd printf(\"[%s]\", yytext);\n", {}, "abcd", "[ab]cd"},
        {"fixed trail cut back", "", "a+/b printf(\"[%s]\", yytext);\n", {}, "aaab", "[aaa]b"},
        {"variable trailing context", "", "a+/b+ printf(\"[%s]\", yytext);\n", {}, "aabb",
         "[aa]bb"},
        {"dollar anchor", "", "x$ printf(\"<X>\");\n", {}, "x\nxy\n", "<X>\nxy\n"},
        {"caret in several conditions", "%x B\n",
         "<INITIAL,B>^x printf(\"[X]\");\n<INITIAL>! BEGIN(B);\n<B>.|\\n ECHO;\n", {},
         "x x\n!x x\nx\n", "[X] x\nx x\n[X]\n"},
        {"scope and inner prefix", "%s A\n%x B\n",
         "<B>{\n<A>y printf(\"Y\");\nz printf(\"Z\");\n}\nb BEGIN(B);\na BEGIN(A);\n", {},
         "yzayzbz", "yzYzZ"},
        {"star prefix includes exclusive", "%x B\n",
         "<*>q printf(\"Q\");\nw printf(\"W\");\nb BEGIN(B);\n", {}, "qwbqw", "QWQw"},
        {"continued action", "", "a |\nb printf(\"<%s>\", yytext);\n", {}, "abc", "<a><b>c"},
        {"case-insensitive range", "", "[a-z]+ printf(\"W\");\n", {"-i"}, "aBc1", "W1"},
        {"case-insensitive string", "", "\"ab\" printf(\"M\");\n", {"-i"}, "aBAbx", "MMx"},
        {"repeat binds to the unit", "", "ab{2} printf(\"M\");\n", {}, "abbabab", "Mabab"},
        {"repeat binds to the sequence", "", "ab{2} printf(\"M\");\n", {"-X"}, "abbabab",
         "abbM"},
        {"bounded repeat", "", "a{2,3} printf(\"M\");\n", {}, "aaaaa", "MM"},
        {"optional repeat", "", "xa{0,2}y printf(\"M\");\n", {}, "xyxaayxaaay", "MMxaaay"},
        {"open repeat", "", "a{2,} printf(\"M\");\n", {}, "aaaaaba", "Mba"},
        {"exact repeat", "", "a{3} printf(\"M\");\n", {}, "aaaaa", "Maa"},
        {"dot with s flag", "", "a(?s:.)b printf(\"M\");\n", {}, "a\nb", "M"},
        {"dot without", "", "a.b printf(\"M\");\n", {}, "a\nbaxb", "a\nbM"},
        {"named classes", "", "[[:digit:]]+ printf(\"D\");\n[[:^alnum:][:upper:]]+ printf(\"P\");\n",
         {}, "a12-+X", "aDP"},
        {"class difference", "", "[a-z]{-}[aeiou]+ printf(\"C\");\n", {}, "bcae", "Cae"},
        {"class union", "", "[a-c]{+}[x-z]+ printf(\"U\");\n", {}, "axbd", "Ud"},
        {"negated class", "", "[^a-y\\n]+ printf(\"N\");\n", {}, "abz19a", "abNa"},
        {"eof rule", "", "<<EOF>> { printf(\"END\"); return 0; }\n", {}, "x", "xEND"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string spec = std::string("%option noyywrap nounput noinput\n") + c.defs + "%%\n" + c.rules +
                           "%%\nint main(void) { yylex(); return 0; }\n";
        ScannerOptions opts;
        opts.warnings_are_errors = false;
        ScannerRun r = build_and_run_scanner(spec, c.args, c.input, opts);
        if (!r.ok()) {
            ADD_FAILURE() << c.name << "\n" << r.describe();
            continue;
        }
        EXPECT_EQ(r.run.out, c.expected) << c.name;
    }
}

}  // namespace
