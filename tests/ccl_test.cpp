// Tests of the character-class store (ccl.cpp) and the equivalence classes
// (ecs.cpp) built over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ccl.h"
#include "ecs.h"
#include "nfa.h"
#include "spec.h"
#include "test_support.h"

namespace {

// Drives the class store and the equivalence-class code in the order the rule parser uses them. A
// class is filled, optionally negated, sorted and used to split the partition of character codes;
// only then are the groups numbered and the members rewritten. All fixture tests share one
// specification, rebuilt before each test, and some rebuild it again for a 7-bit set or for
// equivalence classes. The last test leaves the fixture aside and runs generated scanners.
class CclTest : public ::testing::Test {
protected:
    void SetUp() override { reset_store(256, false); }

    // Empty class store and NFA with the start-up capacities; the
    // equivalence class lists as check_options leaves them for the given
    // settings.
    void reset_store(int set_size, bool with_ecs)
    {
        settings = Settings{};
        settings.csize = set_size;
        settings.useecs = with_ecs;
        settings.program_name = "sorn";
        // Assigned in place, so the references ccls, nfa and ecs stay bound to its members. The
        // allocations have to follow, since the assignment replaces the stores they fill.
        spec = Specification{};
        ccls.allocate_initial();
        nfa.allocate_initial(false);

        for (int c = 1; c <= settings.csize; ++c) {
            if (with_ecs) {
                // All codes start in one doubly linked group: ecgroup holds the previous code and
                // nextecm the next. NUL takes part as code csize, because 0 marks the end of a
                // list.
                ecs.ecgroup[c] = c - 1;
                ecs.nextecm[c - 1] = c;
            } else {
                ecs.ecgroup[c] = c;
                ecs.nextecm[c] = NO_SUBSCRIPT;
            }
        }
        if (with_ecs) {
            // The loop's first pass set nextecm[0] to 1. Entry 0 is no member of the chain, so it
            // is cleared, and the last code gets 0 as its end mark.
            ecs.ecgroup[1] = 0;
            ecs.nextecm[0] = 0;
            ecs.nextecm[settings.csize] = 0;
        }
    }

    int make_class(const std::string& members, bool negated = false)
    {
        const int cl = cclinit(ccls);
        // The unsigned type keeps bytes from 0x80 up as positive codes. The class is filled before
        // another is opened, since classes lie back to back in ccltbl.
        for (unsigned char c : members)
            ccladd(ccls, settings.csize, cl, c);
        if (negated)
            cclnegate(ccls, cl);
        return cl;
    }

    // Reads the stored list as it is: for a negated class these are the excluded characters, and
    // after number_classes with equivalence classes on they are group numbers.
    std::vector<int> members_of(int cl) const
    {
        return std::vector<int>(ccls.ccltbl.begin() + ccls.cclmap[cl],
                                ccls.ccltbl.begin() + ccls.cclmap[cl] + ccls.ccllen[cl]);
    }

    // What the rule parser does with a class used in a pattern.
    int use_class_in_pattern(int cl)
    {
        // cclcmp puts NUL last, which matches its place as code csize at the end of the chain that
        // mkeccl splits.
        std::qsort(&ccls.ccltbl[ccls.cclmap[cl]], ccls.ccllen[cl], sizeof(ccl_member), cclcmp);
        if (settings.useecs)
            mkeccl(&ccls.ccltbl[ccls.cclmap[cl]], ccls.ccllen[cl], ecs.nextecm, ecs.ecgroup, settings.csize,
                   settings.csize);
        // A negative symbol stands for a class number, a positive one for a character.
        return b.mkstate(-cl);
    }

    // What readin does once the rules are parsed.
    void number_classes()
    {
        ecs.numecs = settings.useecs ? cre8ecs(ecs.nextecm, ecs.ecgroup, settings.csize) : settings.csize;
        // Has to follow the numbering: NUL was handled as code csize, so its result is copied to
        // index 0. The sign is then dropped for NUL_ec, because members other than the lowest of a
        // group hold the negated number.
        ecs.ecgroup[0] = ecs.ecgroup[settings.csize];
        ecs.NUL_ec = std::abs(ecs.ecgroup[0]);
        if (settings.useecs)
            ccl2ecl(ccls, ecs);
    }

    std::string listed(const int* cset) const
    {
        testing::internal::CaptureStdout();
        list_character_set(stdout, settings.csize, cset);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    std::string dumped(int cl) const
    {
        testing::internal::CaptureStdout();
        dump_cclp(stdout, ccls, settings.csize, cl);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    Settings settings;
    Specification spec;
    // These references and the builder come after settings and spec because members are
    // initialised in declaration order.
    CclStore& ccls = spec.ccls;
    NfaStore& nfa = spec.nfa;
    EcsStore& ecs = spec.ecs;
    NfaBuilder b{settings, spec};
};

TEST_F(CclTest, ClassesArePackedBackToBack)
{
    const int a = make_class("abca");   // the second 'a' is dropped
    const int b = cclinit(ccls);
    const int c = make_class("\n\nx");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(ccls.cclmap[a], 0);
    EXPECT_EQ(members_of(a), (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_EQ(ccls.cclmap[b], 3);
    EXPECT_EQ(ccls.ccllen[b], 0);
    // The empty class b took no slot, so c starts at the same offset, 3.
    EXPECT_EQ(ccls.cclmap[c], 3);
    EXPECT_EQ(members_of(c), (std::vector<int>{'\n', 'x'}));
    EXPECT_EQ(ccls.ccl_has_nl[c], 1);
    EXPECT_EQ(ccls.lastccl, 3);
}

TEST_F(CclTest, NegationFlipsNewlineMatching)
{
    const int with_nl = make_class("a\n", true);
    const int without = make_class("a", true);
    EXPECT_EQ(ccls.ccl_has_nl[with_nl], 0);
    EXPECT_EQ(ccls.ccl_has_nl[without], 1);
    EXPECT_FALSE(ccl_contains(ccls, without, 'a'));
    EXPECT_TRUE(ccl_contains(ccls, without, 'b'));
    // Negation sets a flag and leaves the list alone; the newline flag is what flips.
    EXPECT_EQ(members_of(without), (std::vector<int>{'a'}));
}

TEST_F(CclTest, SetDifferenceAndUnion)
{
    std::string lower;
    for (char c = 'a'; c <= 'z'; ++c)
        lower += c;
    // The two inner classes may be created in either order, so nothing here relies on their
    // numbers. 26 letters less 5 vowels leave 21.
    const int consonants = ccl_set_diff(ccls, settings.csize, make_class(lower), make_class("aeiou"));
    EXPECT_EQ(ccls.ccllen[consonants], 21);
    EXPECT_EQ(dumped(consonants), "[ b-d  f-h  j-n  p-t  v-z ]");
    EXPECT_FALSE(ccls.cclng[consonants]);

    // Subtracting an empty class turns the negated form into an explicit list: 256 codes less 'a'
    // give 255, starting with NUL.
    const int not_a = ccl_set_diff(ccls, settings.csize, make_class("a", true), cclinit(ccls));
    EXPECT_EQ(members_of(not_a).front(), 0);
    EXPECT_EQ(ccls.ccllen[not_a], 255);
    EXPECT_EQ(dumped(not_a), "[ \\000-`  b-\\377 ]");

    const int un = ccl_set_union(ccls, settings.csize, make_class("a", true), make_class("b"));
    EXPECT_FALSE(ccls.cclng[un]);
    EXPECT_EQ(members_of(un), (std::vector<int>{'a', 'b'}));
}

TEST_F(CclTest, CaseHelpers)
{
    struct Case {
        int c1, c2, covers;
    };
    // A range passes when each letter in it has its other case in it too. A-z does, 0-9 has no
    // letters, and Z-a fails because it holds 'Z' without 'z'.
    for (const Case& c :
         {Case{'A', 'z', 1}, Case{'a', 'z', 0}, Case{'0', '9', 1}, Case{'A', 'Z', 0}, Case{'Z', 'a', 0}})
        EXPECT_EQ(range_covers_case(c.c1, c.c2), c.covers) << char(c.c1) << "-" << char(c.c2);
    EXPECT_EQ(reverse_case('q'), 'Q');
    EXPECT_EQ(reverse_case('Q'), 'q');
    EXPECT_EQ(reverse_case('['), '[');
    EXPECT_FALSE(has_case('5'));
}

TEST_F(CclTest, ReadableForm)
{
    struct Case {
        int c;
        const char* text;
    };
    for (const Case& c :
         {Case{10, "\\n"}, Case{7, "\\a"}, Case{13, "\\r"}, Case{32, "' '"}, Case{65, "A"},
          Case{127, "\\177"}, Case{0, "\\000"}, Case{255, "\\377"}, Case{1, "\\001"}, Case{126, "~"}})
        EXPECT_STREQ(ReadableForm(c.c).c_str(), c.text) << c.c;
}

TEST_F(CclTest, ListCharacterSet)
{
    struct Case {
        int set_size;
        std::vector<int> codes;
        const char* text;
    };
    std::vector<int> all7(128);
    for (int i = 0; i < 128; ++i)
        all7[i] = i;
    // Neighbouring codes join into a range even when there are just two, as in ' '-!. A run
    // reaching the last code must still be closed, which the 128-code case checks with \177.
    const std::vector<Case> cases = {
        {256, {'a', 'b', 'c', 'x'}, "[ a-c  x ]"},
        {256, {}, "[]"},
        {128, all7, "[ \\000-\\177 ]"},
        {256, {' ', '!', 255}, "[ ' '-!  \\377 ]"},
        {256, {0, 2}, "[ \\000  \\002 ]"},
    };
    for (const Case& c : cases) {
        settings.csize = c.set_size;
        std::vector<int> cset(256, 0);
        for (int code : c.codes)
            cset[code] = 1;
        EXPECT_EQ(listed(cset.data()), c.text);
    }
}

TEST_F(CclTest, ComparatorSortsNulLast)
{
    // The explicit length keeps the embedded NUL, where a plain literal would end after "c".
    const int cl = make_class(std::string("c\0a\x80", 4));
    std::qsort(&ccls.ccltbl[ccls.cclmap[cl]], ccls.ccllen[cl], sizeof(ccl_member), cclcmp);
    EXPECT_EQ(members_of(cl), (std::vector<int>{'a', 'c', 0x80, 0}));
}

TEST_F(CclTest, GrowthPoints)
{
    const int reallocs = ccls.growths;
    // Makes classes 1 to 98. Numbering starts at 1, so a capacity of 100 has room up to class 99.
    for (int i = 1; i < 99; ++i)
        cclinit(ccls);
    EXPECT_EQ(ccls.growths - reallocs, 0);
    cclinit(ccls);   // class 99
    EXPECT_EQ(ccls.current_maxccls, 100);
    cclinit(ccls);   // class 100
    EXPECT_EQ(ccls.current_maxccls, 200);
    EXPECT_EQ(ccls.growths - reallocs, 1);

    // Members up to offset 499 fit; the one at offset 500 grows ccltbl.
    int stored = 0;
    // Two classes of 250 members fill offsets 0 to 499 exactly.
    while (stored < 500) {
        const int cl = cclinit(ccls);
        for (int ch = 1; ch <= 250 && stored < 500; ++ch, ++stored)
            ccladd(ccls, settings.csize, cl, ch);
    }
    EXPECT_EQ(ccls.current_max_ccl_tbl_size, 500);
    // Code 251 is new to this class; a repeated code would be dropped and never reach offset 500.
    ccladd(ccls, settings.csize, ccls.lastccl, 251);
    EXPECT_EQ(ccls.current_max_ccl_tbl_size, 750);
    EXPECT_EQ(ccls.growths - reallocs, 2);
    EXPECT_EQ(ccls.ccltbl[500], 251);
}

TEST_F(CclTest, OutOfRangeCharacterEndsTheRun)
{
    reset_store(128, false);
    const int cl = cclinit(ccls);
    testing::internal::CaptureStderr();
    // The error arrives as an exception, so the test goes on and can read the captured message.
    // 200 is 310 in octal.
    EXPECT_THROW(ccladd(ccls, settings.csize, cl, 200), sorn_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sorn: scanner requires -8 flag to use the character \\310\n");
}

// ----- equivalence classes --------------------------------------------------

TEST_F(CclTest, EquivalenceClassesOfCharAndClass)
{
    reset_store(256, true);
    b.mkstate('a');
    const int abc = make_class("cab");
    use_class_in_pattern(abc);
    number_classes();

    // Groups are numbered by their lowest code: 1 leads the rest, 'a' is 2, and 'b' leads {b,c} as
    // 3. 'c' therefore holds -3, and the class members a, b, c shrink to 2, 3.
    EXPECT_EQ(ecs.numecs, 3);
    EXPECT_EQ(ecs.NUL_ec, 1);
    EXPECT_EQ(ecs.ecgroup[1], 1);          // lowest code of "everything else"
    EXPECT_EQ(ecs.ecgroup[0], -1);         // NUL is in it too
    EXPECT_EQ(ecs.ecgroup[int{'a'}], 2);
    EXPECT_EQ(ecs.ecgroup[int{'b'}], 3);
    EXPECT_EQ(ecs.ecgroup[int{'c'}], -3);
    EXPECT_EQ(ecs.ecgroup[int{'d'}], -1);
    EXPECT_EQ(ecs.ecgroup[255], -1);
    EXPECT_EQ(members_of(abc), (std::vector<int>{2, 3}));
}

TEST_F(CclTest, NulAloneIsTheHighestClass)
{
    reset_store(256, true);
    b.mkstate('\0');
    b.mkstate('x');
    number_classes();
    // The rest is group 1 and 'x' is 2; NUL, counted as code 256, comes last as 3.
    EXPECT_EQ(ecs.numecs, 3);
    EXPECT_EQ(ecs.NUL_ec, ecs.numecs);
    EXPECT_EQ(ecs.ecgroup[0], 3);
}

TEST_F(CclTest, NegatedClassWithNul)
{
    // [^\0a] keeps its members (NUL, a); they split NUL and a off together.
    reset_store(256, true);
    const int cl = make_class(std::string("a\0", 2), true);
    use_class_in_pattern(cl);
    number_classes();
    EXPECT_EQ(ecs.numecs, 2);
    // 'a' leads the group because NUL counts as 256, so NUL holds the negative number.
    EXPECT_EQ(ecs.ecgroup[int{'a'}], 2);
    EXPECT_EQ(ecs.ecgroup[0], -2);
    EXPECT_EQ(members_of(cl), (std::vector<int>{2}));
}

TEST_F(CclTest, WithoutEquivalenceClasses)
{
    reset_store(128, false);
    b.mkstate('a');
    const int cl = make_class("ab");
    use_class_in_pattern(cl);
    number_classes();
    // Every code is its own group, so NUL is number csize and the members stay characters.
    EXPECT_EQ(ecs.numecs, 128);
    EXPECT_EQ(ecs.NUL_ec, 128);
    EXPECT_EQ(members_of(cl), (std::vector<int>{'a', 'b'}));
}

// All 256 codes in classes of their own: the last class number, 256, must
// survive in the class members.
TEST_F(CclTest, TwoHundredFiftySixClasses)
{
    reset_store(256, true);
    for (int c = 0; c < 256; ++c)
        b.mkstate(c);
    std::string every(256, '\0');
    for (int c = 0; c < 256; ++c)
        every[c] = static_cast<char>(c);
    const int cl = make_class(every);
    use_class_in_pattern(cl);
    number_classes();

    EXPECT_EQ(ecs.numecs, 256);
    EXPECT_EQ(ecs.NUL_ec, 256);
    const std::vector<int> m = members_of(cl);
    ASSERT_EQ(m.size(), 256u);
    // NUL sorts last, so m[0] is code 1 in group 1 and m[255] is NUL in group 256.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(m[i], i + 1);
}

TEST_F(CclTest, ListRoutines)
{
    // Partition of 1..6 into {1,2,3} {4,5,6}.
    int fwd[8] = {0, 2, 3, 0, 5, 6, 0, 0};
    int bck[8] = {0, 0, 1, 2, 0, 4, 5, 0};

    // A list covering a whole class changes nothing.
    const ccl_member whole[] = {4, 5, 6};
    mkeccl(whole, 3, fwd, bck, 6, 0);
    EXPECT_EQ(std::vector<int>(fwd, fwd + 7), (std::vector<int>{0, 2, 3, 0, 5, 6, 0}));
    EXPECT_EQ(std::vector<int>(bck, bck + 7), (std::vector<int>{0, 0, 1, 2, 0, 4, 5}));

    // {2, 5} cuts both classes (classes never merge): {1,3} {2} {4,6} {5}.
    const ccl_member cut[] = {2, 5};
    mkeccl(cut, 2, fwd, bck, 6, 0);
    // cre8ecs overwrites the back links in bck with the group numbers. Code 3 follows 1 and gets
    // -1; code 6 follows 4 and gets -3.
    EXPECT_EQ(cre8ecs(fwd, bck, 6), 4);
    EXPECT_EQ(std::vector<int>(bck + 1, bck + 7), (std::vector<int>{1, 2, -1, 3, 4, -3}));

    int sfwd[5] = {0, 0, 0, 0, 0};
    int sbck[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(cre8ecs(sfwd, sbck, 4), 4);
    EXPECT_EQ(std::vector<int>(sbck + 1, sbck + 5), (std::vector<int>{1, 2, 3, 4}));
}

}   // namespace

// ----- end to end -------------------------------------------------------------

// Every code a rule of its own gives 256 equivalence classes, NUL's being
// number 256; the class in the first rule includes NUL.  Every table
// representation must still tell "\1\0" (one match) from "\1" then "\0".
TEST(CclScannerTest, TwoHundredFiftySixClassesInAScanner)
{
    std::string spec =
        "%option noyywrap nounput noinput\n%%\n"
        "\\001[\\000-\\377]\tprintf(\"P%d \", (unsigned char) yytext[1]);\n";
    for (int c = 0; c < 256; ++c) {
        char line[32];
        std::snprintf(line, sizeof line, "\\%03o\t%s\n", c, c == 255 ? "" : "|");
        spec += line;
    }
    // Each "|" passes its rule on to the next one's action, so the text inserted before the final
    // newline serves all 256 single-code rules.
    spec.insert(spec.size() - 1, "printf(\"%d \", (unsigned char) yytext[0]);");
    spec += "%%\nint main(void) { return yylex(); }\n";

    // The length keeps the NUL in second place. The longer match wins for the two pairs; 'x'
    // prints as 120, and the final \001 has no partner, so it matches alone.
    const std::string input = std::string("\001\000\001\377x\001", 6);
    // -8 is needed for codes up to \377, since -Cf by itself gives a 7-bit scanner.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-8"}, {"-8", "-Cf"}, {"-8", "-CF"}, {"-8", "-Cem"}}) {
        const ScannerRun r = build_and_run_scanner(spec, args, input);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.run.out, "P0 P255 120 1 ") << args.back();
    }
}
