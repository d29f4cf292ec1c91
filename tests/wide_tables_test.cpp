// wide_tables_test.cpp: tables whose entries outgrow 16 bits.
//
// (a|b)*a(a|b){16} has 131079 DFA states.  A full table names states in
// its entries, so without -Ca it must become 32-bit by itself: a 16-bit
// table would wrap the state numbers and the scanner would stop matching.
// A small automaton keeps the 16-bit table.  The scanners are compiled and
// run, from the scanner text and from a tables file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string spec(int k)
{
    return "%option noyywrap nounput noinput\n%{\n#include <stdio.h>\n%}\n%%\n"
           "(a|b)*a(a|b){" +
           std::to_string(k) +
           "}\tprintf(\"<%d>\", (int) yyleng);\n"
           ".|\\n\tECHO;\n%%\n"
           "int main(int argc, char **argv)\n{\n"
           "#ifdef LOAD_TABLES\n"
           "\tFILE* t = argc > 1 ? fopen(argv[1], \"rb\") : NULL;\n"
           "\tif (!t || yytables_fload(t) != 0)\n\t\treturn 3;\n"
           "\tfclose(t);\n"
           "#else\n\t(void) argc;\n\t(void) argv;\n#endif\n"
           "\tyylex();\n\treturn 0;\n}\n";
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    bool from_tables_file;
};

TEST(WideTables, FullTableOfManyStatesMatches)
{
    // A match needs an "a" exactly 17 characters from its end.
    const std::string b16(16, 'b');
    const std::string in =
        "b" + b16 + "a" + b16 + "\n" + "a" + std::string(15, 'b') + "\n" + "b" + std::string(26, 'a') + "b\n";
    const std::string out = "<34>\na" + std::string(15, 'b') + "\n<28>\n";
    const std::vector<Case> cases = {
        {"-Cfe", {"-Cfe"}, false},
        {"-Cfe, tables file", {"-Cfe", "--tables-file=scan.tables"}, true},
        {"-CFe", {"-CFe"}, false},
    };
    for (const Case& c : cases) {
        ScannerOptions o;
        if (c.from_tables_file) {
            o.cflags = {"-DLOAD_TABLES"};
            o.run_args = {"scan.tables"};
        }
        ScannerRun r = build_and_run_scanner(spec(16), c.args, in, o);
        ASSERT_TRUE(r.ok()) << c.name << "\n" << r.describe();
        EXPECT_EQ(r.run.out, out) << c.name;
        if (c.args[0] == "-Cfe") {
            const std::string text = read_file(r.gen.dir + "/scan.c");
            EXPECT_NE(text.find("yyconst sorn_int32_t *yy_row"), std::string::npos) << c.name;
        }
    }
}

TEST(WideTables, SmallFullTableStaysNarrow)
{
    ScannerRun r = build_and_run_scanner(spec(4), {"-Cfe"}, "abbbb\nbbbb\n");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "<5>\nbbbb\n");
    const std::string text = read_file(r.gen.dir + "/scan.c");
    EXPECT_NE(text.find("static yyconst sorn_int16_t yy_nxt[][5]"), std::string::npos);
}

}  // namespace
