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

#include "nfa.h"
#include "spec.h"

namespace {

// Builds small machines with NfaBuilder and checks both the language they accept and the tables
// behind them. The builder b writes into spec, and the tests read the same tables through the
// references nfa, rules and ccls. SetUp empties everything before a test, and table-driven tests
// call reset_automaton() again for each row, so state and rule numbers start over at 1. To test a
// language, a machine is built, given an accepting number with add_accept() and then passed to
// accepts(), which steps through the input with eps_closure() and moves_on().
class NfaTest : public ::testing::Test {
protected:
    void SetUp() override { reset_automaton(); }

    // Fresh, empty NFA, rule table and class store with the start-up
    // capacities; equivalence classes off, 8-bit characters.
    void reset_automaton(bool with_long_align = false)
    {
        // Settings and specification are assigned in place, not replaced by new objects, so the
        // references held by the fixture stay valid. The three stores must be allocated after the
        // assignment, which would otherwise wipe them.
        settings = Settings{};
        settings.csize = 256;
        settings.useecs = 0;
        settings.long_align = with_long_align;
        settings.program_name = "sorn";
        spec = Specification{};
        nfa.allocate_initial(with_long_align);
        rules.allocate_initial();
        ccls.allocate_initial();
        b.state_type = KIND_NORMAL;
    }

    // The states reachable from `states` through epsilon moves.
    std::set<int> eps_closure(std::set<int> states) const
    {
        // A work list of states still to expand. A state is queued only when insert() reports it
        // as new, so the walk ends even on the loops that mkclos makes.
        std::vector<int> todo(states.begin(), states.end());
        while (!todo.empty()) {
            const int s = todo.back();
            todo.pop_back();
            // A character or class state belongs to the closure but is not passed through, since
            // leaving it consumes input.
            if (nfa.transchar[s] != EPS_SYMBOL)
                continue;
            for (int t : {nfa.trans1[s], nfa.trans2[s]})
                if (t != NO_TRANS && states.insert(t).second)
                    todo.push_back(t);
        }
        return states;
    }

    // A transition symbol is EPS_SYMBOL, a character, or the negative of a class number. For class
    // 3 the symbol is -3, and c is looked up in class 3.
    bool moves_on(int s, int c) const
    {
        const int sym = nfa.transchar[s];
        if (sym == EPS_SYMBOL)
            return false;
        return sym < 0 ? ccl_contains(ccls, -sym, c) != 0 : sym == c;
    }

    // Whether the accepting machine `mach` matches exactly `input`.
    bool accepts(int mach, const std::string& input) const
    {
        // The machine needs its accepting number from add_accept() beforehand, otherwise nothing
        // is accepted. For empty input this first closure alone decides.
        std::set<int> current = eps_closure({mach});
        for (unsigned char c : input) {
            std::set<int> next;
            // Only trans1 is followed, as a character state has a single way out. If no state can
            // move, the set becomes empty and stays so, and the input is rejected.
            for (int s : current)
                if (moves_on(s, c) && nfa.trans1[s] != NO_TRANS)
                    next.insert(nfa.trans1[s]);
            current = eps_closure(next);
        }
        // Looked at after the last character only, so a match of a mere beginning of the input
        // does not count.
        for (int s : current)
            if (nfa.accptnum[s] != NO_TRANS)
                return true;
        return false;
    }

    // A machine for a plain string, one state per character.
    int str_machine(const std::string& str)
    {
        // Starting from NO_TRANS works because linking to the empty machine returns the other
        // operand. An empty str therefore gives NO_TRANS, not a machine that accepts "".
        int m = NO_TRANS;
        // As unsigned char, a byte above 127 stays positive; a negative symbol would be taken for
        // a class.
        for (unsigned char c : str)
            m = b.link_machines(m, b.mkstate(c));
        return m;
    }

    // a|b with a's states made first, as the parser makes them: a machine's
    // state range covers only what was made from its start onwards.
    int or_of(const std::string& first_text, const std::string& second_text)
    {
        // Two statements instead of nested calls, because C++ does not fix the order in which
        // arguments are evaluated and the state numbers depend on it.
        const int first = str_machine(first_text);
        const int second = str_machine(second_text);
        return b.mkor(first, second);
    }

    int class_machine(const std::string& members, bool negated)
    {
        const int cl = cclinit(ccls);
        for (unsigned char c : members)
            ccladd(ccls, settings.csize, cl, c);
        if (negated)
            cclnegate(ccls, cl);
        // The minus sign marks the symbol as a class, the form that moves_on() decodes.
        return b.mkstate(-cl);
    }

    // Members are initialised in this order, so settings and spec must stay above the references
    // and the builder that are bound to them.
    Settings settings;
    Specification spec;
    NfaStore& nfa = spec.nfa;
    RuleTable& rules = spec.rules;
    CclStore& ccls = spec.ccls;
    NfaBuilder b{settings, spec};
};

// The machine is given as a function, not a number, because it must be built after the reset that
// precedes its row.
struct AcceptCase {
    const char* what;
    std::function<int()> build;
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
};

// The rejected strings matter as much as the accepted ones: for a{2,4} they lie just outside the
// bounds, one a and five.
TEST_F(NfaTest, ConstructorsAcceptTheirLanguage)
{
    // clang-format off
    const std::vector<AcceptCase> cases = {
        {"a{2,4}", [this] { return b.mkrep(str_machine("a"), 2, 4); },
         {"aa", "aaa", "aaaa"}, {"", "a", "aaaaa"}},
        {"a{2,}", [this] { return b.mkrep(str_machine("a"), 2, REPEAT_UNBOUNDED); },
         {"aa", "aaa", "aaaaaaa"}, {"", "a"}},
        {"(ab){1,3}", [this] { return b.mkrep(str_machine("ab"), 1, 3); },
         {"ab", "abab", "ababab"}, {"", "a", "aba", "abababab"}},
        {"(a|bc){2,2}", [this] { return b.mkrep(or_of("a", "bc"), 2, 2); },
         {"aa", "abc", "bca", "bcbc"}, {"a", "bc", "aaa", "ab"}},
        {"a*", [this] { return b.mkclos(str_machine("a")); },
         {"", "a", "aaaa"}, {"b", "ab"}},
        {"(ab)*", [this] { return b.mkclos(str_machine("ab")); },
         {"", "ab", "ababab"}, {"a", "aba", "ba"}},
        {"a+", [this] { return b.mkposcl(str_machine("a")); },
         {"a", "aaa"}, {""}},
        {"(ab)?", [this] { return b.mkopt(str_machine("ab")); },
         {"", "ab"}, {"a", "abab"}},
        {"(a|b)?", [this] { return b.mkopt(or_of("a", "b")); },
         {"", "a", "b"}, {"ab"}},
        {"a|bc", [this] { return or_of("a", "bc"); },
         {"a", "bc"}, {"", "b", "abc"}},
        {"(a|b)|c", [this] {
             // Made before c, so that the states of the first operand have the lower numbers.
             const int ab = or_of("a", "b");
             return b.mkor(ab, str_machine("c"));
         },
         {"a", "b", "c"}, {"", "ab"}},
        {"x(ab){3}", [this] {
             // x stands in front to show that the copies can be linked behind another machine.
             // Exactly three are expected, so both xabab and xabababab are rejected.
             const int x = str_machine("x");
             return b.link_machines(x, b.copysingl(str_machine("ab"), 3));
         },
         {"xababab"}, {"x", "xabab", "xabababab"}},
        {"x(ab){0}", [this] {
             // With a count of 0 the result must still be linkable and add nothing, which leaves x
             // alone.
             const int x = str_machine("x");
             return b.link_machines(x, b.copysingl(str_machine("ab"), 0));
         },
         {"x"}, {"xab"}},
        {"m followed by its copy, m = (a|b)c*",
         [this] {
             const int ab = or_of("a", "b");
             const int m = b.link_machines(ab, b.mkclos(str_machine("c")));
             // The copy is complete before link_machines() changes m, since arguments are
             // evaluated before the call. In "acbcc" the original takes "ac" and the copy "bcc";
             // in "aa" both c* parts are empty.
             return b.link_machines(m, b.dupmachine(m));
         },
         {"ab", "acbcc", "bb", "aa"}, {"a", "abca", "c"}},
        {"[b-d]", [this] { return class_machine("bcd", false); }, {"b", "d"}, {"a", "e", ""}},
        {"[^\\n]+", [this] { return b.mkposcl(class_machine("\n", true)); },
         {"x", std::string("\0y", 2)}, {"\n", "a\n"}},
        {"\"\" (empty string)", [this] { return b.mkstate(EPS_SYMBOL); }, {""}, {"a"}},
    };
    // clang-format on

    for (const AcceptCase& c : cases) {
        reset_automaton();
        const int m = c.build();
        // accepts() asks only whether a number is set, so 1 stands for any rule.
        b.add_accept(m, 1);
        for (const std::string& s : c.accepted)
            EXPECT_TRUE(accepts(m, s)) << c.what << " should accept \"" << s << "\"";
        for (const std::string& s : c.rejected)
            EXPECT_FALSE(accepts(m, s)) << c.what << " should reject \"" << s << "\"";
    }
}

TEST_F(NfaTest, LinkingWithTheEmptyMachineIsIdentity)
{
    const int m = str_machine("ab");
    // Comparing the count as well shows that no state is made and then left unused.
    const int states = nfa.lastnfa;
    EXPECT_EQ(b.link_machines(NO_TRANS, m), m);
    EXPECT_EQ(b.link_machines(m, NO_TRANS), m);
    EXPECT_EQ(b.mkor(NO_TRANS, m), m);
    EXPECT_EQ(b.mkbranch(m, NO_TRANS), m);
    EXPECT_EQ(nfa.lastnfa, states);
}

// How many states each constructor adds: the reuse of free final states
// keeps the epsilon closures small.
TEST_F(NfaTest, StatesAddedByConstructors)
{
    struct Case {
        const char* what;
        // Kept apart from op so that the states of the operands are not counted.
        std::function<int()> operands;   // builds the operands, returns one machine
        std::function<void(int)> op;     // the operation measured
        int added;
    };
    // Carries the second operand from operands to op. The lambdas hold it by reference, so it must
    // be declared before the table and outlive it.
    int second = 0;
    // clang-format off
    const std::vector<Case> cases = {
        {"mkor of two characters",
         [&] { second = b.mkstate('b'); return b.mkstate('a'); },
         [&](int m) { b.mkor(m, second); }, 2},
        {"mkor whose first machine ends in a free epsilon state",
         [&] { second = b.mkstate('c'); return b.mkor(b.mkstate('a'), b.mkstate('b')); },
         [&](int m) { b.mkor(m, second); }, 1},
        {"mkor whose second machine ends in a free epsilon state",
         [&] { second = b.mkor(b.mkstate('a'), b.mkstate('b')); return b.mkstate('c'); },
         [&](int m) { b.mkor(m, second); }, 1},
        {"mkopt of a machine ending in a super-free state",
         [this] { return b.mkor(b.mkstate('a'), b.mkstate('b')); },
         [this](int m) { b.mkopt(m); }, 1},
        {"mkopt of a character", [this] { return b.mkstate('a'); }, [this](int m) { b.mkopt(m); }, 2},
        {"mkposcl of a character", [this] { return b.mkstate('a'); }, [this](int m) { b.mkposcl(m); }, 1},
        {"add_accept on an epsilon final state",
         [this] { return b.mkor(b.mkstate('a'), b.mkstate('b')); },
         [this](int m) { b.add_accept(m, 1); }, 0},
        {"add_accept on a character", [this] { return b.mkstate('a'); },
         [this](int m) { b.add_accept(m, 1); }, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        reset_automaton();
        const int m = c.operands();
        // Taken after the operands are built. For a|b joined with c, the operands use 5 states;
        // mkor reuses the free end, adds one new start as state 6, and the difference is 1.
        const int before = nfa.lastnfa;
        c.op(m);
        EXPECT_EQ(nfa.lastnfa - before, c.added) << c.what;
    }
}

TEST_F(NfaTest, AddAcceptMarksTheFinalState)
{
    const int eps_end = b.mkor(b.mkstate('a'), b.mkstate('b'));
    b.add_accept(eps_end, 7);
    // The number sits on the final state, not on the start state that names the machine.
    EXPECT_EQ(nfa.accptnum[nfa.finalst[eps_end]], 7);

    const int chr = b.mkstate('c');
    b.add_accept(chr, 0x4000 + 3);
    // The whole value 0x4000 + 3 = 16387 must come back, with no bit dropped.
    EXPECT_EQ(nfa.accptnum[nfa.finalst[chr]], 0x4000 + 3);
    // A character state cannot be the accepting one, since it stands before its character is read;
    // a new epsilon state behind it takes the number.
    EXPECT_EQ(nfa.transchar[nfa.finalst[chr]], EPS_SYMBOL);
    EXPECT_TRUE(accepts(chr, "c"));
}

TEST_F(NfaTest, DupmachineCopiesAcceptingNumbersAndShiftsTransitions)
{
    // States 1 to 3 are a, b and c, and mkor adds a start and an end, so the range holds 5 states
    // and the copy takes 6 to 10.
    const int m = or_of("ab", "c");
    b.add_accept(m, 5);
    const int states = nfa.lastst[m] - nfa.firstst[m] + 1;
    const int copy = b.dupmachine(m);

    EXPECT_EQ(nfa.lastnfa - nfa.lastst[m], states);
    // Start, first and last state all move by the same distance, which is what lets transitions be
    // copied by adding an offset.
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
    const int a = b.mkstate('a');
    // Uses up the one transition a character state can have, so the next call must fail.
    b.mkxtion(a, b.mkstate('b'));
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.mkxtion(a, b.mkstate('c')), sorn_exit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("found too many transitions in mkxtion()"),
              std::string::npos);

    // An epsilon state has room for two transitions, even to the same target; the third is fatal.
    // eps2 counts the state once its second slot is filled.
    const int e = b.mkstate(EPS_SYMBOL);
    b.mkxtion(e, a);
    b.mkxtion(e, a);
    EXPECT_EQ(nfa.eps2, 1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.mkxtion(e, a), sorn_exit);
    // The text is not compared, but the capture has to be ended, as gtest allows one at a time.
    testing::internal::GetCapturedStderr();
}

TEST_F(NfaTest, MarkBeginningAsNormalFollowsEpsilonMoves)
{
    // a?b: from the start, epsilon moves reach a, the end of a? and b.
    b.state_type = KIND_TRAILING;
    // A state is stamped with b.state_type when it is made, so these all start as trailing.
    const int opt = b.mkopt(b.mkstate('a'));
    b.link_machines(opt, b.mkstate('b'));
    // xy: the walk stops at x, y keeps its trailing stamp.
    const int x = b.mkstate('x');
    const int y = b.mkstate('y');
    // Linking leaves the stamps alone, and so does the later change of b.state_type, which affects
    // new states only.
    b.link_machines(x, y);
    b.state_type = KIND_NORMAL;

    b.mark_beginning_as_normal(opt);
    b.mark_beginning_as_normal(x);
    for (int s = nfa.firstst[opt]; s <= nfa.lastst[opt]; ++s)
        EXPECT_EQ(nfa.state_type[s], KIND_NORMAL) << "state " << s;
    EXPECT_EQ(nfa.state_type[x], KIND_NORMAL);
    EXPECT_EQ(nfa.state_type[y], KIND_TRAILING);
}

TEST_F(NfaTest, NfaGrowthAndLimit)
{
    const int reallocs = nfa.growths;
    // Makes states 1 to 1999. Numbering starts at 1, so these just fit a capacity of 2000, while
    // state 2000 needs the next step to 3000.
    for (int i = 1; i < 2000; ++i)
        b.mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.current_mns, 2000);
    b.mkstate(EPS_SYMBOL);   // state 2000
    EXPECT_EQ(nfa.current_mns, 3000);
    EXPECT_EQ(nfa.growths - reallocs, 1);
    EXPECT_EQ(nfa.numeps, 2000);

    // Past the narrow limit the NFA goes on growing, up to the automatic
    // wide limit.
    while (nfa.lastnfa < 40000)
        b.mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.maximum_mns, MAXIMUM_MNS_AUTO);
    // State 998999 is the last that fits a capacity of 999000. The next one would need a capacity
    // of 1000000, where the limit stops it.
    while (nfa.lastnfa < 998999)
        b.mkstate(EPS_SYMBOL);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.mkstate(EPS_SYMBOL), sorn_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sorn: input rules are too complicated (>= 1000000 NFA states)\n");
}

TEST_F(NfaTest, LongAlignRaisesTheNfaLimit)
{
    // SetUp has allocated without long alignment, so the tables are set up again with it.
    reset_automaton(true);
    // State 31000 does not fit a capacity of 31000, which forces the growth to 32000.
    while (nfa.lastnfa < 31000)
        b.mkstate(EPS_SYMBOL);
    EXPECT_EQ(nfa.current_mns, 32000);
}

TEST_F(NfaTest, RuleTableGrowthAndLimit)
{
    const int reallocs = rules.growths;
    // Rules also count from 1: 99 fit a capacity of 100, and the hundredth doubles it to 200.
    for (int i = 1; i <= 99; ++i)
        b.new_rule(1);
    EXPECT_EQ(rules.current_max_rules, 100);
    b.new_rule(1);
    EXPECT_EQ(rules.current_max_rules, 200);
    EXPECT_EQ(rules.growths - reallocs, 1);

    // 8191 is the highest rule number allowed, so it must succeed and the one after it must throw.
    while (rules.num_rules < 8191)
        b.new_rule(1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(b.new_rule(1), sorn_exit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sorn: too many rules (> 8191)!\n");
}

// The opening of a rule's action as finish_rule makes it.
TEST_F(NfaTest, FinishRuleActionText)
{
    // A null action means that the expected text is head3 or trail2, chosen by headcnt. The row
    // with a head of 3 and a trail of 1 shows that a fixed head is preferred.
    struct Case {
        const char* what;
        bool variable;
        int headcnt, trailcnt;
        bool pcont_act, continued, prev_has_nl;
        const char* action;
        int line;   // recorded rule line, current line 10
    };
    // The held character goes back before yy_cp moves, and yytext is then ended at the new place.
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
    const std::string head3 = std::string("case 2:\n") + cut + "YY_G(yy_c_buf_p) = yy_cp = yy_bp + 3;\n" +
                              again + "YY_RULE_SETUP\n";
    // A fixed trail is counted back from the end of the match: with 5 characters matched and a
    // trail of 2, yytext keeps 3. A fixed head is counted from the start instead.
    const std::string trail2 =
        std::string("case 2:\n") + cut + "YY_G(yy_c_buf_p) = yy_cp -= 2;\n" + again + "YY_RULE_SETUP\n";

    for (const Case& c : cases) {
        reset_automaton();
        b.new_rule(5);
        // Rule 1 exists only as the predecessor. When its action was continued, rule 2 shares that
        // action and takes over its end-of-line mark.
        rules.rule_has_nl[1] = c.prev_has_nl;
        b.new_rule(5);
        const std::string action =
            b.finish_rule(b.mkstate('x'), c.variable, c.headcnt, c.trailcnt, c.pcont_act, 10, c.continued);

        std::string expected = c.action ? c.action : (c.headcnt ? head3 : trail2);
        EXPECT_EQ(action, expected) << c.what;
        // The line comes from the 10 passed to finish_rule(), not from the 5 given to new_rule();
        // a continued action records one less, 9.
        EXPECT_EQ(rules.rule_linenum[2], c.line) << c.what;
        EXPECT_EQ(rules.rule_type[2], c.variable ? RULE_VARIABLE : RULE_NORMAL) << c.what;
        // Variable trailing context is marked in the rule type and counted, and no text that cuts
        // the match is written, even with both counts set.
        EXPECT_EQ(rules.variable_trailing_context_rules, c.variable ? 1 : 0) << c.what;
    }
}

TEST_F(NfaTest, DumpListsEveryState)
{
    const int m = or_of("a", "b");
    b.add_accept(m, 1);
    testing::internal::CaptureStderr();
    // In the dump, 97 and 98 are a and b, and 257 is the epsilon symbol. State 3 branches to 1 and
    // 2, both lead to 4, and [1] is the accepting number.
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
