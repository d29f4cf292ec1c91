// utf8_scanner_test.cpp: generated UTF-8 scanners, compiled and run under
// every table representation, against ICU's own answers.
//
// The property test gives a scanner one line per (property, code point)
// pair, tagged with the property's letter; its rules print 1 when the
// tagged property class matches the code point and 0 when only the
// catch-all '.' does.  The expected answers come from ICU's character API
// (u_charType, uscript_getScript, u_hasBinaryProperty), not from the set
// API the generator uses.  The case-folding test does the same for
// (?i:c) against u_foldCase.  Set SORN_UTF8_FULL=1 to sample every 7th
// scalar value instead of every 251st.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "codepoint_set.h"
#include "test_support.h"

namespace {

const std::vector<std::vector<std::string>>& representations()
{
    static const std::vector<std::vector<std::string>> all = {
        {}, {"-Cf"}, {"-CF"}, {"-f"}, {"-F"}, {"-C"}, {"-Ce"}, {"-Cm"}, {"-Cfe"}, {"-CFe"}, {"-Ca"}, {"-Cr"},
    };
    return all;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text.empty() ? "(default)" : text;
}

// Scalar values to try: every few, the ends of every UTF-8 length and of
// the surrogate gap, and a run of ASCII and Latin-1.
std::vector<code_point> sample()
{
    const char* full = std::getenv("SORN_UTF8_FULL");
    const code_point step = full && *full ? 7 : 251;
    std::vector<code_point> out;
    for (code_point c = 0x21; c < 0x180; ++c)
        out.push_back(c);
    for (code_point c = 0x180; c <= MAX_CODE_POINT; c += step)
        if (is_scalar_value(c))
            out.push_back(c);
    for (code_point c : {0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu})
        out.push_back(c);
    return out;
}

struct Property {
    char tag;
    const char* pattern;
    bool (*icu)(UChar32);
};

// clang-format off
const Property properties[] = {
    {'a', R"(\p{L})", [](UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; }},
    {'b', R"(\p{Lu})", [](UChar32 c) { return u_charType(c) == U_UPPERCASE_LETTER; }},
    {'c', R"(\p{Nd})", [](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }},
    {'d', R"(\p{Greek})", [](UChar32 c) {
         UErrorCode e = U_ZERO_ERROR;
         return uscript_getScript(c, &e) == USCRIPT_GREEK;
     }},
    {'e', R"(\p{Script=Han})", [](UChar32 c) {
         UErrorCode e = U_ZERO_ERROR;
         return uscript_getScript(c, &e) == USCRIPT_HAN;
     }},
    {'f', R"(\p{Alphabetic})", [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0; }},
    {'g', R"(\P{L})", [](UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) == 0; }},
    {'h', R"([\p{Lu}\p{Nd}_])", [](UChar32 c) {
         return c == '_' || u_charType(c) == U_UPPERCASE_LETTER || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
     }},
    {'i', R"([^\p{L}\n])", [](UChar32 c) { return c != '\n' && (U_GET_GC_MASK(c) & U_GC_L_MASK) == 0; }},
    {'j', R"([\p{L}]{-}[\p{Latin}])", [](UChar32 c) {
         UErrorCode e = U_ZERO_ERROR;
         return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && uscript_getScript(c, &e) != USCRIPT_LATIN;
     }},
};
// clang-format on

TEST(Utf8Scanner, PropertyClassesAgreeWithIcu)
{
    std::string spec = "%option utf8 noyywrap nounput noinput\n%{\n#include <stdio.h>\n%}\n%%\n";
    for (const Property& p : properties)
        spec += std::string(1, p.tag) + p.pattern + "\\n  putchar('1');\n";
    spec += "[a-z].\\n  putchar('0');\n";
    spec += "%%\nint main(void) { yylex(); return 0; }\n";

    std::string input, want;
    for (const Property& p : properties)
        for (code_point c : sample()) {
            input += std::string(1, p.tag) + utf8_string(c) + "\n";
            want += p.icu(static_cast<UChar32>(c)) ? '1' : '0';
        }

    for (const auto& args : representations()) {
        ScannerRun r = build_and_run_scanner(spec, args, input);
        ASSERT_TRUE(r.ok()) << joined(args) << "\n" << r.describe();
        ASSERT_EQ(r.run.out.size(), want.size()) << joined(args);
        const std::vector<code_point> codes = sample();
        int shown = 0;
        for (std::size_t i = 0; i < want.size() && shown < 5; ++i)
            if (r.run.out[i] != want[i]) {
                ADD_FAILURE() << joined(args) << ": " << properties[i / codes.size()].pattern << " on U+"
                              << std::hex << static_cast<unsigned>(codes[i % codes.size()]) << ": got "
                              << r.run.out[i] << ", ICU says " << want[i];
                ++shown;
            }
    }
}

// (?i:c) matches exactly the code points whose simple case folding is
// that of c.  Each rule is one cased character; each input line one
// candidate: the other members of its orbit and its neighbours.
TEST(Utf8Scanner, CaseFoldingAgreesWithIcu)
{
    std::vector<code_point> cased;
    std::vector<UChar32> folds_taken;
    for (code_point c = 0x41; c <= MAX_CODE_POINT && cased.size() < 60; c += c < 0x600 ? 13 : 97) {
        const UChar32 f = u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT);
        bool has_other_case = f != static_cast<UChar32>(c);
        for (code_point d = 0; d <= 0x1FFFF && !has_other_case; ++d)
            has_other_case = d != c && u_foldCase(static_cast<UChar32>(d), U_FOLD_CASE_DEFAULT) == f;
        bool taken = false;
        for (UChar32 t : folds_taken)
            taken = taken || t == f;
        if (has_other_case && !taken && is_scalar_value(c)) {
            cased.push_back(c);
            folds_taken.push_back(f);
        }
    }
    ASSERT_GE(cased.size(), 40u);

    std::string spec = "%option utf8 noyywrap nounput noinput\n%{\n#include <stdio.h>\n%}\n%%\n";
    for (std::size_t k = 0; k < cased.size(); ++k) {
        char rule[64];
        std::snprintf(rule, sizeof rule, "(?i:\\u{%X})\\n  printf(\"%zu \");\n",
                      static_cast<unsigned>(cased[k]), k);
        spec += rule;
    }
    spec += ".\\n  printf(\"- \");\n%%\nint main(void) { yylex(); return 0; }\n";

    std::string input, want;
    for (std::size_t k = 0; k < cased.size(); ++k) {
        const UChar32 f = u_foldCase(static_cast<UChar32>(cased[k]), U_FOLD_CASE_DEFAULT);
        std::vector<code_point> candidates = {cased[k] - 1, cased[k] + 1, static_cast<code_point>(f)};
        for (code_point d = 0; d <= 0x1FFFF; ++d)
            if (u_foldCase(static_cast<UChar32>(d), U_FOLD_CASE_DEFAULT) == f)
                candidates.push_back(d);
        for (code_point d : candidates) {
            if (!is_scalar_value(d) || d == '\n')
                continue;
            input += utf8_string(d) + "\n";
            // The first rule whose orbit holds d.
            const UChar32 fd = u_foldCase(static_cast<UChar32>(d), U_FOLD_CASE_DEFAULT);
            std::string token = "- ";
            for (std::size_t j = 0; j < cased.size(); ++j)
                if (u_foldCase(static_cast<UChar32>(cased[j]), U_FOLD_CASE_DEFAULT) == fd) {
                    token = std::to_string(j) + " ";
                    break;
                }
            want += token;
        }
    }

    for (const auto& args : {std::vector<std::string>{}, {"-Cf"}, {"-CF"}, {"-Cm"}}) {
        ScannerRun r = build_and_run_scanner(spec, args, input);
        ASSERT_TRUE(r.ok()) << joined(args) << "\n" << r.describe();
        EXPECT_EQ(r.run.out, want) << joined(args);
    }
}

// The command-line option and %option utf8 mean the same; without UTF-8
// mode the new escapes keep their old meaning (\u is u, \p{L} is p and
// the definition L).
TEST(Utf8Scanner, OptionSpellingsAndOldMeaningOfEscapes)
{
    const std::string rules =
        "%%\n\\u{3B1}+  printf(\"alpha\");\n.|\\n  ;\n%%\nint main(void) { yylex(); return 0; }\n";
    ScannerRun a = build_and_run_scanner("%option noyywrap\n" + rules, {"--utf8"}, "\xCE\xB1\xCE\xB1");
    ScannerRun b = build_and_run_scanner("%option utf8 noyywrap\n" + rules, {}, "\xCE\xB1\xCE\xB1");
    ASSERT_TRUE(a.ok()) << a.describe();
    ASSERT_TRUE(b.ok()) << b.describe();
    EXPECT_EQ(a.run.out, "alpha");
    EXPECT_EQ(b.run.out, "alpha");

    const std::string old =
        "%option noyywrap\nL x\n%%\n\\p{L}  printf(\"[%s]\", yytext);\n\\u{2}  printf(\"(%s)\", yytext);\n"
        ".|\\n  ;\n%%\nint main(void) { yylex(); return 0; }\n";
    ScannerRun c = build_and_run_scanner(old, {}, "px uu u");
    ASSERT_TRUE(c.ok()) << c.describe();
    EXPECT_EQ(c.run.out, "[px](uu)");
}

}   // namespace
