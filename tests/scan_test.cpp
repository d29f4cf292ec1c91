// scan_test.cpp: the input scanner.
//
// Most checks drive sornscan() directly on a specification written to a
// temporary file (after sorninit has set up the settings and the buffers,
// with a Reader of their own on the input), and compare the token sequence, the collected code and the
// settings with what the rules of each scanner state call for.  A few run
// the sorn binary for what only a whole run shows (file names and lines in
// messages, the exit status, several input files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sorndef.h"
#include "test_support.h"

#include <unistd.h>

namespace {

const std::string qstart = "[[]]M4_YY_NOOP[M4_YY_NOOP[M4_YY_NOOP[[]]";
const std::string qend = "[[]]M4_YY_NOOP]M4_YY_NOOP]M4_YY_NOOP[[]]";

// One token as a short text: operators as themselves, TOK_CHAR as 'c'
// (with the scan flags i/s/x in force after it), names as N:text.
std::string describe(const Reader& r, int tok)
{
    const int yylval = r.yylval;
    switch (tok) {
    case '\n': return "NL";
    case TOK_CHAR: {
        std::string s = "'";
        if (yylval >= 32 && yylval < 127) {
            s += static_cast<char>(yylval);
        } else {
            char oct[8];
            std::snprintf(oct, sizeof oct, "\\%03o", yylval);
            s += oct;
        }
        s += "'";
        if (r.flags.case_ins())
            s += "i";
        if (r.flags.dot_all())
            s += "s";
        if (r.flags.skip_ws())
            s += "x";
        return s;
    }
    case TOK_NUMBER: return "#" + std::to_string(yylval);
    case TOK_SECTION_END: return "%%";
    case TOK_DECL_INCL: return "%s";
    case TOK_DECL_EXCL: return "%x";
    case TOK_NAME: return std::string("N:") + r.nmstr;
    case TOK_EOF_RULE: return "<<EOF>>";
    case TOK_OPTION: return "%option";
    case TOK_CLASS_UNION: return "{+}";
    case TOK_CLASS_DIFF: return "{-}";
    case TOK_REPEAT_OPEN: return "{r";
    case TOK_REPEAT_CLOSE: return "r}";
    case TOK_SEQ_REPEAT_OPEN: return "{s";
    case TOK_SEQ_REPEAT_CLOSE: return "s}";
    default:
        if (tok >= TOK_OUTFILE && tok <= TOK_CLASS_NOT_XDIGIT) {   // by name: outfile, class_alpha
            for (const auto& info : sorn_tokens::table)
                if (info.code == tok) {
                    std::string name = info.name + 4;
                    for (char& ch : name)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    return name;
                }
        }
        if (tok > 0 && tok < 256)
            return std::string(1, static_cast<char>(tok));
        return "?" + std::to_string(tok);
    }
}

class Scan : public ::testing::Test {
protected:
    // Each test works in a fresh directory, so that messages name the
    // input files as given ("in.l").
    void SetUp() override
    {
        dir_ = make_temp_dir();
        char* cwd = ::getcwd(nullptr, 0);
        saved_cwd_ = cwd;
        std::free(cwd);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        reader_.reset();
        (void) ::chdir(saved_cwd_.c_str());
    }

    // Prepares a run of sorn with `args` on the given input files (name,
    // text); the first file is the current input.
    void start(const std::vector<std::pair<std::string, std::string>>& files,
               std::vector<std::string> args = {})
    {
        argv_store_ = {"sorn"};
        for (auto& a : args)
            argv_store_.push_back(a);
        for (auto& f : files) {
            write_file(f.first, f.second);
            argv_store_.push_back(f.first);
        }
        argv_.clear();
        for (auto& a : argv_store_)
            argv_.push_back(&a[0]);
        argv_.push_back(nullptr);
        reader_.reset();
        sorninit(run, static_cast<int>(argv_store_.size()), argv_.data());
        reader_ = std::make_unique<Reader>(settings, specification);
        open_first_input(*reader_);
    }

    // All tokens up to the end of the input (or of the rules section), as
    // the parser would take them.  A rule is "begun" whenever the rules
    // section is between rules, so that pattern ends hand over a NL.
    std::string scan(const std::string& spec, std::vector<std::string> args = {})
    {
        start({{"in.l", spec}}, args);
        return scan_all();
    }

    std::string scan_all()
    {
        std::string out;
        for (int i = 0; i < 1000; ++i) {
            if (reader_->sectnum == 2)
                reader_->in_rule = true;
            const int tok = sornscan(*reader_);
            if (tok == 0)
                break;
            if (!out.empty())
                out += ' ';
            out += describe(*reader_, tok);
        }
        return out;
    }

    // The tokens of one rules-section line, after the section-end token.
    std::string pattern(const std::string& line, std::vector<std::string> args = {},
                        const std::string& defs = "")
    {
        std::string t = scan(defs + "%%\n" + line + "\n", args);
        const auto at = t.find("%%");
        return at == std::string::npos ? t : t.substr(std::min(t.size(), at + 3));
    }

    std::string region(int offset) const
    {
        return std::string(&specification.action_array[static_cast<std::size_t>(offset)]);
    }
    std::string defs_code() const { return region(specification.defs1_offset); }
    std::string actions() const { return region(specification.action_offset); }

    std::vector<std::string> m4defs() const { return settings.m4_defines; }

    RunRecords run;   // the records the reading fills
    Settings& settings = run.settings;
    Specification& specification = run.spec;
    std::unique_ptr<Reader> reader_;   // the reading of the current test's input
    std::string dir_;
    std::string saved_cwd_;
    std::vector<std::string> argv_store_;
    std::vector<char*> argv_;
};

struct Case {
    const char* input;
    const char* expected;
};

// ---------------------------------------------------------------------------
// Pattern tokens
// ---------------------------------------------------------------------------

TEST_F(Scan, PatternFragments)
{
    const Case cases[] = {
        {"[^]x]", "[ ^ ']' 'x' ] NL"},          // ] first is literal
        {"[a-]", "[ 'a' '-' ] NL"},             // - before ] is literal
        {"[a-z]", "[ 'a' - 'z' ] NL"},
        {"[^-a]", "[ ^ '-' 'a' ] NL"},
        {"[[:alpha:][:^digit:]]", "[ class_alpha class_not_digit ] NL"},
        {"[[:ALPHA:]x]", "[ class_alpha 'x' ] NL"},
        {"[[:alfa:]]", "[ class_alnum ] NL"},     // reported, taken as alnum
        {"[a[:b]", "[ 'a' '[' ':' 'b' ] NL"},   // [: not completed: two characters
        {"[a]{-}[b]{+}[c]", "[ 'a' ] {-} [ 'b' ] {+} [ 'c' ] NL"},
        {"a{2,3}", "'a' {r #2 , #3 r} NL"},
        {"{,3}", "{ ',' '3' } NL"},             // neither a count nor a name
        {"\"a|b\"*", "\" 'a' '|' 'b' \" * NL"},
        {"(?i:ab)c", "( 'a'i 'b'i ) 'c' NL"},
        {"(?s-i:.)", "( . ) NL"},
        {"(?x: a b )", "( 'a'x 'b'x ) NL"},
        {"(?x: a /* c */ b )", "( 'a'x 'b'x ) NL"},
        {"(?x: a\n  | b )", "( 'a'x | 'b'x ) NL"},   // the pattern goes on; | is an operator
        {"(?#note)ab", "'a' 'b' NL"},
        {"\\x41\\101\\n", "'A' 'A' '\\012' NL"},
        {"\\X41", "'X' NL"},                    // upper-case X: the letter itself
        {"\\xq", "'\\000' 'q' NL"},
        {"\\777", "'\\377' NL"},
        {"a$b", "'a' '$' 'b' NL"},
        {"x$", "'x' $ NL"},
        {"<A,B>^x", "< N:A , N:B > ^ 'x' NL"},
        {"<*>.", "< * > . NL"},
        {"^a|b/c", "^ 'a' | 'b' / 'c' NL"},
        {"a*/b*", "'a' * / 'b' * NL"},
        {"<<EOF>>", "<<EOF>> NL"},
        {"<<eof>>", "<<EOF>> NL"},
        {"a<b>", "'a' '<' 'b' '>' NL"},         // < is an operator only at a line start
        {"[", "'[' NL"},                        // [ at the end of a line
    };
    testing::internal::CaptureStderr();   // [[:alfa:]] is reported (see PatternErrors)
    for (const Case& c : cases)
        EXPECT_EQ(pattern(c.input), c.expected) << "pattern: " << c.input;
    testing::internal::GetCapturedStderr();
}

TEST_F(Scan, RepeatTokensInCompatibilityModes)
{
    EXPECT_EQ(pattern("a{2,3}", {"-l"}), "'a' {s #2 , #3 s} NL");
    EXPECT_EQ(pattern("a{2,3}", {"-X"}), "'a' {s #2 , #3 s} NL");
    // The group syntax is off too: "(?" is a plain parenthesis and '?'.
    EXPECT_EQ(pattern("(?i:a)", {"-l"}), "( ? 'i' ':' 'a' ) NL");
}

TEST_F(Scan, NameReferencesAreExpandedInPlace)
{
    const std::string defs = "DIGIT [0-9]\nX ^foo\nY ab$\nZ {DIGIT}x\nW {Z}{Z}\n";
    const Case cases[] = {
        {"{DIGIT}+", "( [ '0' - '9' ] ) + NL"},   // wrapped: + repeats all of it
        {"{X}bar", "^ 'f' 'o' 'o' 'b' 'a' 'r' NL"},   // bare, ^ an anchor
        {"{Y}", "'a' 'b' $ NL"},                  // bare, ending in $
        {"{Z}", "( ( [ '0' - '9' ] ) 'x' ) NL"},  // definitions may use definitions
        {"{W}{Z}", "( ( ( [ '0' - '9' ] ) 'x' ) ( ( [ '0' - '9' ] ) 'x' ) ) ( ( [ '0' - '9' ] ) 'x' ) NL"},
        {"{NOPE}x", "'x' NL"},
    };
    testing::internal::CaptureStderr();   // {NOPE} is reported (see PatternErrors)
    for (const Case& c : cases)
        EXPECT_EQ(pattern(c.input, {}, defs), c.expected) << "pattern: " << c.input;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(pattern("{DIGIT}+", {"-l"}, defs), "[ '0' - '9' ] + NL");
}

// Messages of the pattern states, each with the line it names.
TEST_F(Scan, PatternErrors)
{
    const Case cases[] = {
        {"[]\n", "in.l:2: bad character class\n"},
        {"[[:alfa:]]\n", "in.l:2: bad character class expression: [:alfa:]\n"},
        {"\"ab\n", "in.l:2: missing quote\n"},
        {"a{2x}\n", "in.l:2: bad character inside {}'s\n"},
        {"a{2\n", "in.l:2: missing }\n"},
        {"<A B>x\n", "in.l:2: bad <start condition>:  \n"},
        {"{NOPE}x\n", "in.l:2: undefined definition {NOPE}\n"},
        {"(?q:a)\n", "in.l:2: bad character: q\n"},
        {"(?i", "in.l:2: EOF encountered inside pattern\n"},
        {"(?#abc", "in.l:2: EOF encountered inside pattern\n"},
        {"a  { x();", "in.l:2: EOF encountered inside an action\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        scan(std::string("%%\n") + c.input);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.expected) << "rules line: " << c.input;
        EXPECT_EQ(diagnostics.syntaxerror, 1) << c.input;
    }
}

TEST_F(Scan, OverlongStartConditionNameEndsTheRun)
{
    testing::internal::CaptureStderr();
    EXPECT_THROW(scan("%%\n<" + std::string(2048, 'a') + ">x ;\n"), sorn_exit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Input line too long"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Definitions section
// ---------------------------------------------------------------------------

TEST_F(Scan, DeclarationsAndDirectives)
{
    const Case cases[] = {
        {"%s A B\n%x C\n%%\n", "%s N:A N:B %x N:C %%"},
        {"%start A\n%xyz B\n%%\n", "%s N:A %x N:B %%"},
        {"%option outfile=\"x.c\" prefix = \"p\"\n%%\n", "%option outfile = N:x.c prefix = N:p %%"},
        {"%OPTION Header-File=\"h.h\"\n%%\n", "%option header = N:h.h %%"},
        {"%p 3000\n%e\n%n 1\n%%\n", "%%"},       // old table sizes: ignored
        {"%pabc\n%%\n", "N:pabc %%"},           // not a directive: a bad '%', then a name
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(scan(c.input), c.expected) << c.input;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(Scan, DirectiveErrors)
{
    const Case cases[] = {
        {"%t\n%%\n", "in.l:1: unrecognized '%' directive\n"},
        {"%pabc\n%%\n", "in.l:1: bad character: %\n"},
        {"NAME\n%%\n", "in.l:1: incomplete name definition\n"},
        {"A x\nA y\n%%\n", "in.l:2: name defined twice\n"},
        {"%top {x\n%%\n", "in.l:1: malformed '%top' directive\n"},
        {"\n%top{\nint a;\n", "in.l:2: Unmatched '{'\n"},
        {"%option yywrapper\n%%\n", "in.l:1: unrecognized %option: yywrapper\n"},
        {"%option outfile=x.c\n%%\n", "in.l:1: unrecognized %option: x\n"},
        // A word of an %option line is split at its longest known part: a
        // keyword, a "no", or a bad word (letters, '+' and '-', or one
        // character); the rest of the word is scanned again.
        {"%option yywrapx\n%%\n", "in.l:1: unrecognized %option: yywrapx\n"},
        {"%option 8bitx\n%%\n", "in.l:1: unrecognized %option: x\n"},
        {"%option yy_push_statex\n%%\n", "in.l:1: unrecognized %option: x\n"},
        {"%option header-filex\n%%\n", "in.l:1: unrecognized %option: header-filex\n"},
        {"%option noc++x\n%%\n", "in.l:1: unrecognized %option: c++x\n"},
        {"%option nonoyywrapx\n%%\n", "in.l:1: unrecognized %option: yywrapx\n"},
        {"%option no_x\n%%\n", "in.l:1: unrecognized %option: _\n"},
        {"%option n-\n%%\n", "in.l:1: unrecognized %option: n\n"},
        {"%option Never-Interactive2\n%%\n", "in.l:1: unrecognized %option: 2\n"},
        // A line holding only '%' swallows the next one, which is not counted.
        {"%\nX y\n%t\n", "in.l:1: unrecognized '%' directive\nin.l:2: unrecognized '%' directive\n"},
        // #line renumbers every later message and names the given file.
        {"#line 40 \"x.l\"\n%t\n", "x.l:40: unrecognized '%' directive\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        scan(c.input);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.input;
    }
}

TEST_F(Scan, NameDefinitionsAreStoredWithoutTrailingBlanks)
{
    scan("DIGIT    [0-9]  \t\nQ \"a b\" /* c */\n%%\n");
    ASSERT_NE(ndlookup(specification.symbols, "DIGIT"), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(ndlookup(specification.symbols, "DIGIT")), "[0-9]");
    EXPECT_STREQ(reinterpret_cast<const char*>(ndlookup(specification.symbols, "Q")), "\"a b\" /* c */");
}

TEST_F(Scan, LineOfOnlyPercentSwallowsTheNextLine)
{
    testing::internal::CaptureStderr();
    scan("%\nX y\n%%\n");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ndlookup(specification.symbols, "X"), nullptr);
}

TEST_F(Scan, ArrayAndPointerDirectives)
{
    scan("%array and more\n%%\n");
    EXPECT_EQ(settings.yytext_is_array, 1);
    scan("%array\n%pointer x\n%%\n");
    EXPECT_EQ(settings.yytext_is_array, 0);
}

// The user's text of buffer text [from, to), as `spans` marks it.
std::string marked_user_text(const char* text, std::size_t from, std::size_t to, const UserSpans& spans)
{
    std::string user;
    for (const auto& r : spans.ranges())
        if (r.first < to && r.second > from)
            user.append(text + std::max(r.first, from), text + std::min(r.second, to));
    return user;
}

// Code is kept as the user wrote it and marked as the user's (it never
// passes through m4); each piece that does not follow the code before it
// gets its own #line, indented lines included.
TEST_F(Scan, DefinitionsCodeIsCopiedAndMarked)
{
    scan("  int a; [[x]]\n%{ dropped\nint b;\n  %} stays\n%}\n/* c [[ */ \n  int d;\n  int e;\n%%\n");
    const std::string expected =
        "#line 1 \"in.l\"\nint a; [[x]]\n"
        "#line 3 \"in.l\"\n"
        "int b;\n  %} stays\n"
        "/* c [[ */ \n"
        "#line 7 \"in.l\"\nint d;\nint e;\n";
    EXPECT_EQ(defs_code(), expected);
    EXPECT_EQ(marked_user_text(specification.action_array.data(), 0, defs_code().size(),
                               specification.action_user_spans),
              "in.lint a; [[x]]\nin.lint b;\n  %} stays\n/* c [[ */ \nin.lint d;\nint e;\n");
}

TEST_F(Scan, TopBlocksCollectNestedBraces)
{
    scan("%top  {  \nint f() { return 0; }\n[[\n}\n%top{\nB\n}\n%%\n");
    const std::string name = "in.l";
    EXPECT_EQ(specification.top_code,
              "#line 2 \"" + name + "\"\nint f() { return 0; }\n[[\n" + "#line 6 \"" + name + "\"\nB\n");
    EXPECT_EQ(marked_user_text(specification.top_code.c_str(), 0, specification.top_code.size(),
                               specification.top_user_spans),
              name + "int f() { return 0; }\n[[\n" + name + "B\n");
}

// ---------------------------------------------------------------------------
// %option keywords
// ---------------------------------------------------------------------------

TEST_F(Scan, OptionSense)
{
    struct SenseCase {
        const char* lines;
        int do_yywrap;
    };
    const SenseCase cases[] = {
        {"%option noyywrap nomain\n", 0},
        {"%option NOYYWRAP\n", 0},
        {"%option noyywrap\n%option nonoyywrap\n", 1},
        {"%option noyywrap\n%option no yywrap\n", 1},   // "no" then a blank: not negated
        {"%optionyywrap\n", 0},                          // glued to the first %option: negated
        {"%option noyywrap\n%option yywrapx\n", 0},      // one unknown word
        {"%option main\n", 0},
    };
    for (const SenseCase& c : cases) {
        testing::internal::CaptureStderr();
        scan(std::string(c.lines) + "%%\n");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.do_yywrap, c.do_yywrap) << c.lines;
    }
    scan("%option noyywrap nomain\n%%\n");
    EXPECT_EQ(m4defs().back(), "m4_undefine( [[M4_YY_MAIN]])m4_dnl\n");
}

TEST_F(Scan, OptionKeywordEffects)
{
    scan("%option 7bit perf-report perf-report bison-locations\n%%\n");
    EXPECT_EQ(settings.csize, 128);
    EXPECT_EQ(settings.performance_report, 2);
    EXPECT_EQ(settings.bison_bridge_lval, 1);
    EXPECT_EQ(settings.bison_bridge_lloc, 1);

    scan("%option bison-bridge nobison-locations no7bit noperf-report\n%%\n");
    EXPECT_EQ(settings.csize, 256);
    EXPECT_EQ(settings.performance_report, -1);
    EXPECT_EQ(settings.bison_bridge_lval, 1);
    EXPECT_EQ(settings.bison_bridge_lloc, 0);

    scan("%option nofast c++ caseless\n%%\n");
    EXPECT_EQ(settings.fullspd, 1);
    EXPECT_EQ(settings.useecs, 0);
    EXPECT_EQ(settings.C_plus_plus, 1);
    EXPECT_TRUE(reader_->flags.case_ins());

    scan("%option yylineno nostack noyy_push_state noinput\n%%\n");
    EXPECT_EQ(settings.do_yylineno, 1);
    const auto defs = m4defs();
    const std::vector<std::string> tail(defs.end() - 3, defs.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m4_define( [[M4_YY_USE_LINENO]], [[]])m4_dnl\n",
                                              "m4_undefine( [[M4_YY_STACK_USED]])m4_dnl\n",
                                              "m4_define( [[M4_YY_NO_PUSH_STATE]], [[]])m4_dnl\n"}));
    EXPECT_NE(defs_code().find("#define YY_NO_INPUT 1\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Rules section: prolog, actions, REJECT and yymore
// ---------------------------------------------------------------------------

TEST_F(Scan, PrologAndActionsAreCopied)
{
    testing::internal::CaptureStdout();   // the closing %% writes its note to the output
    const std::string tokens = scan(
        "%%\n"
        "  int p;\n"
        "%{\n"
        "int q;\n"
        "%}\n"
        "abc    return 1;\n"
        "d\n"
        "a |\n"
        "b  { s = \"}\"; c = '}';\n"
        "   }  /* after */\n"
        "  /* between rules */\n"
        "e  %{ one();\n"
        "two(); %} dropped\n"
        "%%\n");
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tokens, "%% 'a' 'b' 'c' NL 'd' NL 'a' NL 'b' NL 'e' NL");
    EXPECT_NE(region(specification.prolog_offset).find("  int p;\n\nint q;\n\n"), std::string::npos);
    EXPECT_EQ(actions(),
              "return 1;\n\tYY_BREAK\n"
              "\n\tYY_BREAK\n"
              "{ s = \"}\"; c = '}';\n   }  /* after */\n\tYY_BREAK\n"
              "/* between rules */\n"
              " one();\ntwo();\n\tYY_BREAK\n");
}

TEST_F(Scan, ActionWordsCountOnlyInTheirExactCase)
{
    struct WordCase {
        const char* rules;
        int reject;
        int yymore_used;
    };
    const WordCase cases[] = {
        {"a  REJECT;\n", 1, 0},
        {"a  RejectIt(); reject;\n", 0, 0},
        {"a  { REJECTED; x_REJECT; }\n", 0, 0},           // whole identifiers only
        {"a  { s = \"REJECT\"; /* yymore */ }\n", 0, 0},   // not in strings or comments
        {"a  %{ xREJECT %}\n", 1, 0},                      // code blocks: anywhere
        {"a  yymore(); YYMORE();\n", 0, 1},
        {"a  YYMORE();\n", 0, 0},
    };
    for (const WordCase& c : cases) {
        scan(std::string("%%\n") + c.rules);
        EXPECT_EQ(specification.reject, c.reject) << c.rules;
        EXPECT_EQ(specification.yymore_used, c.yymore_used) << c.rules;
    }
    scan("%{\nxREJECTx\n%}\n%%\n");
    EXPECT_EQ(specification.reject, 1);
}

// m4 quotes in copied code stay as they are, action strings included.
TEST_F(Scan, MQuotesInActionsAndPrologAreCopiedAsWritten)
{
    scan("%%\n  p[[0]];\na  { f(\"[[\"); g[[1]]; }\n");
    EXPECT_NE(region(specification.prolog_offset).find("  p[[0]];\n"), std::string::npos);
    EXPECT_EQ(actions(), "{ f(\"[[\"); g[[1]]; }\n\tYY_BREAK\n");
}

// The user-code section is kept whole in the Specification, from the rest
// of the "%%" line on, with the place of that line for its #line; reading
// writes nothing, and the position for later messages stays at that line.
// Without the #line repair stage (as here), emission escapes m4's quotes.
TEST_F(Scan, UserCodeIsKeptForEmission)
{
    start({{"in.l", "%%\na ;\n%% ignored\nint x[[2]]; [y]\n"}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan_all(), "%% 'a' NL");
    EXPECT_EQ(reader_->sectnum, 3);
    read_user_code(*reader_);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(specification.has_user_code);
    EXPECT_EQ(specification.user_code, "\nint x[[2]]; [y]\n");
    EXPECT_EQ(specification.user_code_file, "in.l");
    EXPECT_EQ(specification.user_code_line, 3);
    EXPECT_EQ(diagnostics.position.line, 3);
    EXPECT_EQ(reader_->sectnum, 0);

    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    out_user(specification.user_code.data(), specification.user_code.size(), out);
    std::rewind(out);
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n), "\nint x" + qstart + "2" + qend + "; [y]\n");
}

// The section goes on into the next input files; its #line and later
// messages keep the file and line of the "%%" line.  Without a second
// "%%" there is no section.
TEST_F(Scan, UserCodeRunsOnAcrossInputFiles)
{
    start({{"one.l", "%%\na ;\n%%\nint x;\n"}, {"two.l", "int y;\n"}});
    EXPECT_EQ(scan_all(), "%% 'a' NL");
    read_user_code(*reader_);
    EXPECT_EQ(specification.user_code, "\nint x;\nint y;\n");
    EXPECT_EQ(specification.user_code_file, "one.l");
    EXPECT_EQ(specification.user_code_line, 3);
    EXPECT_EQ(diagnostics.position.file, "one.l");

    specification = Specification{};
    start({{"in.l", "%%\na ;\n"}});
    EXPECT_EQ(scan_all(), "%% 'a' NL");
    read_user_code(*reader_);
    EXPECT_FALSE(specification.has_user_code);
    EXPECT_EQ(specification.user_code, "");
}

// ---------------------------------------------------------------------------
// Input files
// ---------------------------------------------------------------------------

TEST_F(Scan, SectionsContinueAcrossInputFiles)
{
    start({{"one.l", "%s A\n%%\n"}, {"two.l", "a  ;\n\"b\n"}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(scan_all(), "%s N:A %% 'a' NL \" 'b' \"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "two.l:2: missing quote\n");
}

TEST(ScanRun, MessagesNameStandardInputAndEveryErrorLine)
{
    RunResult r = run_sorn({"-"}, "%t\n%%\na{2x} ;\n\"b\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("<stdin>:1: unrecognized '%' directive\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("<stdin>:3: bad character inside {}'s\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("<stdin>:4: missing quote\n"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(r.dir + "/lex.yy.c"));
}

TEST(ScanRun, MissingInputFile)
{
    RunResult r = run_sorn({"no-such.l"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open no-such.l"), std::string::npos) << r.err;
}

}   // namespace

namespace {

// A generated scanner compiled and run: flag groups, name expansion,
// escapes, and m4 quote strings in patterns, action strings and user code
// all reach the scanner intact.
TEST(ScanRun, GeneratedScannerMatchesAsWritten)
{
    const std::string spec =
        "%option noyywrap nomain\n"
        "D [0-9]\n"
        "%%\n"
        "(?i:ab)c      printf(\"<abc>\");\n"
        "{D}+          printf(\"<num:%s>\", yytext);\n"
        "\"[[\"x\"]]\"     printf(\"[[q]]\");\n"
        "\\x41          { printf(\"<%c>\", 'A'); }\n"
        ".|\\n          ECHO;\n"
        "%%\n"
        "int main(void) { int a[1] = {0}; a[a[0]] = yylex(); return a[0]; }\n";
    const ScannerRun r = build_and_run_scanner(spec, {}, "ABc abC 123 [[x]] A\n");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "<abc> abC <num:123> [[q]] <A>\n");
}

}   // namespace

namespace {

// The input scanner is generated from src/scan.l; the committed copy must
// be exactly what the built sorn makes of it (else the next build would
// bootstrap from a stale scanner), and it compiles without a warning under
// each compiler at hand with the project's flags.
TEST(ScanRun, CommittedInputScannerIsTheGeneratorsOwnOutput)
{
    const std::string src = std::string(SORN_SOURCE_DIR) + "/src/";
    const RunResult r = run_sorn({"-L", "-o", "scan_generated.cpp", src + "scan.l"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(r.dir + "/scan_generated.cpp") == read_file(src + "scan_generated.cpp"))
        << "src/scan_generated.cpp is stale: run scripts/refresh-scanner.sh";

    for (const char* compiler : {"g++", "clang++"}) {
        if (run_command({"sh", "-c", std::string("command -v ") + compiler}).status != 0)
            continue;
        const RunResult c = run_command({compiler, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra",
                                         "-Werror", "-I", src, src + "scan_generated.cpp"});
        EXPECT_EQ(c.status, 0) << compiler << ":\n" << c.err;
    }
}

}   // namespace
