// Tests of the subset construction (dfa.cpp) and the table packing
// (tblcmp.cpp).
//
// The unit tests build small NFAs with the NFA constructors (equivalence
// classes off unless a test sets them up by hand, so class c is character
// c and NUL is class csize), run one step or the whole construction, and
// inspect the DFA and table records.  The end-to-end tests compile
// generated scanners in every table representation and run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "dfa.h"
#include "diagnostics.h"
#include "gen.h"
#include "reader.h"
#include "run.h"
#include "spec.h"
#include "tblcmp.h"
#include "test_support.h"

namespace {

// A test's own records: settings, specification and automata at their
// start-up capacities (8-bit characters, no equivalence classes,
// compressed tables, no reports), with the NFA builder, the table packer
// and the subset construction over them.
class AutomataTest : public ::testing::Test {
protected:
    AutomataTest() { reset_all(); }

    void reset_all()
    {
        settings = Settings{};
        settings.csize = 256;
        settings.useecs = settings.usemecs = 0;
        settings.gentables = 1;
        settings.gen_line_dirs = 0;
        settings.program_name = "sorn";

        specification = Specification{};
        automata = Automata{};
        nfa.allocate_initial(false);
        rules.allocate_initial();
        ccls.allocate_initial();
        automata.allocate_initial();
        scs.current_max_scs = 40;
        allocate_array(scs.scset, scs.current_max_scs);
        allocate_array(scs.scbol, scs.current_max_scs);
        build.state_type = KIND_NORMAL;

        // Every character its own class; NUL is class csize.
        for (int i = 1; i <= settings.csize; ++i)
            ecs.ecgroup[i] = i;
        ecs.ecgroup[0] = settings.csize;
        ecs.numecs = settings.csize;
        ecs.NUL_ec = settings.csize;
    }

    // The one start condition INITIAL, as the start-condition table makes it.
    void make_initial()
    {
        scs.lastsc = 1;
        scs.scset[1] = build.mkstate(EPS_SYMBOL);
        scs.scbol[1] = build.mkstate(EPS_SYMBOL);
    }

    // Adds a rule with machine `mach` to INITIAL; returns its number.
    int add_rule(int mach)
    {
        build.new_rule(1);
        build.add_accept(mach, rules.num_rules);
        scs.scset[1] = build.mkbranch(scs.scset[1], mach);
        scs.scbol[1] = build.mkbranch(scs.scbol[1], mach);
        return rules.num_rules;
    }

    // A machine for a literal string.
    int literal(const std::string& str)
    {
        int m = 0;
        for (unsigned char c : str)
            m = build.link_machines(m, build.mkstate(c));
        return m;
    }

    // A class over the given characters, sorted as the parser sorts classes.
    int make_ccl(const std::string& members, bool negated)
    {
        const int c = cclinit(ccls);
        for (unsigned char ch : members)
            ccladd(ccls, settings.csize, c, ch);
        if (negated)
            cclnegate(ccls, c);
        std::qsort(&ccls.ccltbl[ccls.cclmap[c]], static_cast<std::size_t>(ccls.ccllen[c]), sizeof(ccl_member),
                   cclcmp);
        return c;
    }

    std::vector<int> set_of(int ds) const
    {
        return std::vector<int>(dfa.dss[ds].begin() + 1, dfa.dss[ds].begin() + 1 + dfa.dfasiz[ds]);
    }

    // Three hand-made classes: 1 = everything else (NUL included), 2 = a, 3 = b.
    void three_classes()
    {
        for (int i = 1; i <= settings.csize; ++i)
            ecs.ecgroup[i] = i == 1 ? 1 : -1;
        ecs.ecgroup[int{'a'}] = 2;
        ecs.ecgroup[int{'b'}] = 3;
        ecs.ecgroup[0] = -1;
        ecs.numecs = 3;
        ecs.NUL_ec = 1;
    }

    Settings settings;
    Specification specification;
    Automata automata;
    Output output;
    NfaStore& nfa = specification.nfa;
    RuleTable& rules = specification.rules;
    ScTable& scs = specification.scs;
    CclStore& ccls = specification.ccls;
    EcsStore& ecs = specification.ecs;
    DfaStore& dfa = automata.dfa;
    CompressedTables& tbl = automata.tbl;
    NfaBuilder build{settings, specification};
    TableCompressor compress{settings, specification.ecs, automata};
    SubsetConstruction construction{settings, specification, automata, compress};
};

class DfaTest : public AutomataTest {};

// ---------------------------------------------------------------------------
// epsclosure
// ---------------------------------------------------------------------------

TEST_F(DfaTest, ClosureKeepsStartsAndMovingStatesAndHashesEachStateOnce)
{
    // e1 -> e2 -> a, e1 -> acc; e2 is a plain epsilon state, acc accepts.
    const int a = build.mkstate('a');
    const int e2 = build.mkstate(EPS_SYMBOL);
    build.mkxtion(e2, a);
    const int acc = build.mkstate(EPS_SYMBOL);
    nfa.accptnum[acc] = 1;
    const int e1 = build.mkstate(EPS_SYMBOL);
    build.mkxtion(e1, e2);
    build.mkxtion(e1, acc);
    const std::vector<int> trans1_before = nfa.trans1;

    struct Case {
        std::vector<int> in;
        std::vector<int> set;
        int hash;
        std::vector<int> accepting;
    };
    const Case cases[] = {
        {{e1}, {e1, acc, a}, e1 + acc + a, {1}},
        {{e1, e1}, {e1, e1, acc, a}, e1 + acc + a, {1}},   // listed twice, hashed once
        {{a, a}, {a, a}, a, {}},
        {{e2}, {e2, a}, e2 + a, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> t(static_cast<std::size_t>(dfa.current_max_dfa_size));
        std::copy(c.in.begin(), c.in.end(), t.begin() + 1);
        int ns = static_cast<int>(c.in.size());
        int accset[10] = {};
        int nacc = -1, hv = -1;
        std::vector<int>& r = construction.epsclosure(t, &ns, accset, &nacc, &hv);
        EXPECT_EQ(std::vector<int>(r.begin() + 1, r.begin() + 1 + ns), c.set);
        EXPECT_EQ(hv, c.hash);
        EXPECT_EQ(std::vector<int>(accset + 1, accset + 1 + nacc), c.accepting);
        EXPECT_EQ(nfa.trans1, trans1_before) << "marks left behind";
    }
}

TEST_F(DfaTest, ClosureGrowsItsWorkArraysPastTheirCapacity)
{
    const int reallocs = dfa.growths;
    // One epsilon state fanning out to 800 character states.
    int m = build.mkstate('a');
    for (int i = 0; i < 799; ++i)
        m = build.mkor(m, build.mkstate('a'));
    std::vector<int> t(static_cast<std::size_t>(dfa.current_max_dfa_size));
    t[1] = m;
    int ns = 1, nacc = 0, hv = 0;
    int accset[4];
    std::vector<int>& r = construction.epsclosure(t, &ns, accset, &nacc, &hv);
    EXPECT_EQ(ns, 801);   // the start plus 800 character states
    EXPECT_GT(dfa.current_max_dfa_size, 750);
    EXPECT_EQ(dfa.current_max_dfa_size % MAX_DFA_SIZE_INCREMENT, 0);
    EXPECT_EQ(dfa.growths - reallocs, dfa.current_max_dfa_size / MAX_DFA_SIZE_INCREMENT - 1);
    EXPECT_GE(static_cast<int>(r.size()), dfa.current_max_dfa_size);
}

// ---------------------------------------------------------------------------
// snstods
// ---------------------------------------------------------------------------

TEST_F(DfaTest, LookupCountsAsAScanOfAllStatesWould)
{
    struct Case {
        std::vector<int> set;
        bool is_new;
        int ds, hshcol, hshsave, dfaeql;   // cumulative counters after the lookup
    };
    // All sets sum to 6.
    // clang-format off
    const Case cases[] = {
        {{1, 2, 3}, true, 1, 0, 0, 0},
        {{3, 1, 2}, false, 1, 0, 0, 1},   // same members, other order
        {{1, 5}, true, 2, 0, 1, 1},       // equal hash, other size
        {{2, 4}, true, 3, 1, 2, 1},       // {1,2,3} other size, {1,5} same size
        {{5, 1}, false, 2, 1, 3, 2},      // scan stops at the match
        {{4, 2}, false, 3, 2, 4, 3},
        {{6}, true, 4, 2, 7, 3},          // no match: every candidate counted
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<int> sns(1, 0);
        sns.insert(sns.end(), c.set.begin(), c.set.end());
        int ds = 0;
        const int made = construction.snstods(sns.data(), static_cast<int>(c.set.size()), nullptr, 0, 6, &ds);
        SCOPED_TRACE(::testing::PrintToString(c.set));
        EXPECT_EQ(made != 0, c.is_new);
        EXPECT_EQ(ds, c.ds);
        EXPECT_EQ(dfa.hshcol, c.hshcol);
        EXPECT_EQ(dfa.hshsave, c.hshsave);
        EXPECT_EQ(dfa.dfaeql, c.dfaeql);
        EXPECT_TRUE(std::is_sorted(sns.begin() + 1, sns.end()));
    }
    EXPECT_EQ(set_of(3), (std::vector<int>{2, 4}));
}

// The lookup as a plain scan of every state, kept here as the reference
// for the indexed one.
struct ScanModel {
    std::vector<std::vector<int>> sets;   // sorted sets, state i + 1
    std::vector<int> hashes;
    int hshcol = 0, hshsave = 0, dfaeql = 0;

    int lookup(std::vector<int> set, int hash, bool* made)
    {
        std::sort(set.begin(), set.end());
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (hashes[i] != hash)
                continue;
            if (sets[i].size() != set.size()) {
                ++hshsave;
                continue;
            }
            if (sets[i] == set) {
                ++dfaeql;
                *made = false;
                return static_cast<int>(i) + 1;
            }
            ++hshcol;
        }
        sets.push_back(set);
        hashes.push_back(hash);
        *made = true;
        return static_cast<int>(sets.size());
    }
};

TEST_F(DfaTest, IndexedLookupMatchesAScanOnManyCollidingSets)
{
    ScanModel model;
    unsigned seed = 12345;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int step = 0; step < 4000; ++step) {
        // Small members and sizes: many equal sums, sizes and sets.
        std::vector<int> set;
        const int n = 1 + rnd(4);
        for (int k = 0; k < n; ++k)
            set.push_back(1 + rnd(9));
        int hash = 0;
        std::vector<int> distinct = set;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int x : distinct)
            hash += x;

        bool model_made = false;
        const int want = model.lookup(set, hash, &model_made);
        std::vector<int> sns(1, 0);
        sns.insert(sns.end(), set.begin(), set.end());
        int ds = 0;
        const bool made = construction.snstods(sns.data(), n, nullptr, 0, hash, &ds) != 0;
        ASSERT_EQ(ds, want) << "step " << step;
        ASSERT_EQ(made, model_made);
        ASSERT_EQ(dfa.hshcol, model.hshcol) << "step " << step;
        ASSERT_EQ(dfa.hshsave, model.hshsave) << "step " << step;
        ASSERT_EQ(dfa.dfaeql, model.dfaeql);
    }
    EXPECT_GT(dfa.hshcol, 100);   // the sequence did exercise collisions
}

TEST_F(DfaTest, AcceptingNumbersWithAndWithoutReject)
{
    rules.num_rules = 5;
    struct Case {
        int reject;
        std::vector<int> accset;
        int state;                  // dfaacc_state without reject
        std::vector<int> list;      // dfaacc_set with reject
        std::vector<int> useful;    // rules marked useful
    };
    const Case cases[] = {
        {0, {5, 3}, 3, {}, {3}},
        {1, {5, 3}, 0, {3, 5}, {3, 5}},
        {1, {2 | YY_TRAILING_HEAD_MASK, 4}, 0, {4, 2 | YY_TRAILING_HEAD_MASK}, {4}},
        {0, {2 | YY_TRAILING_HEAD_MASK}, 6, {}, {}},   // nothing below num_rules + 1
    };
    int next = 10;
    for (const Case& c : cases) {
        specification.reject = c.reject;
        std::fill(rules.rule_useful.begin(), rules.rule_useful.end(), 0);
        std::vector<int> acc(1, 0);
        acc.insert(acc.end(), c.accset.begin(), c.accset.end());
        int sns[2] = {0, next};
        int ds = 0;
        ASSERT_TRUE(construction.snstods(sns, 1, acc.data(), static_cast<int>(c.accset.size()), next, &ds));
        ++next;
        if (c.reject) {
            const auto& set = dfa.dfaacc[ds].dfaacc_set;
            EXPECT_EQ(std::vector<int>(set.begin() + 1, set.end()), c.list);
            EXPECT_EQ(dfa.accsiz[ds], static_cast<int>(c.list.size()));
        } else {
            EXPECT_EQ(dfa.dfaacc[ds].dfaacc_state, c.state);
        }
        std::vector<int> useful;
        for (int r = 1; r <= rules.num_rules; ++r)
            if (rules.rule_useful[r])
                useful.push_back(r);
        EXPECT_EQ(useful, c.useful);
    }
}

TEST_F(DfaTest, StateThousandGrowsTheStateArraysOnce)
{
    const int reallocs = dfa.growths;
    for (int i = 1; i <= 1000; ++i) {
        int sns[2] = {0, i};
        int ds = 0;
        ASSERT_TRUE(construction.snstods(sns, 1, nullptr, 0, i, &ds));
    }
    EXPECT_EQ(dfa.current_max_dfas, 2000);
    EXPECT_EQ(dfa.growths - reallocs, 1);
    EXPECT_EQ(static_cast<int>(tbl.base.size()), 2000);
    EXPECT_EQ(set_of(1000), std::vector<int>{1000});
}

// ---------------------------------------------------------------------------
// sympartition and symfollowset
// ---------------------------------------------------------------------------

TEST_F(DfaTest, FollowSetsThroughPlainAndNegatedClasses)
{
    const int plain = make_ccl("bc", false);     // [bc]
    const int negated = make_ccl("a", true);     // [^a]
    const int s1 = build.mkstate(-plain), t1 = build.mkstate('x');
    const int s2 = build.mkstate(-negated), t2 = build.mkstate('x');
    const int s3 = build.mkstate('b'), t3 = build.mkstate('x');
    const int s4 = build.mkstate('a'), t4 = build.mkstate('x');
    build.mkxtion(s1, t1);
    build.mkxtion(s2, t2);
    build.mkxtion(s3, t3);
    build.mkxtion(s4, t4);
    const int ds[] = {0, s1, s2, s3, s4};

    struct Case {
        int sym;
        std::vector<int> targets;
    };
    // clang-format off
    const Case cases[] = {
        {'b', {t1, t2, t3}},
        {'c', {t1, t2}},
        {'a', {t4}},
        {'d', {t2}},
        {settings.csize, {t2}},   // NUL
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<int> nset(10);
        const int n = construction.symfollowset(ds, 4, c.sym, nset);
        EXPECT_EQ(std::vector<int>(nset.begin() + 1, nset.begin() + 1 + n), c.targets) << "class " << c.sym;
    }

    // The partition: a, b and c each apart; every other class in one group.
    int symlist[CSIZE_MAX + 1] = {};
    int duplist[CSIZE_MAX + 1] = {};
    construction.sympartition(ds, 4, symlist, duplist);
    for (int c = 1; c <= settings.csize; ++c)
        EXPECT_EQ(symlist[c], 1) << c;
    EXPECT_EQ(duplist[int{'a'}], 0);
    EXPECT_EQ(duplist[int{'b'}], 0);
    EXPECT_EQ(duplist[int{'c'}], 0);
    EXPECT_EQ(duplist[1], 0);
    EXPECT_EQ(duplist[int{'d'}], 'a' - 1);
    EXPECT_EQ(duplist[settings.csize], settings.csize - 1);
}

// ---------------------------------------------------------------------------
// ntod
// ---------------------------------------------------------------------------

TEST_F(DfaTest, StartStatesAndEndOfBufferState)
{
    make_initial();
    add_rule(literal("a"));
    construction.ntod();
    EXPECT_EQ(dfa.lastdfa, 4);
    EXPECT_EQ(dfa.end_of_buffer_state, 3);
    EXPECT_EQ(dfa.dfasiz[3], 0);
    EXPECT_EQ(dfa.dfaacc[4].dfaacc_state, 1);
    EXPECT_TRUE(rules.rule_useful[1]);
    // The end-of-buffer state was stacked with no transitions and the jam
    // default, then placed by mk1tbl.
    EXPECT_EQ(tbl.def[3], JAM_MARK);
    EXPECT_EQ(tbl.jamstate, 5);
}

TEST_F(DfaTest, FullSpeedHasNoEndOfBufferStateAndJamStateZero)
{
    settings.fullspd = 1;
    make_initial();
    add_rule(literal("a"));
    construction.ntod();
    EXPECT_EQ(dfa.lastdfa, 3);
    EXPECT_EQ(dfa.end_of_buffer_state, 0);
    EXPECT_EQ(tbl.base[0], 1);   // the empty jam row, placed first
    EXPECT_EQ(tbl.chk[0], 1);
    EXPECT_EQ(tbl.chk[1], 1);
}

TEST_F(DfaTest, FullTableRowsAndJamEncoding)
{
    settings.fulltbl = 1;
    make_initial();
    add_rule(literal("a"));
    add_rule(literal("b"));
    three_classes();

    // The construction writes nothing; emission writes the table, and may
    // write it again: it reads the automaton without changing it.
    ::testing::internal::CaptureStdout();
    construction.ntod();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    Generator generator(settings, specification, automata, output);
    ::testing::internal::CaptureStdout();
    generator.write_full_table();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    generator.write_full_table();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), out);

    ASSERT_TRUE(dfa.nultrans.empty());
    const std::string decl = "yy_nxt[][4] =";
    const auto at = out.find(decl);
    ASSERT_NE(at, std::string::npos) << out;
    std::vector<int> values;
    const std::string body = out.substr(at + decl.size());
    const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), number); it != std::sregex_iterator(); ++it)
        values.push_back(std::stoi(it->str()));
    // clang-format off
    const std::vector<int> expected = {
        0, 0, 0, 0,       // row 0
        3, -1, 4, 5,      // start states
        3, -2, 4, 5,
        -3, -3, -3, -3,   // the end-of-buffer state
        3, -4, -4, -4,    // after a
        3, -5, -5, -5,    // after b
    };
    // clang-format on
    EXPECT_EQ(values, expected) << out;
}

TEST_F(DfaTest, NulTableOnlyForPowersOfTwoWithFullTables)
{
    struct Case {
        int numecs;
        int full;
        bool used;
    };
    const Case cases[] = {
        {2, 1, true}, {3, 1, false}, {4, 1, true}, {8, 1, true}, {4, 0, false}, {256, 0, true},
    };
    for (const Case& c : cases) {
        reset_all();
        settings.fulltbl = c.full;
        make_initial();
        add_rule(literal("\x01"));
        if (c.numecs < settings.csize) {
            // Class k holds character k (k < numecs), the rest join class 1,
            // NUL is alone in the last class.
            for (int i = 1; i < settings.csize; ++i)
                ecs.ecgroup[i] = i < c.numecs ? i : -1;
            ecs.ecgroup[settings.csize] = ecs.ecgroup[0] = c.numecs;
            ecs.numecs = ecs.NUL_ec = c.numecs;
        }
        ::testing::internal::CaptureStdout();
        construction.ntod();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(!dfa.nultrans.empty(), c.used) << c.numecs << " classes, full " << c.full;
    }
}

TEST_F(DfaTest, TraceListsOneLinePerClassInOrder)
{
    settings.trace = 1;
    make_initial();
    add_rule(literal("a"));
    add_rule(literal("b"));
    three_classes();
    ::testing::internal::CaptureStderr();
    construction.ntod();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\n\nDFA Dump:\n\nstate # 1:\n\t2\t4\n\t3\t5\nstate # 2:\n\t2\t4\n\t3\t5\n"
                       "state # 3:\nstate # 4:\nstate # 5:\n"),
              std::string::npos)
        << err;
}

// ---------------------------------------------------------------------------
// Table compression
// ---------------------------------------------------------------------------

class TblTest : public AutomataTest {
protected:
    void SetUp() override { setup(10); }
    void setup(int numecs)
    {
        ecs.numecs = numecs;
        dfa.lastdfa = 100;
        compress.inittbl();
    }
    // A row with target base*1000 + c on every class.
    std::vector<int> distinct_row(int base) const
    {
        std::vector<int> row(static_cast<std::size_t>(ecs.numecs) + 1, 0);
        for (int c = 1; c <= ecs.numecs; ++c)
            row[c] = base * 1000 + c;
        return row;
    }
};

TEST_F(TblTest, EmptyRowJamsAndAnEqualRowUsesItsPrototypeAsDefault)
{
    const std::vector<int> empty(11, 0);
    compress.bldtbl(empty.data(), 5, 0, 0, 0);
    EXPECT_EQ(tbl.base[5], JAM_MARK);
    EXPECT_EQ(tbl.def[5], JAM_MARK);

    const std::vector<int> row = distinct_row(1);
    compress.bldtbl(row.data(), 6, 10, row[1], 1);   // no prototype yet: stored alone
    EXPECT_EQ(tbl.def[6], JAM_MARK);
    EXPECT_EQ(tbl.prottbl[tbl.firstprot], 6);
    for (int c = 1; c <= 10; ++c) {
        EXPECT_EQ(tbl.chk[tbl.base[6] + c], 6);
        EXPECT_EQ(tbl.nxt[tbl.base[6] + c], row[c]);
    }

    compress.bldtbl(row.data(), 7, 10, row[1], 1);
    EXPECT_EQ(tbl.base[7], 0);
    EXPECT_EQ(tbl.def[7], 6);
}

TEST_F(TblTest, EighthPrototypeWithAllClassesReplacesTheLeastRecentlyUsed)
{
    setup(256);
    for (int s = 1; s <= 8; ++s) {
        const std::vector<int> row = distinct_row(s);
        compress.bldtbl(row.data(), s, 256, row[1], 1);
    }
    EXPECT_EQ(tbl.numprots, 8);
    std::vector<int> queue;
    for (int p = tbl.firstprot; p != 0; p = tbl.protnext[p])
        queue.push_back(tbl.prottbl[p]);
    EXPECT_EQ(queue, (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(tbl.prottbl[1], 8);   // slot 1, state 1's, was taken
}

TEST_F(TblTest, TemplateIsMadeAndFoundAgainThroughItsCommonTarget)
{
    // State 10: target 7 on 8 of 10 classes, no prototype: template 1.
    std::vector<int> a(11, 7);
    a[0] = 0;
    a[3] = 20;
    a[9] = 21;
    compress.bldtbl(a.data(), 10, 10, 7, 8);
    EXPECT_EQ(tbl.numtemps, 1);
    EXPECT_EQ(tbl.def[10], -1);
    EXPECT_EQ(tbl.prottbl[tbl.firstprot], -1);
    EXPECT_EQ(tbl.protcomst[tbl.firstprot], 7);

    // State 11: unlike anything, becomes the head prototype.
    const std::vector<int> b = distinct_row(11);
    compress.bldtbl(b.data(), 11, 10, b[1], 1);
    EXPECT_EQ(tbl.prottbl[tbl.firstprot], 11);

    // State 12: target 7 on 9 classes, 9 on one: one difference from the
    // template, found through protcomst past the head; stored as one
    // deferred entry with default -1, and the template moves to the front.
    std::vector<int> c(11, 7);
    c[0] = 0;
    c[4] = 9;
    const int onesp = tbl.onesp;
    compress.bldtbl(c.data(), 12, 10, 7, 9);
    ASSERT_EQ(tbl.onesp, onesp + 1);
    EXPECT_EQ(tbl.onestate[tbl.onesp], 12);
    EXPECT_EQ(tbl.onesym[tbl.onesp], 4);
    EXPECT_EQ(tbl.onenext[tbl.onesp], 9);
    EXPECT_EQ(tbl.onedef[tbl.onesp], -1);
    EXPECT_EQ(tbl.prottbl[tbl.firstprot], -1);
    EXPECT_EQ(tbl.numprots, 2);
}

TEST_F(TblTest, TemplatesOverMetaClassesAndTheJamRow)
{
    settings.usemecs = 1;
    compress.inittbl();
    // Target 7 on classes 1..8 (state 10) makes template 1.
    std::vector<int> a(11, 0);
    for (int c = 1; c <= 8; ++c)
        a[c] = 7;
    a[2] = 30;
    compress.bldtbl(a.data(), 10, 8, 7, 7);
    ASSERT_EQ(tbl.numtemps, 1);
    dfa.end_of_buffer_state = 3;
    compress.cmptmps();
    // Classes 1..8 share one meta class, 9 and 10 another.
    EXPECT_EQ(ecs.nummecs, 2);
    // Template 1 is row lastdfa + 2, with one entry over the meta classes:
    // deferred to the stack, without a default.
    EXPECT_EQ(tbl.onestate[tbl.onesp], dfa.lastdfa + 2);
    EXPECT_EQ(tbl.onesym[tbl.onesp], 1);
    EXPECT_EQ(tbl.onenext[tbl.onesp], 7);
    EXPECT_EQ(tbl.onedef[tbl.onesp], JAM_MARK);

    compress.mkdeftbl();
    EXPECT_EQ(tbl.jamstate, dfa.lastdfa + 1);
    EXPECT_EQ(tbl.base[tbl.jamstate], tbl.jambase);
    EXPECT_EQ(tbl.def[tbl.jamstate], 0);
    EXPECT_EQ(tbl.nxt[tbl.jambase], 3);
    for (int c = 0; c <= 10; ++c)
        EXPECT_EQ(tbl.chk[tbl.jambase + c], tbl.jamstate);
    for (int c = 1; c <= 10; ++c)
        EXPECT_EQ(tbl.nxt[tbl.jambase + c], 0);
    EXPECT_EQ(tbl.tblend, tbl.jambase + 10);
    EXPECT_EQ(tbl.numtemps, 2);
}

TEST_F(TblTest, SparseRowsFillTheLowestHoleThatFits)
{
    // Slots 1..40 taken except 5..7 and 20..30.
    setup(40);
    for (int i = 1; i <= 40; ++i)
        tbl.chk[i] = (i >= 5 && i <= 7) || (i >= 20 && i <= 30) ? 0 : 99;
    tbl.tblend = 40;
    tbl.firstfree = 5;

    // Entries on classes 2 and 6: the span 5 needs base slots b, b + 4.
    std::vector<int> row(41, 0);
    row[2] = 8;
    row[6] = 9;
    compress.mkentry(row.data(), 40, 50, JAM_MARK, 2);
    EXPECT_EQ(tbl.base[50], 20 - 2);
    EXPECT_EQ(tbl.chk[20], 50);
    EXPECT_EQ(tbl.chk[24], 50);
    EXPECT_EQ(tbl.firstfree, 5);   // the row did not start at firstfree

    // A row that fits at firstfree moves it on.
    std::vector<int> row2(41, 0);
    row2[1] = 5;
    row2[3] = 6;
    compress.mkentry(row2.data(), 40, 51, JAM_MARK, 2);
    EXPECT_EQ(tbl.base[51], 4);
    EXPECT_EQ(tbl.firstfree, 6);

    // Dense rows are appended after tblend.
    const std::vector<int> dense = distinct_row(1);
    compress.mkentry(dense.data(), 40, 52, JAM_MARK, 40);
    EXPECT_EQ(tbl.base[52], 40);
    EXPECT_EQ(tbl.tblend, 80);
}

// Row placement as a plain walk over chk, kept here as the reference for
// the packed one: sparse rows first-fit from firstfree, dense rows after
// tblend, single entries by mk1tbl.
struct PlacementModel {
    std::vector<int> chk = std::vector<int>(2000, 0);
    int firstfree = 1, tblend = 0, reallocs = 0;

    void grow_to(int slot)
    {
        while (slot >= static_cast<int>(chk.size())) {
            chk.resize(chk.size() + 2000, 0);
            ++reallocs;
        }
    }
    int next_free(int b)
    {
        for (++b; b < static_cast<int>(chk.size()) && chk[b] != 0; ++b) {
        }
        return b;
    }
    // Returns the base.
    int mkentry(const std::vector<int>& row, int numchars, int statenum, int deflink, int count)
    {
        auto needs = [&](int c) { return row[c] != SAME_AS_PROTO && (row[c] != 0 || deflink != JAM_MARK); };
        int minec = 1, maxec = numchars;
        while (!needs(minec))
            ++minec;
        while (!needs(maxec))
            --maxec;
        int b;
        if (count * 100 <= numchars * 15) {
            b = firstfree;
            while (b < minec)
                b = next_free(b);
            grow_to(b + maxec - minec + 1);
            for (int i = minec; i <= maxec; ++i) {
                if (needs(i) && chk[b + i - minec] != 0) {
                    b = next_free(b);
                    grow_to(b + maxec - minec + 1);
                    i = minec - 1;
                }
            }
        } else {
            b = std::max(tblend + 1, minec);
        }
        const int tblbase = b - minec, tbllast = tblbase + maxec;
        grow_to(tbllast + 1);
        for (int i = minec; i <= maxec; ++i)
            if (needs(i))
                chk[tblbase + i] = statenum;
        if (b == firstfree)
            for (++firstfree; chk[firstfree] != 0; ++firstfree) {
            }
        tblend = std::max(tblend, tbllast);
        return tblbase;
    }
    int mk1tbl(int state, int sym)
    {
        if (firstfree < sym)
            firstfree = sym;
        while (chk[firstfree] != 0)
            if (++firstfree >= static_cast<int>(chk.size()))
                grow_to(firstfree);
        const int base = firstfree - sym;
        chk[firstfree] = state;
        if (firstfree > tblend) {
            tblend = firstfree++;
            grow_to(firstfree);
        }
        return base;
    }
};

TEST_F(TblTest, PlacementMatchesAPlainWalkOverChk)
{
    setup(40);
    dfa.lastdfa = 5000;
    while (dfa.current_max_dfas <= 5000)
        increase_max_dfas(dfa, tbl);
    const int reallocs = tbl.growths;
    PlacementModel model;
    unsigned seed = 777;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    // Shapes repeat, as rows of similar states do.
    std::vector<std::vector<int>> shapes;
    for (int k = 0; k < 6; ++k) {
        std::vector<int> classes;
        const int n = 2 + rnd(5);
        for (int j = 0; j < n; ++j)
            classes.push_back(1 + rnd(40));
        shapes.push_back(classes);
    }
    for (int s = 1; s <= 4000; ++s) {
        std::vector<int> row(41, 0);
        const int deflink = rnd(3) == 0 ? JAM_MARK : 17;
        if (deflink != JAM_MARK)
            std::fill(row.begin() + 1, row.end(), SAME_AS_PROTO);
        const int kind = rnd(10);
        if (kind == 0) {
            row[1 + rnd(40)] = 5;   // one entry
            int sym = 1;
            while (row[sym] == SAME_AS_PROTO || (row[sym] == 0 && deflink == JAM_MARK))
                ++sym;
            compress.mk1tbl(s, sym, 5, deflink);
            ASSERT_EQ(tbl.base[s], model.mk1tbl(s, sym)) << "state " << s;
            continue;
        }
        if (kind == 1) {
            for (int c = 1; c <= 40; ++c)   // dense
                row[c] = 1 + rnd(9);
        } else {
            const auto& shape = kind < 6 ? shapes[static_cast<std::size_t>(rnd(6))]
                                         : std::vector<int>{1 + rnd(40), 1 + rnd(40), 1 + rnd(40)};
            for (int c : shape)
                row[c] = 1 + rnd(9);
        }
        int count = 0;
        for (int c = 1; c <= 40; ++c)
            count += row[c] != SAME_AS_PROTO && (row[c] != 0 || deflink != JAM_MARK);
        if (count < 2)
            continue;
        compress.mkentry(row.data(), 40, s, deflink, count);
        ASSERT_EQ(tbl.base[s], model.mkentry(row, 40, s, deflink, count)) << "state " << s;
        ASSERT_EQ(tbl.firstfree, model.firstfree);
        ASSERT_EQ(tbl.tblend, model.tblend);
    }
    EXPECT_EQ(tbl.growths - reallocs, model.reallocs);
    EXPECT_TRUE(std::equal(model.chk.begin(), model.chk.end(), tbl.chk.begin()));
    EXPECT_GT(tbl.tblend, 4000);
}

TEST_F(TblTest, FullSpeedPlacement)
{
    settings.fullspd = 1;
    std::vector<int> five(11, 0), four(11, 0);
    for (int c = 1; c <= 5; ++c)
        five[c] = 3;
    for (int c = 1; c <= 4; ++c)
        four[c] = 3;

    EXPECT_EQ(compress.find_table_space(five.data(), 5), 1);   // empty table

    // Taken: 1..4 and 31..38; tblend 50.
    for (int i = 1; i <= 38; ++i)
        tbl.chk[i] = i <= 4 || i >= 31 ? 1 : 0;
    tbl.tblend = 50;
    tbl.firstfree = 1;
    EXPECT_EQ(compress.find_table_space(five.data(), 5), 40);   // from tblend - numecs
    EXPECT_EQ(compress.find_table_space(four.data(), 4), 6);    // from firstfree
    EXPECT_EQ(tbl.firstfree, 7);

    compress.place_state(five.data(), 9, 5);
    EXPECT_EQ(tbl.base[9], 40);
    EXPECT_EQ(tbl.chk[39], 1);
    EXPECT_EQ(tbl.chk[40], 1);
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(tbl.chk[40 + c], c);
        EXPECT_EQ(tbl.nxt[40 + c], 3);
    }
    EXPECT_EQ(tbl.tblend, 50);
}

// ---------------------------------------------------------------------------
// Backing up and trailing context
// ---------------------------------------------------------------------------

std::string read_back(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::getc(f)) != EOF;)
        s += static_cast<char>(c);
    return s;
}

TEST_F(DfaTest, BackingUpReportEntry)
{
    rules.num_rules = 3;
    rules.rule_linenum[1] = 15;
    rules.rule_linenum[2] = 12;
    rules.rule_linenum[3] = 15;   // two rules on one line
    const int s1 = build.mkstate('a'), s2 = build.mkstate('b'), s3 = build.mkstate('c');
    nfa.assoc_rule[s1] = 1;
    nfa.assoc_rule[s2] = 2;
    nfa.assoc_rule[s3] = 3;
    dfa.lastdfa = 7;
    dfa.dss[7] = {0, s1, s2, s3};
    dfa.dfasiz[7] = 3;
    dfa.dss[8] = {0, s1};
    dfa.dfasiz[8] = 1;
    dfa.dfaacc[8].dfaacc_state = 1;

    int row[CSIZE_MAX + 1] = {};
    row[int{'a'}] = row[int{'b'}] = row[int{'c'}] = 9;

    settings.backing_up_report = 1;
    construction.check_for_backing_up(8, row);   // accepting: nothing
    construction.check_for_backing_up(7, row);
    EXPECT_EQ(dfa.backing_up_text,
              "State #7 is non-accepting -\n"
              " associated rule line numbers:\n"
              "\t12\t15\n"
              " out-transitions: [ a-c ]\n"
              " jam-transitions: EOF [ \\000-`  d-\\377 ]\n"
              "\n");
    EXPECT_EQ(dfa.num_backing_up, 1);

    // Without the report the state is only counted.
    settings.backing_up_report = 0;
    construction.check_for_backing_up(7, row);
    EXPECT_EQ(dfa.num_backing_up, 2);
}

TEST_F(DfaTest, BackingUpReportListsAtMostAHundredLines)
{
    dfa.lastdfa = 1;
    dfa.dss[1].assign(1, 0);
    for (int r = 1; r <= 120; ++r) {
        build.new_rule(1);
        rules.rule_linenum[r] = 1000 - r;   // met in descending order
        const int s = build.mkstate('a');
        nfa.assoc_rule[s] = r;
        dfa.dss[1].push_back(s);
    }
    dfa.dfasiz[1] = 120;
    FILE* f = std::tmpfile();
    construction.dump_associated_rules(f, 1);
    const std::string text = read_back(f);
    std::fclose(f);
    std::string expected = " associated rule line numbers:";
    for (int i = 1; i <= 100; ++i)
        expected += (i % 8 == 1 ? "\n\t" : "\t") + std::to_string(899 + i);
    EXPECT_EQ(text, expected + "\n");
}

// The warning names the rule's line; the explanation after it reads the
// construction's own rules.  The located message takes the file name from
// the process's input position.
TEST_F(DfaTest, DangerousTrailingContextAtMostOncePerState)
{
    diagnostics.position.file = "scan.l";
    diagnostics.position.line = 1;

    rules.num_rules = 2;
    rules.rule_type[1] = RULE_VARIABLE;
    rules.rule_linenum[1] = 4;
    rules.rule_type[2] = RULE_NORMAL;
    rules.rule_linenum[2] = 9;
    build.state_type = KIND_TRAILING;
    const int t1 = build.mkstate('a'), t2 = build.mkstate('b'), t3 = build.mkstate('c');
    build.state_type = KIND_NORMAL;
    const int n1 = build.mkstate('d');
    nfa.assoc_rule[t1] = nfa.assoc_rule[t2] = nfa.assoc_rule[n1] = 1;
    nfa.assoc_rule[t3] = 2;   // trailing, but not a variable rule
    specification.pattern_texts = {"", "ab*/b*", "c/d"};

    struct Case {
        std::vector<int> set;
        std::vector<int> accset;
        int warnings;
    };
    const Case cases[] = {
        {{n1, t1, t2}, {1 | YY_TRAILING_HEAD_MASK}, 1},
        {{n1, t1, t2}, {1, 2}, 0},                          // no head end reached
        {{n1, t3}, {2 | YY_TRAILING_HEAD_MASK}, 0},         // no variable-rule trail
    };
    for (const Case& c : cases) {
        std::vector<int> set(1, 0), acc(1, 0);
        set.insert(set.end(), c.set.begin(), c.set.end());
        acc.insert(acc.end(), c.accset.begin(), c.accset.end());
        ::testing::internal::CaptureStderr();
        construction.check_trailing_context(set.data(), static_cast<int>(c.set.size()), acc.data(),
                                            static_cast<int>(c.accset.size()));
        const std::string err = ::testing::internal::GetCapturedStderr();
        int n = 0;
        for (auto p = err.find("dangerous trailing context"); p != std::string::npos;
             p = err.find("dangerous trailing context", p + 1))
            ++n;
        EXPECT_EQ(n, c.warnings) << err;
        if (c.warnings) {
            EXPECT_NE(err.find("scan.l:4: warning, dangerous trailing context"), std::string::npos) << err;
            EXPECT_NE(err.find("scan.l:4: note: the head \"ab*\" can end while the trailing context \"b*\""),
                      std::string::npos)
                << err;
        }
    }
}

// ---------------------------------------------------------------------------
// End to end: generated scanners in every table representation
// ---------------------------------------------------------------------------

// Keywords, identifiers, numbers, strings and trailing context: enough
// states for templates, prototypes and holes.
const char* const kTokenSpec = R"SPEC(%option noyywrap
%%
if|then|else|while|whilst|for|foreach|return   printf("K(%s)", yytext);
[a-zA-Z_][a-zA-Z0-9_]*      printf("I(%s)", yytext);
[0-9]+/"."[0-9]             printf("M(%s)", yytext);
[0-9]+("."[0-9]+)?([eE][-+]?[0-9]+)?   printf("N(%s)", yytext);
\"([^"\\\n]|\\.)*\"         printf("S(%s)", yytext);
"<="|">="|"=="|"!="|"<"|">"|"="        printf("O(%s)", yytext);
[ \t\n]+                    printf("_");
\0                          printf("Z");
.                           printf("?(%s)", yytext);
%%
int main(void) { yylex(); return 0; }
)SPEC";

TEST(DfaEndToEnd, EveryRepresentationScansAlike)
{
    const std::string input =
        "if x1 >= 10 then whilst foreach\n\"a\\\"b\" 3.14e+5 7.5 99 <= == ! fo whil e\n";
    const std::string expected =
        "K(if)_I(x1)_O(>=)_N(10)_K(then)_K(whilst)_K(foreach)_S(\"a\\\"b\")_N(3.14e+5)_"
        "M(7)?(.)N(5)_N(99)_O(<=)_O(==)_?(!)_I(fo)_I(whil)_I(e)_";
    const std::vector<std::vector<std::string>> variants = {
        {}, {"-Cf"}, {"-CF"}, {"-C"}, {"-Ce"}, {"-Cm"}, {"-Cfe"}, {"-CFe"}, {"-Cem", "-7"},
    };
    for (const auto& args : variants) {
        const ScannerRun r = build_and_run_scanner(kTokenSpec, args, input);
        ASSERT_TRUE(r.ok()) << ::testing::PrintToString(args) << "\n" << r.describe();
        EXPECT_EQ(r.run.out, expected) << ::testing::PrintToString(args);
    }
}

TEST(DfaEndToEnd, NulCharactersInEveryRepresentation)
{
    const std::string spec =
        "%option noyywrap\n%%\na\\0b printf(\"<a0b>\");\n\\0 printf(\"0\");\n"
        "[^\\n] printf(\".\");\n\\n printf(\"|\");\n%%\n"
        "int main(void) { yylex(); return 0; }\n";
    std::string input = "xa";
    input += '\0';
    input += "b";
    input += '\0';
    input += "a\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-Cf"}, {"-CF"}, {"-Cfe"}}) {
        const ScannerRun r = build_and_run_scanner(spec, args, input);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.run.out, ".<a0b>0.|") << ::testing::PrintToString(args);
    }
}

TEST(DfaEndToEnd, RejectAndVariableTrailingContext)
{
    const std::string spec =
        "%option noyywrap\n%%\n"
        "ab+/c+d   printf(\"T(%s)\", yytext);\n"
        "abbb      printf(\"R(%s)\", yytext); REJECT;\n"
        "a[b]*     printf(\"A(%s)\", yytext);\n"
        ".|\\n     printf(\"%s\", yytext);\n"
        "%%\nint main(void) { yylex(); return 0; }\n";
    const ScannerRun r = build_and_run_scanner(spec, {}, "abbbccd abbbx ab\n");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "T(abbb)ccd R(abbb)A(abbb)x A(ab)\n");
}

TEST(DfaEndToEnd, BackingUpReportAndDangerousTrailingContext)
{
    const std::string spec = "%%\nfoo\tputs(\"1\");\nfoobar\tputs(\"2\");\nx*/xy\tputs(\"3\");\n";
    const RunResult r = run_sorn({"-b", "-Cf", "-t", "scan.l"}, "", [&] {
        const std::string d = make_temp_dir();
        write_file(d + "/scan.l", spec);
        return d;
    }());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file(r.dir + "/lex.backup");
    // "foob" and "fooba" do not accept; the state after "foob" belongs to
    // the rule on line 3 only and leaves only on 'a' (-Cf is 7-bit).
    EXPECT_NE(report.find(" associated rule line numbers:\n\t3\n out-transitions: [ a ]\n"
                          " jam-transitions: EOF [ \\000-`  b-\\177 ]\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("backing up (non-accepting) states.\n"), std::string::npos) << report;
    EXPECT_EQ(r.err.find("dangerous trailing context"), std::string::npos) << r.err;

    // Here the head x* can end inside the trailing context x*y.
    const RunResult d = run_sorn({"-t"}, "%%\nx*/x*y\tputs(\"3\");\n");
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.err.find(":2: warning, dangerous trailing context"), std::string::npos) << d.err;
}

}   // namespace
