// Tests of the symbol tables and the start-condition table (sym.cpp), and of
// the character check the pattern builders rely on.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "sorndef.h"

namespace {

// A fresh Specification with an empty condition table and NFA at the
// start-up capacities, and a builder over it.  Messages name rules.l:12.
class SymTest : public ::testing::Test {
protected:
    // The fixture object is new for each test, but diagnostics is a global that outlives it, so
    // the position and the error count are set again here. Without that, an error counted in one
    // test would show up in the next.
    void SetUp() override
    {
        settings.csize = 256;
        settings.useecs = 0;
        settings.program_name = "sorn";
        diagnostics.position.file = "rules.l";
        diagnostics.position.line = 12;
        diagnostics.syntaxerror = 0;

        // The arrays and current_max_scs must agree, as the table takes this number for the real
        // length of its arrays. ConditionTableGrowth depends on the value 40.
        scs.current_max_scs = 40;
        for (auto* a : {&scs.scset, &scs.scbol, &scs.scxclu, &scs.sceof})
            allocate_array(*a, scs.current_max_scs);
        allocate_array(scs.scname, scs.current_max_scs);

        nfa.current_mns = 2000;
        nfa.maximum_mns = MAXIMUM_MNS;
        // These arrays are indexed by state number, so they share one length, current_mns.
        for (auto* a : {&nfa.firstst, &nfa.lastst, &nfa.finalst, &nfa.transchar, &nfa.trans1, &nfa.trans2,
                        &nfa.accptnum, &nfa.assoc_rule, &nfa.state_type})
            allocate_array(*a, nfa.current_mns);
    }

    Settings settings;
    Specification spec;
    // The three references are shorthand for parts of spec, so what a test reads through them is
    // what the builder changes.
    ScTable& scs = spec.scs;
    NfaStore& nfa = spec.nfa;
    SymbolTables& symbols = spec.symbols;
    // Declared after settings and spec because members are initialised in declaration order and
    // the builder takes both.
    NfaBuilder build{settings, spec};
};

// The hash doubles the running value, adds the next byte and reduces by the table size. "\xff"
// gives 255 % 101 = 53, which a signed char of -1 would not; "ab" in 7 buckets gives 292 % 7 = 5.
TEST_F(SymTest, HashFunction)
{
    struct Case {
        const char* str;
        int size;
        int bucket;
    };
    // "ab": (97 * 2 + 98) % 101 = 90; bytes count as unsigned.
    for (const Case& c :
         {Case{"", 101, 0}, Case{"a", 101, 97}, Case{"ab", 101, 90}, Case{"\xff", 101, 53}, Case{"ab", 7, 5}})
        EXPECT_EQ(hashfunct(c.str, c.size), c.bucket) << c.str;
}

TEST_F(SymTest, ChainsAndMissingEntries)
{
    // Null heads mean empty chains, so the table must start zeroed.
    hash_entry* table[7] = {};
    std::deque<hash_entry> entries;
    char first[] = "ab";    // bucket 5 of 7
    char second[] = "bb";   // (98 * 2 + 98) % 7 = 0
    char colliding[] = "o";  // 111 % 7 = 6
    char value[] = "v";
    EXPECT_EQ(addsym(entries, first, value, 1, table, 7), 0);
    EXPECT_EQ(addsym(entries, second, nullptr, 2, table, 7), 0);
    EXPECT_EQ(addsym(entries, colliding, nullptr, 3, table, 7), 0);
    // A separate array with the same text shows that duplicates are found by comparing characters,
    // not addresses. The lookup below still gives 1, not 9, so the refused call changed nothing.
    char again[] = "ab";
    EXPECT_EQ(addsym(entries, again, nullptr, 9, table, 7), -1);

    EXPECT_EQ(findsym("ab", table, 7)->int_val, 1);
    EXPECT_STREQ(findsym("ab", table, 7)->str_val, "v");
    EXPECT_EQ(findsym("o", table, 7)->int_val, 3);

    // A miss returns a shared entry with null fields rather than a null pointer, so callers test
    // the fields. "zz" falls in the empty bucket 2 (366 % 7), while "yy" falls in bucket 6 (363 %
    // 7) and has to walk past "o".
    hash_entry* missing = findsym("zz", table, 7);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing, findsym("yy", table, 7));
    EXPECT_EQ(missing->name, nullptr);
    EXPECT_EQ(missing->str_val, nullptr);
    EXPECT_EQ(missing->int_val, 0);

    // The newest of colliding names heads the chain.
    char late[] = "v";   // 118 % 7 = 6
    EXPECT_EQ(addsym(entries, late, nullptr, 4, table, 7), 0);
    EXPECT_EQ(table[6]->int_val, 4);
    EXPECT_EQ(table[6]->next->int_val, 3);
    EXPECT_EQ(table[6]->next->prev, table[6]);
}

TEST_F(SymTest, NameDefinedTwiceKeepsTheFirst)
{
    ndinstal(symbols, "digit", reinterpret_cast<const unsigned char*>("[0-9]"));
    EXPECT_EQ(ndlookup(symbols, "undefined_name"), nullptr);
    testing::internal::CaptureStderr();
    ndinstal(symbols, "digit", reinterpret_cast<const unsigned char*>("[0-7]"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rules.l:12: name defined twice\n");
    // A second definition counts as a syntax error but does not end the run, and the first text
    // stays.
    EXPECT_EQ(diagnostics.syntaxerror, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(ndlookup(symbols, "digit")), "[0-9]");
}

TEST_F(SymTest, StartConditionsOwnTwoEpsilonStates)
{
    scinstal(build, symbols, scs, "INITIAL", 0);
    scinstal(build, symbols, scs, "COMMENT", 1);
    EXPECT_EQ(sclookup(symbols, "INITIAL"), 1);
    EXPECT_EQ(sclookup(symbols, "COMMENT"), 2);
    // Zero means "not declared", which is why rows are numbered from 1.
    EXPECT_EQ(sclookup(symbols, "UNDECLARED"), 0);
    EXPECT_STREQ(scs.scname[2], "COMMENT");
    EXPECT_EQ(scs.scxclu[2], 1);
    EXPECT_EQ(scs.sceof[2], 0);
    // Two states for each of two conditions: condition n gets states 2n - 1 and 2n, the second for
    // the beginning of a line.
    EXPECT_EQ(nfa.numeps, 4);
    EXPECT_EQ(scs.scset[1], 1);
    EXPECT_EQ(scs.scbol[1], 2);
    EXPECT_EQ(scs.scset[2], 3);
    EXPECT_EQ(scs.scbol[2], 4);
    EXPECT_EQ(nfa.transchar[scs.scbol[2]], EPS_SYMBOL);
}

TEST_F(SymTest, ConditionDeclaredTwiceConsumesARow)
{
    scinstal(build, symbols, scs, "TWICE", 0);
    testing::internal::CaptureStderr();
    scinstal(build, symbols, scs, "TWICE", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rules.l:12: start condition TWICE declared twice\n");
    // The refused name still takes row 2 with its own exclusive flag, but the lookup keeps leading
    // to row 1. Row numbers therefore do not count distinct names.
    EXPECT_EQ(scs.lastsc, 2);
    EXPECT_EQ(sclookup(symbols, "TWICE"), 1);
    EXPECT_EQ(scs.scxclu[1], 0);
    EXPECT_EQ(scs.scxclu[2], 1);
}

TEST_F(SymTest, ConditionTableGrowth)
{
    // Row 0 is unused, so 40 slots hold rows 1 to 39: this condition and the 38 from the loop. Row
    // 40 is the first that needs more room, and each growth adds 40.
    scinstal(build, symbols, scs, "G_INITIAL", 0);
    for (int i = 1; i <= 38; ++i)
        scinstal(build, symbols, scs, ("G_SC" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(scs.current_max_scs, 40);
    scinstal(build, symbols, scs, "G_SC39", 0);   // row 40
    EXPECT_EQ(scs.current_max_scs, 80);
    EXPECT_EQ(scs.growths, 1);
    for (int i = 40; i <= 78; ++i)
        scinstal(build, symbols, scs, ("G_SC" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(scs.current_max_scs, 80);
    scinstal(build, symbols, scs, "G_SC79", 0);   // row 80
    EXPECT_EQ(scs.current_max_scs, 120);
    EXPECT_EQ(scs.growths, 2);
    // The row that set off the growth must land in the enlarged array, under its own number.
    EXPECT_STREQ(scs.scname[40], "G_SC39");
    EXPECT_EQ(sclookup(symbols, "G_SC79"), 80);
}

TEST(CheckCharTest, OutOfRangeCodesEndTheRun)
{
    struct Case {
        int set_size;
        int c;
        const char* err;   // nullptr: accepted
    };
    // The messages print the code in octal: 200 is 310 and 300 is 454. A code above 255 is a bad
    // character even for a 128-character set, so the advice about -8 is kept for codes that flag
    // would allow.
    const Case cases[] = {
        {128, 200, "sorn: scanner requires -8 flag to use the character \\310\n"},
        {256, 300, "sorn: bad character '\\454' detected in check_char()\n"},
        {128, 300, "sorn: bad character '\\454' detected in check_char()\n"},
        {128, 127, nullptr},
        {256, 255, nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        if (c.err) {
            EXPECT_THROW(check_char(c.c, c.set_size), sorn_exit) << c.c;
        } else {
            EXPECT_NO_THROW(check_char(c.c, c.set_size)) << c.c;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err ? c.err : "") << c.c;
    }
}

}   // namespace
