// Tests of the NFA constructors and the rule table (nfa.cpp).
//
// The constructors are checked by what they accept: a small simulator walks
// a machine over a string (epsilon closures over trans1/trans2, character
// and class moves) and accepts when the machine's final state is reached.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sorndef.h"

namespace {

// Fresh, empty NFA, rule table and class store with the start-up
// capacities; equivalence classes off, 8-bit characters.
void reset_automaton(bool with_long_align = false)
{
    settings.csize = 256;
    settings.useecs = 0;
    settings.long_align = with_long_align;
    settings.performance_report = 0;
    settings.gen_line_dirs = 0;
    settings.program_name = "sorn";
    current_state_type = KIND_NORMAL;
    continued_action = 0;
    num_reallocs = 0;

    nfa = NfaStore{};
    nfa.current_mns = 2000;
    nfa.maximum_mns = with_long_align ? MAXIMUM_MNS_LONG : MAXIMUM_MNS;
    for (auto* a : {&nfa.firstst, &nfa.lastst, &nfa.finalst, &nfa.transchar, &nfa.trans1,
                    &nfa.trans2, &nfa.accptnum, &nfa.assoc_rule, &nfa.state_type})
        allocate_array(*a, nfa.current_mns);

    rules = RuleTable{};
    rules.current_max_rules = 100;
    for (auto* a : {&rules.rule_type, &rules.rule_linenum, &rules.rule_useful,
                    &rules.rule_has_nl})
        allocate_array(*a, rules.current_max_rules);

    ccls = CclStore{};
    ccls.current_maxccls = 100;
    ccls.current_max_ccl_tbl_size = 500;
    for (auto* a : {&ccls.cclmap, &ccls.ccllen, &ccls.cclng, &ccls.ccl_has_nl})
        allocate_array(*a, ccls.current_maxccls);
    allocate_array(ccls.ccltbl, ccls.current_max_ccl_tbl_size);

    specification.action_size = 2048;
    allocate_array(specification.action_array, specification.action_size);
    specification.action_index = specification.action_offset = specification.prolog_offset = specification.defs1_offset = 0;
    specification.action_array[0] = '\0';
}

// The states reachable from `states` through epsilon moves.
std::set<int> eps_closure(std::set<int> states)
{
    std::vector<int> todo(states.begin(), states.end());
    while (!todo.empty()) {
        const int s = todo.back();
        todo.pop_back();
        if (nfa.transchar[s] != EPS_SYMBOL)
            continue;
        for (int t : {nfa.trans1[s], nfa.trans2[s]})
            if (t != NO_TRANS && states.insert(t).second)
                todo.push_back(t);
    }
    return states;
}

bool moves_on(int s, int c)
{
    const int sym = nfa.transchar[s];
    if (sym == EPS_SYMBOL)
        return false;
    return sym < 0 ? ccl_contains(-sym, c) != 0 : sym == c;
}

// Whether the accepting machine `mach` matches exactly `input`.
bool accepts(int mach, const std::string& input)
{
    std::set<int> current = eps_closure({mach});
    for (unsigned char c : input) {
        std::set<int> next;
        for (int s : current)
            if (moves_on(s, c) && nfa.trans1[s] != NO_TRANS)
                next.insert(nfa.trans1[s]);
        current = eps_closure(next);
    }
    for (int s : current)
        if (nfa.accptnum[s] != NO_TRANS)
            return true;
    return false;
}

// A machine for a plain string, one state per character.
int str_machine(const std::string& s)
{
    int m = NO_TRANS;
    for (unsigned char c : s)
        m = link_machines(m, mkstate(c));
    return m;
}

// a|b with a's states made first, as the parser makes them: a machine's
// state range covers only what was made from its start onwards.
int or_of(const std::string& a, const std::string& b)
{
    const int first = str_machine(a);
    const int second = str_machine(b);
    return mkor(first, second);
}

int class_machine(const std::string& members, bool negated)
{
    const int cl = cclinit();
    for (unsigned char c : members)
        ccladd(cl, c);
    if (negated)
        cclnegate(cl);
    return mkstate(-cl);
}

struct AcceptCase {
    const char* what;
    std::function<int()> build;
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
};

class NfaTest : public ::testing::Test {
protected:
    void SetUp() override { reset_automaton(); }
};

TEST_F(NfaTest, ConstructorsAcceptTheirLanguage)
{
    // clang-format off
    const std::vector<AcceptCase> cases = {
        {"a{2,4}", [] { return mkrep(str_machine("a"), 2, 4); },
         {"aa", "aaa", "aaaa"}, {"", "a", "aaaaa"}},
        {"a{2,}", [] { return mkrep(str_machine("a"), 2, REPEAT_UNBOUNDED); },
         {"aa", "aaa", "aaaaaaa"}, {"", "a"}},
        {"(ab){1,3}", [] { return mkrep(str_machine("ab"), 1, 3); },
         {"ab", "abab", "ababab"}, {"", "a", "aba", "abababab"}},
        {"(a|bc){2,2}", [] { return mkrep(or_of("a", "bc"), 2, 2); },
         {"aa", "abc", "bca", "bcbc"}, {"a", "bc", "aaa", "ab"}},
        {"a*", [] { return mkclos(str_machine("a")); },
         {"", "a", "aaaa"}, {"b", "ab"}},
        {"(ab)*", [] { return mkclos(str_machine("ab")); },
         {"", "ab", "ababab"}, {"a", "aba", "ba"}},
        {"a+", [] { return mkposcl(str_machine("a")); },
         {"a", "aaa"}, {""}},
        {"(ab)?", [] { return mkopt(str_machine("ab")); },
         {"", "ab"}, {"a", "abab"}},
        {"(a|b)?", [] { return mkopt(or_of("a", "b")); },
         {"", "a", "b"}, {"ab"}},
        {"a|bc", [] { return or_of("a", "bc"); },
         {"a", "bc"}, {"", "b", "abc"}},
        {"(a|b)|c", [] {
             const int ab = or_of("a", "b");
             return mkor(ab, str_machine("c"));
         },
         {"a", "b", "c"}, {"", "ab"}},
        {"x(ab){3}", [] {
             const int x = str_machine("x");
             return link_machines(x, copysingl(str_machine("ab"), 3));
         },
         {"xababab"}, {"x", "xabab", "xabababab"}},
        {"x(ab){0}", [] {
             const int x = str_machine("x");
             return link_machines(x, copysingl(str_machine("ab"), 0));
         },
         {"x"}, {"xab"}},
        {"m followed by its copy, m = (a|b)c*",
         [] {
             const int ab = or_of("a", "b");
             const int m = link_machines(ab, mkclos(str_machine("c")));
             return link_machines(m, dupmachine(m));
         },
         {"ab", "acbcc", "bb", "aa"}, {"a", "abca", "c"}},
        {"[b-d]", [] { return class_machine("bcd", false); }, {"b", "d"}, {"a", "e", ""}},
        {"[^\\n]+", [] { return mkposcl(class_machine("\n", true)); },
         {"x", std::string("\0y", 2)}, {"\n", "a\n"}},
        {"\"\" (empty string)", [] { return mkstate(EPS_SYMBOL); }, {""}, {"a"}},
    };
    // clang-format on

    for (const AcceptCase& c : cases) {
        reset_automaton();
        const int m = c.build();
        add_accept(m, 1);
        for (const std::string& s : c.accepted)
            EXPECT_TRUE(accepts(m, s)) << c.what << " should accept \"" << s << "\"";
        for (const std::string& s : c.rejected)
            EXPECT_FALSE(accepts(m, s)) << c.what << " should reject \"" << s << "\"";
    }
}

TEST_F(NfaTest, LinkingWithTheEmptyMachineIsIdentity)
{
    const int m = str_machine("ab");
    const int states = nfa.lastnfa;
    EXPECT_EQ(link_machines(NO_TRANS, m), m);
    EXPECT_EQ(link_machines(m, NO_TRANS), m);
    EXPECT_EQ(mkor(NO_TRANS, m), m);
    EXPECT_EQ(mkbranch(m, NO_TRANS), m);
    EXPECT_EQ(nfa.lastnfa, states);
}

// How many states each constructor adds: the reuse of free final states
// keeps the epsilon closures small.
TEST_F(NfaTest, StatesAddedByConstructors)
{
    struct Case {
        const char* what;
        std::function<int()> operands;   // builds the operands, returns one machine
        std::function<void(int)> op;     // the operation measured
        int added;
    };
    int second = 0;
    // clang-format off
    const std::vector<Case> cases = {
        {"mkor of two characters",
         [&] { second = mkstate('b'); return mkstate('a'); },
         [&](int m) { mkor(m, second); }, 2},
        {"mkor whose first machine ends in a free epsilon state",
         [&] { second = mkstate('c'); return mkor(mkstate('a'), mkstate('b')); },
         [&](int m) { mkor(m, second); }, 1},
        {"mkor whose second machine ends in a free epsilon state",
         [&] { second = mkor(mkstate('a'), mkstate('b')); return mkstate('c'); },
         [&](int m) { mkor(m, second); }, 1},
        {"mkopt of a machine ending in a super-free state",
         [] { return mkor(mkstate('a'), mkstate('b')); },
         [](int m) { mkopt(m); }, 1},
        {"mkopt of a character", [] { return mkstate('a'); }, [](int m) { mkopt(m); }, 2},
        {"mkposcl of a character", [] { return mkstate('a'); }, [](int m) { mkposcl(m); }, 1},
        {"add_accept on an epsilon final state",
         [] { return mkor(mkstate('a'), mkstate('b')); },
         [](int m) { add_accept(m, 1); }, 0},
        {"add_accept on a character", [] { return mkstate('a'); },
         [](int m) { add_accept(m, 1); }, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        reset_automaton();
        const int m = c.operands();
        const int before = nfa.lastnfa;
        c.op(m);
        EXPECT_EQ(nfa.lastnfa - before, c.added) << c.what;
    }
}

TEST_F(NfaTest, AddAcceptMarksTheFinalState)
{
    const int eps_end = mkor(mkstate('a'), mkstate('b'));
    add_accept(eps_end, 7);
    EXPECT_EQ(nfa.accptnum[nfa.finalst[eps_end]], 7);

    const int chr = mkstate('c');
    add_accept(chr, 0x4000 + 3);
    EXPECT_EQ(nfa.accptnum[nfa.finalst[chr]], 0x4000 + 3);
    EXPECT_EQ(nfa.transchar[nfa.finalst[chr]], EPS_SYMBOL);
    EXPECT_TRUE(accepts(chr, "c"));
}

TEST_F(NfaTest, DupmachineCopiesAcceptingNumbersAndShiftsTransitions)
{
    const int m = or_of("ab", "c");
    add_accept(m, 5);
    const int states = nfa.lastst[m] - nfa.firstst[m] + 1;
    const int copy = dupmachine(m);

    EXPECT_EQ(nfa.lastnfa - nfa.lastst[m], states);
    EXPECT_EQ(copy - m, states);
    EXPECT_EQ(nfa.firstst[copy], nfa.firstst[m] + states);
    EXPECT_EQ(nfa.lastst[copy], nfa.lastnfa);
    EXPECT_EQ(nfa.accptnum[nfa.finalst[copy]], 5);
    EXPECT_TRUE(accepts(copy, "ab"));
    EXPECT_TRUE(accepts(copy, "c"));
    EXPECT_FALSE(accepts(copy, "abc"));
}

TEST_F(NfaTest, TooManyTransitionsIsFatal)
{
    const int a = mkstate('a');
    mkxtion(a, mkstate('b'));
    testing::internal::CaptureStderr();
    EXPECT_THROW(mkxtion(a, mkstate('c')), sorn_exit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("found too many transitions in mkxtion()"),
              std::string::npos);

    const int e = mkstate(EPS_SYMBOL);
    mkxtion(e, a);
    mkxtion(e, a);
    EXPECT_EQ(nfa.eps2, 1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(mkxtion(e, a), sorn_exit);
    testing::internal::GetCapturedStderr();
}

TEST_F(NfaTest, MarkBeginningAsNormalFollowsEpsilonMoves)
{
    // a?b: from the start, epsilon moves reach a, the end of a? and b.
    current_state_type = KIND_TRAILING;
    const int opt = mkopt(mkstate('a'));
    link_machines(opt, mkstate('b'));
    // xy: the walk stops at x, y keeps its trailing stamp.
    const int x = mkstate('x');
    const int y = mkstate('y');
    link_machines(x, y);
    current_state_type = KIND_NORMAL;

    mark_beginning_as_normal(opt);
    mark_beginning_as_normal(x);
    for (int s = nfa.firstst[opt]; s <= nfa.lastst[opt]; ++s)
        EXPECT_EQ(nfa.state_type[s], KIND_NORMAL) << "state " << s;
    EXPECT_EQ(nfa.state_type[x], KIND_NORMAL);
    EXPECT_EQ(nfa.state_type[y], KIND_TRAILING);
}

TEST_F(NfaTest, NfaGrowthAndLimit)
{
    for (int i = 1; i < 2000; ++i)
        mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.current_mns, 2000);
    mkstate(EPS_SYMBOL);   // state 2000
    EXPECT_EQ(nfa.current_mns, 3000);
    EXPECT_EQ(num_reallocs, 1);
    EXPECT_EQ(nfa.numeps, 2000);

    // Past the narrow limit the NFA goes on growing, up to the automatic
    // wide limit.
    while (nfa.lastnfa < 40000)
        mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.maximum_mns, MAXIMUM_MNS_AUTO);
    while (nfa.lastnfa < 998999)
        mkstate(EPS_SYMBOL);
    testing::internal::CaptureStderr();
    EXPECT_THROW(mkstate(EPS_SYMBOL), sorn_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sorn: input rules are too complicated (>= 1000000 NFA states)\n");
}

TEST_F(NfaTest, LongAlignRaisesTheNfaLimit)
{
    reset_automaton(true);
    while (nfa.lastnfa < 31000)
        mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.current_mns, 32000);
}

TEST_F(NfaTest, RuleTableGrowthAndLimit)
{
    for (int i = 1; i <= 99; ++i)
        new_rule();
    EXPECT_EQ(rules.current_max_rules, 100);
    new_rule();
    EXPECT_EQ(rules.current_max_rules, 200);
    EXPECT_EQ(num_reallocs, 1);

    while (rules.num_rules < 8191)
        new_rule();
    testing::internal::CaptureStderr();
    EXPECT_THROW(new_rule(), sorn_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sorn: too many rules (> 8191)!\n");
}

// The opening of a rule's action as finish_rule writes it.
TEST_F(NfaTest, FinishRuleActionText)
{
    struct Case {
        const char* what;
        bool variable;
        int headcnt, trailcnt;
        bool pcont_act, continued, prev_has_nl;
        const char* action;
        int line;   // recorded rule line, current line 10
    };
    const char* const cut = "*yy_cp = YY_G(yy_hold_char); /* undo effects of setting up yytext */\n";
    const char* const again = "YY_DO_BEFORE_ACTION; /* set up yytext again */\n";
    // clang-format off
    const std::vector<Case> cases = {
        {"plain rule", false, 0, 0, false, false, false, "case 2:\nYY_RULE_SETUP\n", 10},
        {"fixed head of 3", false, 3, 1, false, false, false, nullptr, 10},
        {"fixed trail of 2", false, 0, 2, false, false, false, nullptr, 10},
        {"variable trailing context", true, 3, 2, false, false, false,
         "case 2:\nYY_RULE_SETUP\n", 10},
        {"continued action", false, 0, 0, false, true, false, "case 2:\n", 9},
        {"after a continued action that matches eol", false, 0, 0, true, false, true,
         "case 2:\n/* rule 2 can match eol */\nYY_RULE_SETUP\n", 10},
        {"prior continued rule without eol", false, 0, 0, true, false, false,
         "case 2:\nYY_RULE_SETUP\n", 10},
    };
    // clang-format on
    const std::string head3 = std::string("case 2:\n") + cut
                              + "YY_G(yy_c_buf_p) = yy_cp = yy_bp + 3;\n" + again + "YY_RULE_SETUP\n";
    const std::string trail2 = std::string("case 2:\n") + cut + "YY_G(yy_c_buf_p) = yy_cp -= 2;\n"
                               + again + "YY_RULE_SETUP\n";

    for (const Case& c : cases) {
        reset_automaton();
        linenum = 5;
        new_rule();
        rules.rule_has_nl[1] = c.prev_has_nl;
        new_rule();
        linenum = 10;
        continued_action = c.continued;
        finish_rule(mkstate('x'), c.variable, c.headcnt, c.trailcnt, c.pcont_act);

        std::string expected = c.action ? c.action : (c.headcnt ? head3 : trail2);
        EXPECT_EQ(std::string(specification.action_array.data()), expected) << c.what;
        EXPECT_EQ(rules.rule_linenum[2], c.line) << c.what;
        EXPECT_EQ(rules.rule_type[2], c.variable ? RULE_VARIABLE : RULE_NORMAL) << c.what;
        EXPECT_EQ(rules.variable_trailing_context_rules, c.variable ? 1 : 0) << c.what;
    }
}

TEST_F(NfaTest, DumpListsEveryState)
{
    const int m = or_of("a", "b");
    add_accept(m, 1);
    testing::internal::CaptureStderr();
    dumpnfa(nfa, m);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n\n********** beginning dump of nfa with start state 3\n"
              "state #    1\t 97:     4,    0\n"
              "state #    2\t 98:     4,    0\n"
              "state #    3\t257:     1,    2\n"
              "state #    4\t257:     0,    0  [1]\n"
              "********** end of dump\n");
}

}   // namespace
