// Tests of the code-point sets (codepoint_set.cpp) and of their
// compilation into byte automata (utf8_automaton.cpp): the automaton of a
// set must accept exactly the UTF-8 forms of its members, checked over
// every scalar value and over malformed byte strings of every length.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codepoint_set.h"
#include "unicode_data.h"
#include "utf8_automaton.h"

namespace {

std::string ranges_text(const CodePointSet& s)
{
    std::string out;
    char buf[32];
    for (const CodePointRange& r : s.ranges()) {
        std::snprintf(buf, sizeof buf, "%s%X-%X", out.empty() ? "" : " ", static_cast<unsigned>(r.lo),
                      static_cast<unsigned>(r.hi));
        out += buf;
    }
    return out;
}

CodePointSet make_set(std::initializer_list<CodePointRange> rs)
{
    CodePointSet s;
    for (const CodePointRange& r : rs)
        s.add(r.lo, r.hi);
    return s;
}

TEST(CodePointSet, RangesStayNormal)
{
    struct Row {
        std::vector<CodePointRange> adds;
        const char* want;
    };
    const Row rows[] = {
        {{{0x61, 0x63}, {0x64, 0x66}}, "61-66"},              // adjacent ranges merge
        {{{0x70, 0x7A}, {0x61, 0x65}, {0x64, 0x71}}, "61-7A"}, // overlaps merge across
        {{{0x41, 0x41}, {0x43, 0x43}}, "41-41 43-43"},
        {{{0xD000, 0xE000}}, "D000-D7FF E000-E000"},           // surrogates cut out
        {{{0xD800, 0xDFFF}}, ""},
        {{{0x10FFFF, 0x200000}}, "10FFFF-10FFFF"},             // clipped to the code space
        {{{0x50, 0x40}}, ""},                                   // empty range
    };
    for (const Row& row : rows) {
        CodePointSet s;
        for (const CodePointRange& r : row.adds)
            s.add(r.lo, r.hi);
        EXPECT_EQ(ranges_text(s), row.want);
    }
}

TEST(CodePointSet, ComplementSubtractAndMembership)
{
    CodePointSet s = make_set({{0x61, 0x7A}});
    s.complement();
    EXPECT_EQ(ranges_text(s), "0-60 7B-D7FF E000-10FFFF");
    EXPECT_FALSE(s.contains(0xD800));
    s.complement();
    EXPECT_EQ(ranges_text(s), "61-7A");

    CodePointSet t = make_set({{0x61, 0x7A}, {0x3B1, 0x3C9}});
    t.subtract(make_set({{0x65, 0x65}, {0x6F, 0x3B5}}));
    EXPECT_EQ(ranges_text(t), "61-64 66-6E 3B6-3C9");
    EXPECT_TRUE(t.contains(0x3C9));
    EXPECT_FALSE(t.contains(0x3B5));
    EXPECT_EQ(t.size(), 4u + 9u + 20u);
}

TEST(Utf8, DecodeAcceptsOnlyWellFormedSequences)
{
    struct Row {
        std::vector<unsigned char> bytes;
        int length;          // 0: malformed
        code_point value;
    };
    const Row rows[] = {
        {{0x41}, 1, 0x41},
        {{0xC3, 0xA9}, 2, 0xE9},
        {{0xE2, 0x82, 0xAC}, 3, 0x20AC},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 0x1F600},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
        {{0x80}, 0, 0},                     // lone continuation byte
        {{0xC0, 0x80}, 0, 0},               // overlong NUL
        {{0xE0, 0x80, 0x80}, 0, 0},         // overlong
        {{0xED, 0xA0, 0x80}, 0, 0},         // surrogate U+D800
        {{0xF4, 0x90, 0x80, 0x80}, 0, 0},   // above U+10FFFF
        {{0xE2, 0x82}, 0, 0},               // truncated
        {{0xC3, 0x41}, 0, 0},               // not a continuation
        {{0xFF}, 0, 0},
    };
    for (const Row& row : rows) {
        code_point c = 0;
        EXPECT_EQ(utf8_decode(row.bytes.data(), row.bytes.size(), c), row.length);
        if (row.length) {
            EXPECT_EQ(c, row.value);
        }
    }
    for (code_point c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        unsigned char b[4];
        const int n = utf8_encode(c, b);
        code_point back = 0;
        EXPECT_EQ(utf8_decode(b, static_cast<std::size_t>(n), back), n);
        EXPECT_EQ(back, c);
    }
}

// The automaton of set accepts the UTF-8 form of every member and of no
// other scalar value, and no malformed string of one to four bytes (those
// of two bytes all, of three and four bytes over every continuation after
// the lead bytes where the well-formed ranges have their edges).
void expect_exact(const CodePointSet& set, const Utf8Dag& dag, const std::string& what)
{
    int wrong = 0;
    for (code_point c = 0; c <= MAX_CODE_POINT && wrong < 5; ++c) {
        if (!is_scalar_value(c))
            continue;
        unsigned char b[4];
        const int n = utf8_encode(c, b);
        if (dag.accepts(b, static_cast<std::size_t>(n)) != set.contains(c)) {
            ADD_FAILURE() << what << ": U+" << std::hex << c << " wrongly "
                          << (set.contains(c) ? "rejected" : "accepted");
            ++wrong;
        }
    }
    auto check = [&](const unsigned char* b, std::size_t n) {
        code_point c = 0;
        if (utf8_decode(b, n, c) == static_cast<int>(n))
            return;   // well-formed: covered above
        if (dag.accepts(b, n) && wrong < 5) {
            ADD_FAILURE() << what << ": malformed string of " << n << " bytes accepted, lead " << std::hex
                          << int(b[0]);
            ++wrong;
        }
    };
    for (int b0 = 0x80; b0 < 0x100; ++b0) {
        unsigned char b[4] = {static_cast<unsigned char>(b0)};
        check(b, 1);
        for (int b1 = 0; b1 < 0x100; ++b1) {
            b[1] = static_cast<unsigned char>(b1);
            check(b, 2);
        }
    }
    for (int b0 : {0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4})
        for (int b1 = 0x70; b1 < 0xD0; ++b1)
            for (int b2 = 0x70; b2 < 0xD0; ++b2) {
                unsigned char b[4] = {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
                                      static_cast<unsigned char>(b2), 0x80};
                check(b, 3);
                if (b0 >= 0xF0)
                    check(b, 4);
            }
}

TEST(Utf8Automaton, AcceptsExactlyTheMembers)
{
    std::vector<std::pair<std::string, CodePointSet>> sets;
    CodePointSet all = make_set({{0, MAX_CODE_POINT}});
    sets.push_back({"every code point", all});
    CodePointSet dot = all;
    dot.subtract(make_set({{'\n', '\n'}}));
    sets.push_back({"dot", dot});
    CodePointSet not_a = make_set({{'a', 'a'}});
    not_a.complement();
    sets.push_back({"[^a]", not_a});
    sets.push_back(
        {"boundaries",
         make_set(
             {{0x7F, 0x80}, {0x7FF, 0x800}, {0xD7FF, 0xE000}, {0xFFFF, 0x10000}, {0x10FFFF, 0x10FFFF}})});
    for (const char* prop : {"L", "Greek", "Script=Han", "Nd"}) {
        CodePointSet p;
        ASSERT_TRUE(unicode_property(prop, p)) << prop;
        sets.push_back({prop, p});
    }
    std::mt19937 rng(22);
    for (int k = 0; k < 4; ++k) {
        CodePointSet r;
        for (int i = 0; i < 40; ++i) {
            const code_point lo = rng() % (k < 2 ? 0x3000 : 0x110000);
            r.add(lo, lo + rng() % (k % 2 ? 3 : 5000));
        }
        sets.push_back({"random " + std::to_string(k), r});
    }
    for (const auto& [what, set] : sets)
        expect_exact(set, utf8_dag(set), what);
}

TEST(Utf8Automaton, RawBytesStandAlone)
{
    std::bitset<256> raw;
    raw.set(0xC3);
    raw.set(0x41);
    const CodePointSet e = make_set({{0xE9, 0xE9}});
    const Utf8Dag dag = utf8_dag(e, raw);
    const unsigned char c3[] = {0xC3}, e_acute[] = {0xC3, 0xA9}, a[] = {0x41}, c3c3[] = {0xC3, 0xC3};
    EXPECT_TRUE(dag.accepts(c3, 1));
    EXPECT_TRUE(dag.accepts(e_acute, 2));
    EXPECT_TRUE(dag.accepts(a, 1));
    EXPECT_FALSE(dag.accepts(c3c3, 2));

    const Utf8Dag none = utf8_dag(CodePointSet());
    EXPECT_EQ(none.root, -1);
    EXPECT_FALSE(none.accepts(a, 1));
}

// Prefixes and suffixes are shared: the automata are the minimal ones,
// of the size of the hand-drawn UTF-8 grammar.  Node counts include the
// end node.
TEST(Utf8Automaton, SharesPrefixesAndSuffixes)
{
    struct Row {
        const char* what;
        CodePointSet set;
        std::size_t nodes;
        std::size_t edges;
        int fixed_length;   // -1: varies
    };
    CodePointSet dot = make_set({{0, MAX_CODE_POINT}});
    dot.subtract(make_set({{'\n', '\n'}}));
    const Row rows[] = {
        // The root; one node for each number of continuation bytes still
        // to come; the restricted second bytes after E0, ED, F0 and F4.
        {"dot", dot, 9, 17, -1},
        // CE [B1-BF] and CF [80-89].
        {"greek lower", make_set({{0x3B1, 0x3C9}}), 4, 4, 2},
        // E4 [B8-BF] [80-BF] and [E5-E9] [80-BF] [80-BF]: the last byte shared.
        {"CJK", make_set({{0x4E00, 0x9FFF}}), 5, 5, 3},
    };
    for (const Row& row : rows) {
        const Utf8Dag dag = utf8_dag(row.set);
        EXPECT_EQ(dag.nodes.size(), row.nodes) << row.what;
        EXPECT_EQ(dag.edge_count(), row.edges) << row.what;
        int length = 0;
        const bool fixed = utf8_fixed_length(dag, length);
        EXPECT_EQ(fixed ? length : -1, row.fixed_length) << row.what;
    }
}

TEST(UnicodeData, SimpleCaseClosure)
{
    struct Row {
        code_point c;
        const char* want;
    };
    const Row rows[] = {
        {'k', "4B-4B 6B-6B 212A-212A"},    // KELVIN SIGN folds to k
        {0x3C3, "3A3-3A3 3C2-3C3"},        // sigma, final sigma, capital
        {0xDF, "DF-DF 1E9E-1E9E"},         // sharp s and its capital (simple folding)
        {'1', "31-31"},
    };
    for (const Row& row : rows) {
        CodePointSet s;
        s.add(row.c);
        simple_case_closure(s);
        EXPECT_EQ(ranges_text(s), row.want);
    }
    CodePointSet bad;
    EXPECT_FALSE(unicode_property("NoSuchProperty", bad));
    EXPECT_FALSE(unicode_property("L]|[a", bad));
    EXPECT_TRUE(unicode_property("General_Category=Lu", bad));
    EXPECT_TRUE(bad.contains('A'));
    EXPECT_FALSE(bad.contains('a'));
}

}   // namespace
