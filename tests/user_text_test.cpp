// user_text_test.cpp: what the user wrote reaches the compiler unchanged and
// at its own line: prefixed scanners living side by side, the line the
// compiler names for an error in each place user code can stand, and the
// option values that become code.  (The conformance case m4_text runs the
// m4-hostile texts under every table representation.)
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "test_support.h"

namespace {

// Runs the C compiler in `dir`; its result.
RunResult compile(const std::string& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), "cc");
    return run_command(args, "", dir, {"LC_ALL=C"});
}

// Two prefixed scanners, one reentrant and one not, with their headers, in
// one program.  Each scanner's own code calls its functions by the yy
// names; the main program includes both headers and calls the prefixed
// names, and the headers leave the yy names free.
TEST(UserText, TwoPrefixedScannersAndTheirHeadersLinkTogether)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/one.l",
               "%option reentrant prefix=\"one_\" extra-type=\"int\" noyywrap nounput noinput\n"
               "%%\n"
               "[a-z]+  { yyset_extra(yyget_extra(yyscanner) + 1, yyscanner); }\n"
               ".|\\n   ;\n"
               "%%\n"
               "int one_count(const char *text)\n"
               "{\n"
               "\tyyscan_t s;\n"
               "\tint n;\n"
               "\tif (yylex_init_extra(0, &s) != 0)\n"
               "\t\treturn -1;\n"
               "\tyy_scan_string(text, s);\n"
               "\tyylex(s);\n"
               "\tn = yyget_extra(s);\n"
               "\tyylex_destroy(s);\n"
               "\treturn n;\n"
               "}\n");
    write_file(dir + "/two.l",
               "%option prefix=\"two_\" noyywrap nounput noinput\n"
               "%{\n"
               "static int digits;\n"
               "%}\n"
               "%%\n"
               "[0-9]   ++digits;\n"
               ".|\\n   ;\n"
               "%%\n"
               "int two_count(const char *text)\n"
               "{\n"
               "\tYY_BUFFER_STATE b = yy_scan_string(text);\n"
               "\tdigits = 0;\n"
               "\tyylex();\n"
               "\tyy_delete_buffer(b);\n"
               "\tyylex_destroy();\n"
               "\treturn digits;\n"
               "}\n");
    write_file(dir + "/main.c",
               "#include <stdio.h>\n"
               "#include \"one.h\"\n"
               "#include \"two.h\"\n"
               "int one_count(const char *text);\n"
               "int two_count(const char *text);\n"
               "#if defined(yylex) || defined(yylex_init) || defined(yy_scan_string) || defined(yytext)\n"
               "#error the headers leave the default names defined\n"
               "#endif\n"
               "int main(void)\n"
               "{\n"
               "\tprintf(\"%d %d\\n\", one_count(\"ab 12 cd\"), two_count(\"ab 12 cd 3\"));\n"
               "\treturn 0;\n"
               "}\n");
    for (const char* name : {"one", "two"}) {
        RunResult gen = run_sorn({std::string("-o") + name + ".c",
                                  std::string("--header-file=") + name + ".h", std::string(name) + ".l"},
                                 "", dir);
        ASSERT_EQ(gen.status, 0) << gen.err;
    }
    RunResult cc =
        compile(dir, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-o", "both", "main.c", "one.c", "two.c"});
    ASSERT_EQ(cc.status, 0) << cc.err;
    RunResult run = run_command({dir + "/both"}, "", dir);
    EXPECT_EQ(run.out, "2 3\n");
}

// A compile error planted in each place user code can stand: the compiler
// must name the specification and the line of the error.  Every #line
// directive that does not name the specification names the scanner file
// itself, at the line that follows it.
TEST(UserText, CompilerErrorsPointAtTheirLineInTheSpecification)
{
    // Each error is an undeclared identifier named after its line.
    const std::string spec =
        "%top{\n"                              // 1
        "int top_2 = err_2;\n"                 // 2
        "}\n"                                  // 3
        "%{\n"                                 // 4
        "int defs_5 = err_5;\n"                // 5
        "%}\n"                                 // 6
        "\n"                                   // 7
        "  int indented_8 = err_8;\n"          // 8
        "%option noyywrap nounput noinput\n"   // 9
        "%%\n"                                 // 10
        "  int prolog_11 = err_11;\n"          // 11
        "a      { (void) err_12; }\n"          // 12
        "b      {\n"                           // 13
        "           (void) err_14;\n"          // 14
        "       }\n"                           // 15
        "%%\n"                                 // 16
        "\n"                                   // 17
        "int user_18 = err_18;\n";             // 18
    const std::set<int> expected = {2, 5, 8, 11, 12, 14, 18};
    for (const char* file_name : {"scan.l", "yylex [[m4_dnl]].l"}) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/" + file_name, spec);
        RunResult gen = run_sorn({"-o", "scan.c", "--header-file=scan.h", file_name}, "", dir);
        ASSERT_EQ(gen.status, 0) << gen.err;
        RunResult cc = compile(dir, {"-c", "-o", "scan.o", "scan.c"});
        ASSERT_NE(cc.status, 0);

        std::set<int> reported;
        const std::regex located("^(.*):([0-9]+):[0-9]+: error: 'err_([0-9]+)'");
        std::istringstream lines(cc.err);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, located)) {
                EXPECT_EQ(m[1].str(), file_name) << line;
                EXPECT_EQ(m[2].str(), m[3].str()) << line;
                reported.insert(std::stoi(m[3].str()));
            }
        }
        EXPECT_EQ(reported, expected) << cc.err;

        for (const char* out : {"scan.c", "scan.h"}) {
            std::istringstream text(read_file(dir + "/" + out));
            int lineno = 0;
            std::string last;
            for (std::string line; std::getline(text, line);) {
                ++lineno;
                if (line.compare(0, 6, "#line ") == 0 && line.find(file_name) == std::string::npos) {
                    EXPECT_EQ(line, "#line " + std::to_string(lineno + 1) + " \"" + out + "\"") << out;
                }
                last = line;
            }
            EXPECT_NE(last.compare(0, 6, "#line "), 0) << out << " ends with a #line directive";
        }
    }
}

// File names with bytes a C string must escape: every #line directive stays
// one line, and the compiler reads the names back exactly, as __FILE__ in
// each place user code can stand shows.  ISO C mode turns trigraphs on.
TEST(UserText, FileNamesInLineDirectivesAreEscaped)
{
    const std::string spec =
        "%top{\n#include <stdio.h>\nstatic const char* top_file = __FILE__;\n}\n"
        "%{\nstatic const char* defs_file = __FILE__;\n%}\n"
        "%option noyywrap nounput noinput\n"
        "%%\n"
        "a      { printf(\"%s|%s|%s|\", top_file, defs_file, __FILE__); }\n"
        "%%\n"
        "int main(void) { yylex(); printf(\"%s\\n\", __FILE__); return 0; }\n";
    for (const std::string name :
         {"new\nline", "quote\"back\\slash", "tab\tand?\?=trigraph", "control\x01\x7f"}) {
        const std::string dir = make_temp_dir();
        const std::string in = name + ".l", out = name + ".c";
        write_file(dir + "/" + in, spec);
        RunResult gen = run_sorn({"-o", out, in}, "", dir);
        ASSERT_EQ(gen.status, 0) << gen.err;
        std::istringstream text(read_file(dir + "/" + out));
        for (std::string line; std::getline(text, line);) {
            if (line.compare(0, 6, "#line ") == 0) {
                EXPECT_EQ(line.back(), '"') << line;
            }
        }
        RunResult cc = compile(dir, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-o", "scanner", out});
        ASSERT_EQ(cc.status, 0) << cc.err;
        RunResult run = run_command({dir + "/scanner"}, "a", dir);
        EXPECT_EQ(run.out, in + "|" + in + "|" + in + "|" + in + "\n");
    }
}

// A prefix that names an m4 macro (a built-in, one of the skeleton's own,
// or one the header defines from the prefix) stays a prefix, in the scanner
// and in its header; a prefix that cannot begin C identifiers is refused,
// given by -P or by %option, and nothing is written.
TEST(UserText, PrefixesAreNeverReadByM4)
{
    const std::string spec =
        "%option noyywrap nounput noinput\n%%\na  { printf(\"[%s]\", yytext); }\n%%\n"
        "int main(void) { yylex(); return 0; }\n";
    for (const std::string prefix : {"m4_dnl", "YY_G", "M4_YY_", "M4_YY_NOT_", "__gnu__", "m4___gnu__"}) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/scan.l", spec);
        write_file(dir + "/user.c", "#include \"scan.h\"\nint " + prefix + "user(void) { return " + prefix +
                                        "get_lineno(); }\n");
        RunResult gen = run_sorn({"-P", prefix, "--header-file=scan.h", "-o", "scan.c", "scan.l"}, "", dir);
        ASSERT_EQ(gen.status, 0) << prefix << ": " << gen.err;
        RunResult cc =
            compile(dir, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-o", "scanner", "scan.c", "user.c"});
        ASSERT_EQ(cc.status, 0) << prefix << ": " << cc.err;
        EXPECT_EQ(run_command({dir + "/scanner"}, "x a", dir).out, "x [a]") << prefix;
    }
    for (const std::string prefix : {"bad-prefix", "9x", "a]]b", "x$1", "new\nline", "caf\xc3\xa9"}) {
        for (bool in_spec : {false, true}) {
            if (in_spec && prefix.find('\n') != std::string::npos)
                continue;   // it would end the %option line
            const std::string dir = make_temp_dir();
            write_file(dir + "/scan.l", in_spec ? "%option prefix=\"" + prefix + "\"\n" + spec : spec);
            std::vector<std::string> args = {"-o", "scan.c", "scan.l"};
            if (!in_spec)
                args.insert(args.begin(), {"-P", prefix});
            RunResult gen = run_sorn(args, "", dir);
            EXPECT_EQ(gen.status, 1) << prefix;
            EXPECT_NE(gen.err.find("the prefix must begin C identifiers"), std::string::npos)
                << prefix << gen.err;
            EXPECT_FALSE(file_exists(dir + "/scan.c")) << prefix;
        }
    }
}

// -L writes no #line directive at all, %top included.
TEST(UserText, NoLineDirectivesWithDashL)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", "%top{\nint t;\n}\n%{\nint d;\n%}\n%%\na ;\n%%\nint u;\n");
    RunResult gen = run_sorn({"-L", "-o", "scan.c", "--header-file=scan.h", "scan.l"}, "", dir);
    ASSERT_EQ(gen.status, 0) << gen.err;
    for (const char* out : {"scan.c", "scan.h"})
        EXPECT_EQ(read_file(dir + "/" + out).find("#line"), std::string::npos) << out;
}

// Option values that become code come out as written, as does the user's
// code around them, blank lines included (-L leaves no directive to tell
// user code from generated text by).
TEST(UserText, OptionValuesAndBlankLinesAreKept)
{
    const std::string spec =
        "%option noyywrap nounput noinput reentrant extra-type=\"const char * /* m4_dnl [[ */\"\n"
        "%%\n"
        "x  { printf(\"%s %s\\n\", MSG, yyget_extra(yyscanner)); }\n"
        ".|\\n ;\n"
        "%%\n"
        "\n\n\n"
        "int main(void)\n"
        "{\n"
        "\tyyscan_t s;\n"
        "\tif (yylex_init_extra(\"m4_len(abc) ]]\", &s))\n"
        "\t\treturn 1;\n"
        "\tyylex(s);\n"
        "\tyylex_destroy(s);\n"
        "\treturn 0;\n"
        "}\n";
    ScannerRun r = build_and_run_scanner("%top{\n#include <stdio.h>\n}\n" + spec,
                                         {"-L", "-DMSG=\"m4_dnl [[yylex_init]] $1\""}, "x");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "m4_dnl [[yylex_init]] $1 m4_len(abc) ]]\n");
    EXPECT_NE(read_file(r.gen.dir + "/scan.c").find("\n\n\n\nint main(void)"), std::string::npos);
}

// The C++ class named by %option yyclass is written as given.
TEST(UserText, YyclassIsWrittenAsGiven)
{
    const std::string spec =
        "%option c++ yyclass=\"m4_dnl_Lexer\" noyywrap\n"
        "%{\n"
        "#include <cstdio>\n"
        "class m4_dnl_Lexer : public yySornLexer {\n"
        "public:\n"
        "    int yylex() override;\n"
        "};\n"
        "%}\n"
        "%%\n"
        "x  { std::printf(\"x\\n\"); }\n"
        ".|\\n ;\n"
        "%%\n"
        "int main() { m4_dnl_Lexer l; return l.yylex(); }\n";
    ScannerOptions cxx;
    cxx.cplusplus = true;
    ScannerRun r = build_and_run_scanner(spec, {"-+"}, "x", cxx);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "x\n");
}

}  // namespace
