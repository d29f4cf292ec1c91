// seven_bit_test.cpp: bytes above 127 in 7-bit scanners.
//
// A 7-bit scanner's tables have 128 columns.  A byte above 127 matches no
// pattern: a token stops before it (backing up when it stops in a state
// that does not accept), and at the start of a token the default rule takes
// it alone, so it is echoed, or under nodefault the scanner jams through its
// fatal-error path.  Every representation must do the same, never index
// outside a table and never loop; the scanners are compiled with the
// sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::vector<std::string> sanitizer_flags()
{
    return {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined", "-fno-omit-frame-pointer"};
}

enum class Driver { C, Reentrant, CPlusPlus, TablesLoaded };

struct Mode {
    const char* name;
    std::vector<std::string> args;
    Driver driver;
    bool reject_ok;    // the representation supports REJECT
};

const std::vector<Mode>& modes()
{
    static const std::vector<Mode> all = {
        {"7", {"-7"}, Driver::C, true},
        {"7_B", {"-7", "-B"}, Driver::C, true},
        {"7_C", {"-7", "-C"}, Driver::C, true},
        {"7_Ce", {"-7", "-Ce"}, Driver::C, true},
        {"7_Cm", {"-7", "-Cm"}, Driver::C, true},
        {"7_Cem_B", {"-7", "-Cem", "-B"}, Driver::C, true},
        {"Cf", {"-Cf"}, Driver::C, false},
        {"CF", {"-CF"}, Driver::C, false},
        {"f", {"-f"}, Driver::C, false},
        {"F", {"-F"}, Driver::C, false},
        {"7_Cfe", {"-7", "-Cfe"}, Driver::C, false},
        {"7_CFe", {"-7", "-CFe"}, Driver::C, false},
        {"Cfs", {"-Cfs"}, Driver::C, false},
        {"CFs", {"-CFs"}, Driver::C, false},
        {"Cfs_R", {"-Cfs", "-R"}, Driver::Reentrant, false},
        {"7_R", {"-7", "-R"}, Driver::Reentrant, true},
        {"Cf_R", {"-Cf", "-R"}, Driver::Reentrant, false},
        {"7_cxx", {"-7", "-+"}, Driver::CPlusPlus, true},
        {"Cf_cxx", {"-Cf", "-+"}, Driver::CPlusPlus, false},
        {"7_tables", {"-7", "--tables-file=scan.tables"}, Driver::TablesLoaded, true},
        {"Cf_tables", {"-Cf", "--tables-file=scan.tables"}, Driver::TablesLoaded, false},
    };
    return all;
}

std::string driver_text(Driver d)
{
    switch (d) {
    case Driver::C: return corpus_driver(CorpusDriver::C);
    case Driver::Reentrant: return corpus_driver(CorpusDriver::Reentrant);
    case Driver::CPlusPlus: return corpus_driver(CorpusDriver::CPlusPlus);
    case Driver::TablesLoaded: return corpus_driver(CorpusDriver::TablesLoaded);
    }
    return "";
}

// Words, a comment pattern that must back up when a high byte breaks it,
// a keyword, and a rule for every other 7-bit character.  PRINT is printf or
// the C++ stream, so that one specification serves every driver.
std::string spec(bool nodefault, bool with_reject, Driver d)
{
    std::string s = "%option noyywrap nounput noinput";
    s += nodefault ? " nodefault\n" : "\n";
    s += d == Driver::CPlusPlus ? "%{\n#include <cstdio>\n%}\n" : "%{\n#include <stdio.h>\n%}\n";
    s += "%%\n";
    s += "[a-z]+\tprintf(\"<w%d>\", (int) yyleng);\n";
    s += "\"/*\"([^*]|\"*\"+[^*/])*\"*\"+\"/\"\tprintf(\"<c>\");\n";
    s += "abcd\tprintf(\"<abcd>\");\n";
    if (with_reject)
        s += "qq\tREJECT;\n";
    s += ".|\\n\tprintf(\"<%d>\", (int) (unsigned char) yytext[0]);\n";
    s += "%%\n";
    return s + driver_text(d);
}

// Each byte above 127 after a word, inside a comment (which then backs up
// to "/" and "*"), after a keyword prefix ("abc" backs up from the "abcd"
// path) and after a complete comment.  C++ output goes through stdio too,
// so the expected text is the same.
void high_byte_input(std::string& in, std::string& out)
{
    for (int b = 128; b < 256; ++b) {
        const std::string hb(1, static_cast<char>(b));
        in += "ab" + hb + "/*x" + hb + "*/abc" + hb + "qq/**/" + hb + "\n";
        out += "<w2>" + hb + "<47><42><w1>" + hb + "<42><47><w3>" + hb + "<w2><c>" + hb + "<10>";
    }
}

class SevenBit : public ::testing::TestWithParam<size_t> {};

TEST_P(SevenBit, HighBytesAreEchoedByTheDefaultRule)
{
    const Mode& m = modes()[GetParam()];
    std::string in, out;
    high_byte_input(in, out);
    for (bool with_reject : {false, true}) {
        if (with_reject && !m.reject_ok)
            continue;
        ScannerOptions o;
        o.cflags = sanitizer_flags();
        ScannerRun r = build_and_run_scanner(spec(false, with_reject, m.driver), m.args, in, o);
        ASSERT_TRUE(r.ok()) << m.name << (with_reject ? " with REJECT\n" : "\n") << r.describe();
        EXPECT_EQ(r.run.out, out) << m.name << (with_reject ? " with REJECT" : "");
    }
}

TEST_P(SevenBit, NodefaultJamsOnAHighByte)
{
    const Mode& m = modes()[GetParam()];
    ScannerOptions o;
    o.cflags = sanitizer_flags();
    for (const char* in : {"ab\xe9"
                           "cd",
                           "/*x\xff*/", "\x80"}) {
        ScannerRun r = build_and_run_scanner(spec(true, false, m.driver), m.args, in, o);
        ASSERT_EQ(r.gen.status, 0) << r.describe();
        ASSERT_EQ(r.compile.status, 0) << r.describe();
        EXPECT_EQ(r.run.status, 2) << m.name << "\n" << r.describe();
        EXPECT_NE(r.run.err.find("sorn scanner jammed"), std::string::npos) << r.describe();
        EXPECT_EQ(r.run.err.find("runtime error"), std::string::npos) << r.describe();
        EXPECT_EQ(r.run.err.find("AddressSanitizer"), std::string::npos) << r.describe();
    }
}

// A byte above 127 that reaches the buffer after it was filled clean: in
// a later read (the input arrives five bytes at a time), pushed back by
// unput(), written into yytext by an action and given back by yyless(), or
// in a string buffer switched to and away from.  The 7-bit full tables run
// a loop without the range test while the buffer is known to be free of
// such bytes; every representation must echo each high byte through the
// default rule, as the compressed tables do.
std::string late_high_byte_spec(bool reentrant)
{
    const std::string arg = reentrant ? ", yyscanner" : "";
    return "%option noyywrap noinput" + std::string(reentrant ? " reentrant" : "") +
           "\n%{\n#include <stdio.h>\n"
           "#define YY_INPUT(buf, result, max) \\\n"
           "    (result) = (int) fread(buf, 1, (max) < 5 ? (size_t) (max) : 5, yyin)\n"
           "static YY_BUFFER_STATE saved, str;\n%}\n%%\n"
           "[a-z]+\tprintf(\"<w%d>\", (int) yyleng);\n"
           "U\tunput((char) 0xe9);\n"
           "L[a-z]+\t{ yytext[2] = (char) 0xf0; yyless(2); printf(\"<L>\"); }\n"
           "S\t{ saved = YY_CURRENT_BUFFER; str = yy_scan_string(\"xy\\xe9z\"" +
           arg +
           ");"
           " yy_switch_to_buffer(str" +
           arg +
           "); }\n"
           "<<EOF>>\t{ if (!str) yyterminate(); yy_switch_to_buffer(saved" +
           arg +
           ");"
           " yy_delete_buffer(str" +
           arg +
           "); str = NULL; }\n"
           ".|\\n\tprintf(\"<%d>\", (int) (unsigned char) yytext[0]);\n%%\n" +
           (reentrant ? "int main(void) { yyscan_t s; yylex_init(&s); yyset_in(stdin, s);"
                        " yylex(s); yylex_destroy(s); return 0; }\n"
                      : "int main(void) { yylex(); return 0; }\n");
}

TEST(SevenBitLate, HighBytesAfterACleanFill)
{
    const std::string in =
        "abc U de Lxyz fg S hi abcdefghijklmnopqrstuvwxyz abc\xe9xyz\n"
        "S U Lab\n";
    ScannerOptions o;
    o.cflags = sanitizer_flags();
    // The compressed tables test every byte: their output is the reference.
    ScannerRun ref = build_and_run_scanner(late_high_byte_spec(false), {"-7"}, in, o);
    ASSERT_TRUE(ref.ok()) << ref.describe();
    // Pushed back, written and given back, in the string buffer, in a late read.
    for (const char* echoed : {"<32>\xe9<32><w2>", "<L>\xf0<w1>", "<w2>\xe9<w1><32><w2>", "<w3>\xe9<w3>"})
        EXPECT_NE(ref.run.out.find(echoed), std::string::npos) << ref.run.out;
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"-Cf"}, false}, {{"-CF"}, false}, {{"-Cf", "-B"}, false}, {{"-7", "-Cfe"}, false},
        {{"-Cf", "-R"}, true}, {{"-CF", "-R"}, true}, {{"-7", "-R"}, true},
        {{"-Cfs"}, false}, {{"-CFs"}, false}, {{"-Cfs", "-R"}, true}};
    // clang-format on
    for (const auto& c : cases) {
        ScannerRun r = build_and_run_scanner(late_high_byte_spec(c.second), c.first, in, o);
        ASSERT_TRUE(r.ok()) << c.first[0] << "\n" << r.describe();
        EXPECT_EQ(r.run.out, ref.run.out) << c.first[0] << (c.first.size() > 1 ? " " + c.first[1] : "");
    }
}

std::string mode_name(const ::testing::TestParamInfo<size_t>& info) { return modes()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Modes, SevenBit, ::testing::Range<size_t>(0, modes().size()), mode_name);

}  // namespace
