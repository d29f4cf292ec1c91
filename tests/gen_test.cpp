// gen_test.cpp: the code generator.
//
// Two kinds of test: the matching-code emitters and table writers called
// directly on hand-set tables, checked against the text they must write
// (lines compared with their indentation dropped), and generated scanners
// compiled and run, which must give the same tokens under every table
// representation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sorndef.h"
#include "gen.h"
#include "run.h"
#include "tables.h"
#include "test_support.h"

namespace {

// Runs f with standard output sent to a temporary file; returns the text.
std::string capture_stdout(const std::function<void()>& f)
{
    // Text already buffered in stdout has to leave before descriptor 1 is switched, or it would
    // end up in the temporary file and be returned as part of what f wrote.
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    // The switch is made on the descriptor, not on the FILE object, so f needs no change to be
    // captured. The duplicate in saved is the way back to the real output.
    int saved = dup(1);
    dup2(fileno(tmp), 1);
    f();
    // What f printed may still sit in the stdio buffer. It must be flushed while descriptor 1
    // still means the temporary file, since after the next call it would go to the real output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // Descriptor 1 was a duplicate of the temporary file's descriptor and shared its offset, so
    // after f the position is at the end. Without the rewind the read loop would find nothing.
    std::rewind(tmp);
    std::string text;
    char buf[4096];
    std::size_t n;
    // The text is appended by the count fread returns, so NUL bytes in the output are kept and a
    // capture longer than 4096 bytes takes several rounds.
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0)
        text.append(buf, n);
    std::fclose(tmp);
    return text;
}

// Each line with its leading tabs and spaces removed.
std::string unindent(const std::string& text)
{
    std::istringstream in(text);
    std::string line, result;
    while (std::getline(in, line)) {
        // A line of blanks alone has no first character to stop at, so its whole length is erased
        // and it stays as an empty line. For "\t\tbreak;" the search gives 2 and "break;" is left.
        line.erase(0, line.find_first_not_of(" \t") == std::string::npos ? line.size()
                                                                         : line.find_first_not_of(" \t"));
        // getline drops the newline and this puts one back on each line, so a text whose last line
        // had no newline gains one. Expected strings compared with the result have to end in a
        // newline.
        result += line + "\n";
    }
    return result;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The emitters read the settings and a few table facts; each test starts
// from records of its own for a compressed, interactive scanner with
// equivalence and meta classes, 10 DFA states, the jam state 11 whose row
// starts at 50, and NUL in class 1.
class Emitters : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so what one test changes in the records
    // does not reach the next. Within a test a changed setting stays until it is set again.
    void SetUp() override
    {
        settings.interactive = 1;
        settings.csize = 256;
        dfa.num_backing_up = 1;
        dfa.lastdfa = 10;
        tbl.jamstate = 11;
        tbl.jambase = 50;
        ecs.NUL_ec = 1;
        gen.indent_level = 2;
    }

    // The scanning step as the scanner function holds it: match loop, then
    // the computation of the action.
    std::string match_and_action()
    {
        // Both emitters write into one capture, so an expected string may run from the end of the
        // match loop into the computation of the action. The level is set back to 2 in between,
        // whatever the first emitter left there.
        return unindent(capture_stdout([&] {
            gen.gen_next_match();
            gen.indent_level = 2;
            gen.gen_find_action();
        }));
    }

    // gentabs on minimal compressed tables: one DFA state (the end of
    // buffer) and the jam state, with `slots` slots of nxt/chk in use.
    std::string compressed_tables_with(int slots)
    {
        // States are counted from 1 here: state 1 is the end of buffer, state 2 the jam, and
        // element 0 of the arrays is filler. That is why the tests expect tables of 3 elements.
        // The caller's other settings, such as long_align, are left alone.
        specification.reject = 0;
        rules.num_rules = 1;
        dfa.lastdfa = 1;
        dfa.end_of_buffer_state = 1;
        dfa.current_max_dfas = 10;
        dfa.dfaacc.assign(10, dfaacc_union{});
        dfa.accsiz.assign(10, 0);
        tbl.base.assign(10, 0);
        tbl.def.assign(10, 0);
        // State 1 has no transitions of its own and no default to fall back on, so both its
        // entries hold the jam mark instead of a slot or state number.
        tbl.base[1] = JAM_MARK;
        tbl.def[1] = JAM_MARK;
        tbl.numtemps = 1;   // the jam state
        tbl.jamstate = 2;
        tbl.jambase = 1;
        tbl.base[2] = 1;
        tbl.tblend = slots;
        // Two elements more than slots make index tblend and the one after it valid. Each chk
        // entry is 2, the number of the jam state, so the slots all belong to it.
        tbl.nxt.assign(static_cast<std::size_t>(slots) + 2, 0);
        tbl.chk.assign(static_cast<std::size_t>(slots) + 2, 2);
        settings.useecs = 0;
        settings.usemecs = 0;
        settings.tablesext = 0;
        // The text is returned with its indentation, unlike that of match_and_action, so strings
        // expected from it have to carry the leading spaces.
        return capture_stdout([&] { gen.gentabs(); });
    }

    // The records the generator writes from, the test's own.
    Settings settings;
    // The references below are names for parts of this record and of automata. Members are
    // initialised in the order they are declared, so the records have to stay above the references
    // and above gen.
    Specification specification;
    Automata automata;
    Output output;
    RuleTable& rules = specification.rules;
    EcsStore& ecs = specification.ecs;
    DfaStore& dfa = automata.dfa;
    CompressedTables& tbl = automata.tbl;
    // The generator is built once, before SetUp fills the records, yet the tests change settings
    // and tables afterwards and expect the next emission to follow them.
    Generator gen{settings, specification, automata, output};
};

// Without REJECT no match loop records accepting positions as it goes:
// a token that ends in a state that does not accept is scanned again.
const char* const kRescanBackUp =
    "if ( ! yy_accept[yy_current_state] )\n"
    "{ /* back up to the last accepting position */\n"
    "YY_G(yytext_ptr) = yy_bp - YY_MORE_ADJ;\n"
    "YY_G(yy_c_buf_p) = yy_cp;\n"
    "(void) yy_get_previous_state( );\n"
    "yy_cp = YY_G(yy_last_accepting_cpos);\n"
    "yy_current_state = YY_G(yy_last_accepting_state);\n"
    "}\n";

// The numbers in the expected text come from SetUp: 11 is jamstate, 50 is jambase, and 12 is the
// first state number after the jam.
TEST_F(Emitters, CompressedInteractiveStopsAtJamBaseAndBacksUpByRescanning)
{
    std::string text = match_and_action();
    // The base of the current state is loaded once per character, for the
    // interactive test and for the next step.
    EXPECT_TRUE(contains(text, "long yy_b = yy_base[yy_current_state];\n")) << text;
    EXPECT_TRUE(contains(text,
                         "yy_next = yy_current_state;\n"
                         "yy_nb = yy_b;\n"
                         "while ( yy_chk[yy_nb + yy_c] != yy_next )\n"))
        << text;
    // A move into the same state enters a loop of its own that keeps the
    // base and the first link of the default chain.
    EXPECT_TRUE(contains(text,
                         "yy_nb = yy_base[yy_next];\n}\n"
                         "yy_next = yy_nxt[yy_nb + yy_c];\n"
                         "if ( yy_next == yy_current_state )\n"
                         "{\n"
                         "yy_state_type yy_d = yy_def[yy_current_state];\n"
                         "long yy_db = yy_base[yy_d];\n"))
        << text;
    // Inside the loop for repeated moves the state's own slot is tried first. The saved link of
    // the default chain matters when chk shows that the slot belongs to another state.
    EXPECT_TRUE(contains(text, "if ( yy_chk[yy_b + yy_c] == yy_current_state )\n")) << text;
    // There are two ways out of the loop. A move to state 11 stops before yy_cp advances, so the
    // character is not taken. A new state whose base is 50 stops after the advance, which lets an
    // interactive scanner end a token without asking for another character.
    EXPECT_TRUE(contains(text,
                         "yy_next = yy_nxt[yy_nb + yy_c];\n}\n"
                         "while ( yy_next == yy_current_state );\n}\n"
                         "if ( yy_next == 11 )\n"
                         "break;\n"
                         "yy_current_state = yy_next;\n"
                         "++yy_cp;\n"
                         "yy_b = yy_base[yy_current_state];\n"
                         "if ( yy_b == 50 )\n"
                         "break;\n"))
        << text;
    // States numbered above the jam state are looked up by meta class, so the class of the
    // character has to be mapped through yy_meta before the chain is followed further.
    EXPECT_TRUE(contains(text, "if ( yy_next >= 12 )\nyy_c = yy_meta[yy_c];\n")) << text;
    // The action must be looked up after the back-up, because the back-up replaces
    // yy_current_state. Joining the two strings checks that nothing is written between them.
    EXPECT_TRUE(contains(text, std::string(kRescanBackUp) + "yy_act = yy_accept[yy_current_state];\n"))
        << text;
    // The closing parenthesis and equals sign limit the search to an assignment. The rescan text
    // reads the same variable, so a search for the bare name would match it.
    EXPECT_FALSE(contains(text, "yy_last_accepting_state) = ")) << text;
    // With csize 256 there is no byte above the table's range, so no comparison with 127 may be
    // written.
    EXPECT_FALSE(contains(text, "127")) << text;
}

// A batch scanner has no need to stop early, so the loop has one exit, the move to jam state 11,
// and no comparison with jambase 50.
TEST_F(Emitters, CompressedBatchStopsBeforeTheJamState)
{
    settings.interactive = 0;
    settings.usemecs = 0;   // and without meta classes no yy_meta step
    std::string text = match_and_action();
    EXPECT_TRUE(contains(text, "if ( yy_next == 11 )\nbreak;\n")) << text;
    EXPECT_TRUE(contains(text, kRescanBackUp)) << text;
    EXPECT_FALSE(contains(text, "yy_b == 50")) << text;
    EXPECT_FALSE(contains(text, "have to back up")) << text;
    EXPECT_FALSE(contains(text, "yy_meta")) << text;
}

TEST_F(Emitters, FullTableWalksRowsAndStopsOnTheJam)
{
    settings.fulltbl = 1;
    settings.useecs = 0;
    std::string text = match_and_action();
    // The row of the current state is held in a pointer, so each step is one lookup by byte. With
    // useecs off the byte itself is the index and yy_ec does not appear.
    EXPECT_TRUE(contains(text, "yyconst sorn_int16_t *yy_row = yy_nxt[yy_current_state];\n")) << text;
    // A jam is any entry of zero or below, which is why the comparison is not with a state number.
    // The break comes before ++yy_cp, so the character that jams stays outside the token.
    EXPECT_TRUE(contains(text,
                         "if ( (yy_next = yy_row[YY_SC_TO_UI(*yy_cp)]) <= 0 )\n"
                         "break;\n"
                         "yy_row = yy_nxt[yy_next];\n"
                         "++yy_cp;\n"))
        << text;
    EXPECT_TRUE(contains(text, "yy_act = yy_accept[yy_current_state];\n")) << text;
    // The match step of a full table neither records nor reads an accepting position. Where
    // backing up is needed, it is left to the case that gen_bu_action writes.
    EXPECT_FALSE(contains(text, "yy_last_accepting")) << text;

    // A flat table has no row type to index, so the row address is a product and the state is got
    // back by division. With rows of 256 entries, state 3 starts at offset 768, and 768 / 256
    // gives 3 again.
    settings.gentables = 0;   // tables from a tables file: a flat yy_nxt
    text = match_and_action();
    EXPECT_TRUE(contains(text, "yy_row = yy_nxt + yy_next * YY_NXT_LOLEN;\n")) << text;
    EXPECT_TRUE(contains(text, "YY_CAST(size_t, yy_row - yy_nxt) / YY_NXT_LOLEN")) << text;
}

TEST_F(Emitters, FullSpeedTableWalksTransitionRecords)
{
    settings.fullspd = 1;
    std::string text = match_and_action();
    // The current state is here a pointer to its first transition record. A record belongs to the
    // state when its yy_verify equals the class used as index, and its yy_nxt is then a distance
    // added to the pointer, not a state number.
    EXPECT_TRUE(contains(text,
                         "for ( yy_c = yy_ec[YY_SC_TO_UI(*yy_cp)] ;\n"
                         "(yy_trans_info = &yy_current_state[yy_c])->yy_verify == yy_c;\n"
                         "yy_c = yy_ec[YY_SC_TO_UI(*++yy_cp)] )\n"
                         "yy_current_state += yy_trans_info->yy_nxt;\n"))
        << text;
    // The record just before a state's first transition holds its action number, hence the index
    // -1.
    EXPECT_TRUE(contains(text, "yy_act = yy_current_state[-1].yy_nxt;\n")) << text;
    EXPECT_FALSE(contains(text, "yy_last_accepting")) << text;
}

// A 7-bit loop tests the byte before any table sees it; at the start of a
// token the default rule takes it.
TEST_F(Emitters, SevenBitLoopsStopBeforeHighBytes)
{
    // The three rounds are compressed tables with meta classes, the full table and the full-speed
    // table. The settings are assigned anew in each round, so none carries over. Rule number 7 is
    // chosen to be recognisable in the expected yy_act.
    settings.csize = 128;
    rules.default_rule = 7;
    for (int rep = 0; rep < 3; ++rep) {
        settings.fulltbl = rep == 1;
        settings.fullspd = rep == 2;
        settings.usemecs = rep == 0;
        std::string text = match_and_action();
        EXPECT_TRUE(contains(text,
                             "if ( yy_c > 127 )\n"
                             "{ /* a byte above 127 matches no pattern */\n"
                             "if ( yy_cp == yy_bp )\n"
                             "{ /* it starts the token: only the default rule takes it */\n"
                             "++yy_cp;\n"
                             "yy_act = 7;\n"
                             "goto yy_act_found;\n"))
            << text;
        EXPECT_TRUE(contains(text, "yy_act_found:\n")) << text;
        // The full tables run the loop without the test while the buffer
        // holds no byte above 127, the checked loop otherwise.
        const size_t checked = text.find("else\nfor ( ; ; )\n");
        // Compressed tables, round 0, have a single loop with the test always in it. The two full
        // forms write a pair of loops, and the checked one is the else branch.
        EXPECT_EQ(checked == std::string::npos, rep == 0) << text;
        EXPECT_EQ(contains(text, "if ( ! YY_G(yy_high_bytes) )\nfor ( ; ; )\n"), rep != 0) << text;
        // In the full forms the unchecked loop comes first and has class lookups of its own. The
        // order of test and lookup is therefore compared from the checked loop onward.
        const size_t from = checked == std::string::npos ? 0 : checked;
        // The test has to come before the lookup, because yy_ec has no element for a byte above
        // 127. If the test were missing, find would give npos, the largest value, and the
        // comparison would fail.
        EXPECT_LT(text.find("yy_c > 127", from), text.find("yy_ec[yy_c]", from)) << text;
        // The first test in the whole text is also the first one from the checked loop on, which
        // shows that the unchecked loop has none.
        EXPECT_EQ(text.find("yy_c > 127"), text.find("yy_c > 127", from)) << text;
    }
}

TEST_F(Emitters, RejectPushesEveryStateAndNeverBacksUp)
{
    // SetUp leaves num_backing_up at 1, so the absence of back-up code below is due to REJECT and
    // not to a table that has no need of it.
    specification.reject = 1;
    specification.real_reject = 1;
    std::string start = capture_stdout([&] { gen.gen_start_state(); });
    // The start state goes on the stack before any character is read, so the stack also covers the
    // state reached with no text matched. The whole text is compared, including the m4 brackets
    // that make the push conditional.
    EXPECT_EQ(unindent(start),
              "yy_current_state = YY_G(yy_start);\n"
              "m4_ifdef( [[M4_YY_USES_REJECT]],\n"
              "[[\n"
              "YY_G(yy_state_ptr) = YY_G(yy_state_buf);\n"
              "*YY_G(yy_state_ptr)++ = yy_current_state;\n"
              "]])\n");

    std::string text = match_and_action();
    // Each move stores the new state on the stack. REJECT can then go back through the states of
    // the token one by one, which takes the place of a single remembered accepting position.
    EXPECT_TRUE(contains(text,
                         "yy_current_state = yy_nxt[yy_base[yy_current_state] + "
                         "YY_CAST(int, yy_c)];\n*YY_G(yy_state_ptr)++ = yy_current_state;\n"))
        << text;
    EXPECT_TRUE(contains(text, "find_rule: /* we branch to this label when backing up */"));
    EXPECT_FALSE(contains(text, "yy_last_accepting")) << text;
    EXPECT_EQ(capture_stdout([&] { gen.gen_bu_action(); }), "");
}

TEST_F(Emitters, BeginningOfLineStateOnlyWithAnchoredRules)
{
    struct Row {
        int fast;
        int bol;
        const char* expected;
    };
    // The state at the beginning of a line is the one right after the ordinary start state, so
    // YY_AT_BOL() is added as 0 or 1. With full-speed tables a state is a pointer, so the sum is
    // made on the index into yy_start_state_list instead.
    const Row rows[] = {
        {0, 0, "yy_current_state = YY_G(yy_start);\n"},
        {0, 1, "yy_current_state = YY_G(yy_start);\nyy_current_state += YY_AT_BOL();\n"},
        {1, 0, "yy_current_state = yy_start_state_list[YY_G(yy_start)];\n"},
        {1, 1, "yy_current_state = yy_start_state_list[YY_G(yy_start) + YY_AT_BOL()];\n"},
    };
    for (const Row& row : rows) {
        settings.fullspd = row.fast;
        rules.bol_needed = row.bol;
        EXPECT_EQ(unindent(capture_stdout([&] { gen.gen_start_state(); })), row.expected)
            << "fullspd " << row.fast << " bol " << row.bol;
    }
}

TEST_F(Emitters, FullTableWithoutBackingUpWritesNoBackUpCase)
{
    settings.fulltbl = 1;
    // This overrides the 1 from SetUp. With no state that needs backing up, the NUL transition has
    // no accepting position to record and needs neither yy_cp nor the test of yy_is_jam.
    dfa.num_backing_up = 0;
    EXPECT_EQ(capture_stdout([&] { gen.gen_bu_action(); }), "");
    std::string nul = capture_stdout([&] { gen.gen_NUL_trans(); });
    // The blank and parenthesis after the name pick out the if statement, so that other uses of
    // yy_is_jam in the text do not count.
    EXPECT_FALSE(contains(nul, "yy_is_jam )")) << nul;
    EXPECT_FALSE(contains(nul, "char *yy_cp")) << nul;

    dfa.num_backing_up = 1;
    EXPECT_TRUE(contains(capture_stdout([&] { gen.gen_bu_action(); }), "case 0: /* must back up */"));
    nul = unindent(capture_stdout([&] { gen.gen_NUL_trans(); }));
    EXPECT_TRUE(contains(nul, "char *yy_cp = YY_G(yy_c_buf_p);\n")) << nul;
    EXPECT_TRUE(contains(nul, "if ( ! yy_is_jam )\n{\n")) << nul;
}

TEST_F(Emitters, NulTransitionsUseTheSeparateTableWhenThereIsOne)
{
    // Without a NUL table a NUL in the text is mapped to its class.
    std::string plain = capture_stdout([&] { gen.gen_next_state(1); });
    // The 1 after the colon is NUL_ec from SetUp. A NUL takes that constant in place of a lookup
    // in yy_ec.
    EXPECT_TRUE(
        contains(plain, "YY_CHAR yy_c = YY_CAST(YY_CHAR, (*yy_cp ? yy_ec[YY_SC_TO_UI(*yy_cp)] : 1));"))
        << plain;

    // A table that is not empty is what switches the emitter over. Twelve elements cover the
    // indexes 0 to 11, that is the 10 states and the jam state 11.
    dfa.nultrans.assign(12, 0);
    std::string table = unindent(capture_stdout([&] { gen.gen_next_state(1); }));
    EXPECT_TRUE(
        contains(table, "if ( *yy_cp )\n{\nYY_CHAR yy_c = YY_CAST(YY_CHAR, yy_ec[YY_SC_TO_UI(*yy_cp)]);\n"))
        << table;
    EXPECT_TRUE(contains(table, "}\nelse\nyy_current_state = yy_NUL_trans[yy_current_state];\n")) << table;
}

TEST_F(Emitters, NestedBlocksAreIndentedOneTabPerLevel)
{
    // The captured text is compared without unindent, since the tabs are what is tested. The
    // braces stand at the depth of the block's body, one tab deeper than the if.
    gen.indent_level = 1;
    std::string text = capture_stdout([&] { gen.gen_backing_up(); });
    EXPECT_EQ(text,
              "\tif ( yy_accept[yy_current_state] )\n"
              "\t\t{\n"
              "\t\tYY_G(yy_last_accepting_state) = yy_current_state;\n"
              "\t\tYY_G(yy_last_accepting_cpos) = yy_cp;\n"
              "\t\t}\n");
}

// yy_rule_can_match_eol is written twenty values to a line, breaking after
// rules 19, 39, ...
TEST_F(Emitters, EndOfLineTableBreaksAfterRule19And39)
{
    // Element 0 belongs to no rule, so 45 rules need 46 elements. The flags sit on rule 3, inside
    // the first row, and on rule 45, the very last value, so a shift by one at either end shows.
    rules.num_rules = 45;
    rules.rule_has_nl.assign(46, 0);
    rules.rule_has_nl[3] = 1;
    rules.rule_has_nl[45] = 1;
    std::string text = capture_stdout([&] { gen.geneoltbl(); });

    // Both ends are included: zeros(4, 19) gives 16 values. The first row has 19 rules because
    // element 0, written on the line above, counts as its twentieth value.
    auto zeros = [](int from, int to) {
        std::string values;
        for (int i = from; i <= to; ++i)
            values += "0, ";
        return values;
    };
    EXPECT_EQ(text,
              "m4_ifdef( [[M4_YY_USE_LINENO]],[[\n"
              "/* Table of booleans, true if rule could match eol. */\n"
              "static yyconst sorn_int32_t yy_rule_can_match_eol[46] =\n"
              "    {   0,\n"
              "0, 0, 1, " +
                  zeros(4, 19) +
                  "\n"
                  "    " +
                  zeros(20, 39) +
                  "\n"
                  "    " +
                  zeros(40, 44) +
                  "1,     };\n"
                  "]])\n");
}

TEST_F(Emitters, BaseTableWidensAt32767SlotsWhileDefStaysNarrow)
{
    // The two sizes lie on either side of the limit, 32766 slots being the last that keeps yy_base
    // in 16 bits. yy_def holds state numbers, of which there are two here, so the number of slots
    // does not widen it.
    std::string narrow = compressed_tables_with(32766);
    EXPECT_TRUE(contains(narrow, "static yyconst sorn_int16_t yy_base[3] =")) << narrow.substr(0, 400);

    std::string wide = compressed_tables_with(32767);
    EXPECT_TRUE(contains(wide, "static yyconst sorn_int32_t yy_base[3] ="));
    EXPECT_TRUE(contains(wide, "static yyconst sorn_int16_t yy_def[3] ="));
    // State 1, the end of buffer, gets action 2, one more than the single rule, and the jam state
    // gets 0.
    EXPECT_TRUE(contains(wide,
                         "static yyconst sorn_int16_t yy_accept[3] =\n"
                         "    {   0,\n"
                         "        2,    0\n"
                         "    } ;\n"))
        << wide.substr(0, 400);

    // Alignment alone forces the wide type: with 10 slots nothing else calls for 32 bits.
    settings.long_align = 1;
    EXPECT_TRUE(contains(compressed_tables_with(10), "static yyconst sorn_int32_t yy_def[3] ="));
}

// ---------------------------------------------------------------------------
// Emission reads the automata without changing them.
// ---------------------------------------------------------------------------

// A specification read and its automata built in this process, as the
// driver does before emission.
class BuiltAutomata : public ::testing::Test {
protected:
    // May be called repeatedly in one test. Each call rewrites the arguments and runs the stages
    // in their required order: settings from the command line, then the specification, then the
    // automata.
    void build(const std::string& source, std::vector<std::string> args)
    {
        const std::string path = make_temp_dir() + "/spec.l";
        write_file(path, source);
        args_ = {"sorn", "-t", "--preproc=0"};
        args_.insert(args_.end(), args.begin(), args.end());
        args_.push_back(path);
        // The pointers are taken after args_ has its last element. A later push_back could move
        // the strings and leave argv_ pointing at freed memory. The list ends in a null pointer,
        // as an argv does.
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(&a[0]);
        argv_.push_back(nullptr);
        const std::string written = capture_stdout([&] {
            sorninit(run, static_cast<int>(args_.size()), argv_.data());
            readin(settings, specification, run.output);
            build_automata(settings, specification, automata);
        });
        ASSERT_EQ(written, "");   // building the automata writes nothing
    }

    std::vector<std::string> args_;   // the settings point into them
    std::vector<char*> argv_;
    RunRecords run;
    // These name parts of run, so run has to be declared before them. The same records are used
    // again by each build in a test.
    Settings& settings = run.settings;
    Specification& specification = run.spec;
    Automata& automata = run.automata;
};

// What the table writers read, compared whole.
struct Snapshot {
    // The vectors are copies, so a later change to the automata cannot alter a snapshot taken
    // earlier.
    std::vector<int> base, def, nxt, chk, ecgroup, accepting, accsiz;
    std::vector<std::vector<int>> accepting_sets;
    int num_backing_up;

    Snapshot(const Specification& specification, const Automata& automata)
        : base(automata.tbl.base), def(automata.tbl.def), nxt(automata.tbl.nxt), chk(automata.tbl.chk),
          ecgroup(std::begin(specification.ecs.ecgroup), std::end(specification.ecs.ecgroup)),
          accsiz(automata.dfa.accsiz), num_backing_up(automata.dfa.num_backing_up)
    {
        // Both members are copied for each state, whichever the chosen representation uses, so a
        // writer that touches either one is noticed.
        for (const dfaacc_union& a : automata.dfa.dfaacc) {
            accepting.push_back(a.dfaacc_state);
            accepting_sets.push_back(a.dfaacc_set);
        }
    }
    bool operator==(const Snapshot& o) const
    {
        return base == o.base && def == o.def && nxt == o.nxt && chk == o.chk && ecgroup == o.ecgroup &&
               accepting == o.accepting && accsiz == o.accsiz && accepting_sets == o.accepting_sets &&
               num_backing_up == o.num_backing_up;
    }
};

// Every representation's tables written twice from the same automata: the
// same text both times, and the automata as they were.
TEST_F(BuiltAutomata, TablesWrittenTwiceAreTheSameAndLeaveTheAutomataAlone)
{
    // The source ends inside the rules section, with no second %% line, so that extra_rules can
    // simply be appended. Its rules bring in a start condition, an anchored rule, trailing context
    // and a NUL.
    const std::string source =
        "%s COMMENT\n%%\n^\"#\".*  ;\n[a-z]+/\"(\"  ;\n[a-z]+  ;\n"
        "[0-9]+  ;\n<COMMENT>\"*/\"  ;\n\\0  ;\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string extra_rules;
    };
    const Case cases[] = {
        {"compressed", {}, ""},
        {"compressed with meta classes off", {"-Ce"}, ""},
        {"compressed without classes", {"-C"}, ""},
        {"compressed with REJECT", {}, "ab/c*d  REJECT;\nx+/y+  ;\n"},
        {"full", {"-Cf"}, ""},
        {"full with classes", {"-Cfe"}, ""},
        {"fast full", {"-CF"}, ""},
        {"fast full with classes", {"-CFe"}, ""},
    };
    for (const Case& c : cases) {
        build(source + c.extra_rules, c.args);
        Generator gen(settings, specification, automata, run.output);
        // Taken after the generator is constructed and before any table is written, so the
        // comparison at the end covers the writing alone.
        const Snapshot before(specification, automata);
        auto tables = [&] {
            return capture_stdout([&] {
                // The settings, set by build from the case's arguments, choose the writers. A full
                // table takes two calls, write_full_table for the transitions and then genftbl.
                if (settings.fulltbl) {
                    gen.write_full_table();
                    gen.genftbl();
                } else if (settings.fullspd) {
                    gen.genctbl();
                } else {
                    gen.gentabs();
                }
            });
        };
        const std::string first = tables();
        // Looks for a table that must be there, so that two empty captures cannot pass as equal in
        // the next check.
        EXPECT_TRUE(contains(first, settings.fullspd ? "yy_transition[" : "yy_accept[")) << c.name;
        EXPECT_EQ(tables(), first) << c.name;
        EXPECT_TRUE(Snapshot(specification, automata) == before) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Generated scanners, compiled and run.
// ---------------------------------------------------------------------------

std::string generated_text(const std::string& source, std::vector<std::string> args)
{
    args.insert(args.begin(), {"-L", "-t"});
    RunResult r = run_sorn(args, source);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Start conditions, an anchored rule, trailing context, an end-of-file rule
// and the default rule, with the line counter.
const char* const kTokenScanner = R"(%{
#include <stdio.h>
%}
%option noyywrap yylineno
%x COMMENT
DIGIT   [0-9]
%%
^"#".*          printf("<directive:%s>", yytext);
{DIGIT}+        printf("<num:%s>", yytext);
[a-z]+/"("      printf("<call:%s>", yytext);
[a-z]+          printf("<id:%s>", yytext);
"/*"            BEGIN(COMMENT);
<COMMENT>"*/"   BEGIN(INITIAL);
<COMMENT>.|\n   ;
[ \t]+          ;
\n              printf("<nl:%d>\n", yylineno);
<<EOF>>         { printf("<eof>\n"); yyterminate(); }
%%
int main(void)
{
    while (yylex() != 0) {
    }
    return 0;
}
)";

// The second # is indented, so the anchored rule does not match and the default rule echoes it.
// The input ends in + without a newline, which tests a token that ends at the end of the file.
const char* const kTokenInput = "#define x\nab f(12) /* c\n ment */ q7\n  # no\n+";
// yylineno has already counted the newline when its action prints, so the first one shows 2. The
// newline inside the comment prints nothing but is counted, so the one after q7 shows 4.
const char* const kTokenOutput =
    "<directive:#define x><nl:2>\n"
    "<id:ab><call:f>(<num:12>)<id:q><num:7><nl:4>\n"
    "#<id:no><nl:5>\n"
    "+<eof>\n";

// Each inner list is one command line, and the empty one stands for the defaults. The tests that
// use REJECT have shorter lists of their own, without the -Cf and -CF forms.
const std::vector<std::vector<std::string>> kRepresentations = {
    {}, {"-B"}, {"-Cf"}, {"-CF"}, {"-Ce"}, {"-Cm"}, {"-C"}, {"-Cfe"}, {"-Cr"}, {"-Ca"}, {"-f", "-8"},
};

std::string describe(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += a + " ";
    return s.empty() ? "(defaults)" : s;
}

TEST(GeneratedScanner, SameTokensUnderEveryRepresentation)
{
    for (const auto& args : kRepresentations) {
        // The run must succeed before its output is compared; ASSERT ends the test at the first
        // representation that does not build or run.
        ScannerRun r = build_and_run_scanner(kTokenScanner, args, kTokenInput);
        ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
        EXPECT_EQ(r.run.out, kTokenOutput) << describe(args);
    }
}

const char* const kRejectScanner = R"(%{
#include <stdio.h>
%}
%option noyywrap
%%
abc         { printf("<abc>"); REJECT; }
ab          { printf("<ab>"); REJECT; }
a           printf("<a>");
x+/y+z      printf("<x:%s>", yytext);
.|\n        printf("%c", yytext[0]);
%%
int main(void) { while (yylex() != 0) { } return 0; }
)";

TEST(GeneratedScanner, CompilesCleanlyAsCAndAsCxxWithGccAndClang)
{
    struct Compiler {
        const char* name;
        std::vector<std::string> flags;
    };
    // The -x c++ flags make the compiler read the same generated C scanner as C++, whatever its
    // file is called. One output thus has to be valid in both languages.
    const Compiler compilers[] = {
        {"g++", {"-x", "c++", "-std=c++11"}},
        {"clang", {"-std=c99"}},
        {"clang++", {"-x", "c++", "-std=c++20"}},
    };
    for (const Compiler& c : compilers) {
        ScannerOptions options;
        options.compiler = c.name;
        options.cflags = c.flags;
        for (const auto& args : kRepresentations) {
            ScannerRun r = build_and_run_scanner(kTokenScanner, args, kTokenInput, options);
            ASSERT_TRUE(r.ok()) << c.name << " " << describe(args) << r.describe();
            EXPECT_EQ(r.run.out, kTokenOutput) << c.name << " " << describe(args);
        }
        // Here only compiling and running count; the tokens of this scanner are compared in
        // RejectAndVariableTrailingContext.
        for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-B"}}) {
            ScannerRun r = build_and_run_scanner(kRejectScanner, args, "abcd xxyyz xy\n", options);
            ASSERT_TRUE(r.ok()) << c.name << " REJECT " << describe(args) << r.describe();
        }
    }
}

TEST(GeneratedScanner, NulBytesInTheInputAreCharacters)
{
    // In the raw string \0 reaches the specification as a backslash and a digit, an escape in the
    // pattern, not as a NUL byte in the source.
    const char* source = R"(%{
#include <stdio.h>
%}
%option noyywrap
%%
a\0b        printf("<a-nul-b>");
\0          printf("<nul>");
.|\n        printf("%c", yytext[0]);
%%
int main(void) { while (yylex() != 0) { } return 0; }
)";
    // The length 7 is needed because a string made from the literal alone would stop after x. It
    // counts x, NUL, a, NUL, b, y and NUL.
    const std::string input("x\0a\0by\0", 7);
    for (const auto& args : kRepresentations) {
        ScannerRun r = build_and_run_scanner(source, args, input);
        ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
        // The NUL between a and b is taken by the longer match, not by the rule for a single NUL.
        // The last one is the final byte of the input and must still be read as a character, not
        // as the end.
        EXPECT_EQ(r.run.out, "x<nul><a-nul-b>y<nul>") << describe(args);
    }
}

TEST(GeneratedScanner, RejectAndVariableTrailingContext)
{
    // REJECT lists every rule matching the same text; variable trailing
    // context ends the token where the head ends.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-B"}, {"-Cem"}, {"-C"}}) {
        ScannerRun r = build_and_run_scanner(kRejectScanner, args, "abcd xxyyz xy\n");
        ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
        // On abcd the rules abc and ab print and reject, then a prints and keeps one character, so
        // b, c and d are echoed. On xxyyz the token is cut back to xx. The last xy has no z after
        // it, so both letters are echoed.
        EXPECT_EQ(r.run.out, "<abc><ab><a>bcd <x:xx>yyz xy\n") << describe(args);
    }
}

TEST(GeneratedScanner, YymoreWithPointerAndArrayText)
{
    const char* source = R"(%{
#include <stdio.h>
%}
%option noyywrap yylineno
%%
"<"[^>\n]*  yymore();
">"         printf("[%s:%d]", yytext, yylineno);
\n          printf("\n");
.           printf("%c", yytext[0]);
%%
int main(void) { while (yylex() != 0) { } return 0; }
)";
    for (const char* form : {"--pointer", "--array"}) {
        for (const auto& rep : std::vector<std::string>{"-Cem", "-Cf", "-CF"}) {
            std::vector<std::string> args{form, rep};
            ScannerRun r = build_and_run_scanner(source, args, "a<b c>d\n<e>\n");
            ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
            // The text kept by yymore is still in yytext when > matches, so one action prints the
            // whole <b c>. The line number goes from 1 to 2 with the newline between the two
            // tokens.
            EXPECT_EQ(r.run.out, "a[<b c>:1]d\n[<e>:2]\n") << describe(args);
        }
    }
}

TEST(GeneratedScanner, DebugTraceNamesRulesDefaultRuleAndEndOfFile)
{
    const char* source = R"(%option noyywrap
%%
[a-z]+      ;
%%
int main(void) { while (yylex() != 0) { } return 0; }
)";
    for (const auto& args : std::vector<std::vector<std::string>>{{"-d"}, {"-d", "-Cf"}}) {
        ScannerRun r = build_and_run_scanner(source, args, "ab!");
        ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
        // The trace goes to standard error, so standard output has just the character the default
        // rule echoed.
        EXPECT_EQ(r.run.out, "!");
        EXPECT_TRUE(contains(r.run.err, "--accepting rule at line 3 (\"ab\")")) << r.run.err;
        EXPECT_TRUE(contains(r.run.err, "--accepting default rule (\"!\")")) << r.run.err;
        EXPECT_TRUE(contains(r.run.err, "--EOF (start condition 0)")) << r.run.err;
    }
}

TEST(GeneratedScanner, ReentrantAndCxxScanners)
{
    const char* reentrant_scanner = R"(%{
#include <stdio.h>
%}
%option reentrant noyywrap
%%
[0-9]+      printf("<%s>", yytext);
.|\n        printf("%c", yytext[0]);
%%
int main(void)
{
    yyscan_t scanner;
    yylex_init(&scanner);
    while (yylex(scanner) != 0) {
    }
    yylex_destroy(scanner);
    return 0;
}
)";
    for (const auto& rep : std::vector<std::string>{"-Cem", "-B", "-Cf", "-CF"}) {
        ScannerRun r = build_and_run_scanner(reentrant_scanner, {rep}, "a12b3\n");
        ASSERT_TRUE(r.ok()) << rep << r.describe();
        EXPECT_EQ(r.run.out, "a<12>b<3>\n") << rep;
    }

    // main calls set_debug(1) under each option set, so the call has to compile in scanners made
    // without -d as well.
    const char* cxx_scanner = R"(%{
#include <iostream>
%}
%option noyywrap
%%
[0-9]+      std::cout << "<" << yytext << ">";
.|\n        std::cout << yytext[0];
%%
int main()
{
    yySornLexer lexer;
    lexer.set_debug(1);   // traces only in a scanner made with -d
    while (lexer.yylex() != 0) {
    }
    return 0;
}
)";
    for (const auto& rep : std::vector<std::string>{"-Cem", "-Cf", "-d"}) {
        ScannerRun r = build_and_run_scanner(cxx_scanner, {"-+", rep}, "a12b3\n");
        ASSERT_TRUE(r.ok()) << rep << r.describe();
        EXPECT_EQ(r.run.out, "a<12>b<3>\n") << rep;
        if (rep == "-d") {   // the C++ trace goes to std::cerr
            EXPECT_TRUE(contains(r.run.err, "--accepting rule at line 6(\"12\")")) << r.run.err;
        }
    }
}

TEST(GeneratedScanner, TablesLoadedFromATablesFile)
{
    // The scanner holds null table pointers and loads the tables at run
    // time; with verification it compares them with its compiled-in copy.
    const char* source = R"(%{
#include <stdio.h>
#include <stdlib.h>
%}
%option noyywrap yylineno
%%
^[a-z]+     printf("<bol:%s>", yytext);
[a-z]+      printf("<id:%s>", yytext);
[0-9]+/x    printf("<numx:%s>", yytext);
\0          printf("<nul>");
\n          printf("<nl:%d>\n", yylineno);
.           printf("%c", yytext[0]);
%%
int main(void)
{
    FILE* fp = fopen("scan.tables", "rb");
    if (!fp || yytables_fload(fp) != 0)
        return 3;
    fclose(fp);
    while (yylex() != 0) {
    }
    yytables_destroy();
    return 0;
}
)";
    // The length 14 keeps the NUL and what follows it in the input; without it the string would
    // end after "12x3 ".
    const std::string input("ab cd\n12x3 \0e\n", 14);
    // 12 is followed by x and gives numx, while 3 is followed by a blank and is echoed. The x
    // after 12 is an id, not a bol, because it does not start a line.
    const char* expected = "<bol:ab> <id:cd><nl:2>\n<numx:12><id:x>3 <nul><id:e><nl:3>\n";
    // The file named in the option has to be the one main opens with fopen. When loading fails,
    // main returns 3 and does not scan with null tables.
    for (const char* table_option : {"--tables-file=scan.tables", "--tables-verify"}) {
        for (const auto& rep : std::vector<std::string>{"-Cem", "-B", "-Cf", "-CF", "-C"}) {
            std::vector<std::string> args{table_option, rep};
            // Verification also needs a tables file to compare with, so the option naming it is
            // added here.
            if (std::string(table_option) == "--tables-verify")
                args.push_back("--tables-file=scan.tables");
            ScannerRun r = build_and_run_scanner(source, args, input);
            ASSERT_TRUE(r.ok()) << describe(args) << r.describe();
            EXPECT_EQ(r.run.out, expected) << describe(args);
        }
    }
}

TEST(GeneratedText, EndOfFileLabelsShareOneTerminate)
{
    // B has its own end-of-file rule, while INITIAL and A have none, so these two share the
    // default case labels.
    const char* source = "%s A B\n%%\n<B><<EOF>> return 1;\nx ;\n%%\n";
    std::string text = generated_text(source, {});
    EXPECT_TRUE(contains(text, "case YY_STATE_EOF(INITIAL):\ncase YY_STATE_EOF(A):\n\tyyterminate();"))
        << text;
    EXPECT_FALSE(contains(text, "case YY_STATE_EOF(B):\n\tyyterminate();"));

    // Every condition with its own rule: no shared yyterminate().
    std::string all = generated_text("%%\n<<EOF>> return 1;\nx ;\n", {});
    EXPECT_FALSE(contains(all, "):\n\tyyterminate();\n")) << all;
}

TEST(GeneratedText, RejectTablesAndTrailingMask)
{
    // With REJECT yy_accept has one more element, its last two equal; the
    // variable trailing-context rule 2 is listed with 0x2000 set.
    const char* source = "%%\na REJECT;\nx+/y+ ;\n";
    std::string text = generated_text(source, {});
    std::size_t at = text.find("yy_accept[");
    ASSERT_NE(at, std::string::npos);
    std::size_t end = text.find("} ;", at);
    // Takes the text between the opening brace and the closing "} ;". It is split at commas below,
    // and stoi skips the blanks and newlines before each number.
    std::istringstream values(text.substr(text.find('{', at) + 1, end - text.find('{', at) - 1));
    std::vector<int> accept;
    for (std::string v; std::getline(values, v, ',');)
        accept.push_back(std::stoi(v));
    // ASSERT is used because the next check indexes the last two elements.
    ASSERT_GE(accept.size(), 3u);
    EXPECT_EQ(accept[accept.size() - 1], accept[accept.size() - 2]);
    // The string yy_accept[ has 10 characters, so at + 10 is where the declared size starts, and
    // stoi stops at the closing bracket. The count includes the leading element 0.
    EXPECT_EQ(static_cast<int>(accept.size()),
              std::stoi(text.substr(at + 10)));   // declared size

    std::size_t list = text.find("yy_acclist[");
    ASSERT_NE(list, std::string::npos);
    // Cutting out the list alone makes sure the numbers below are found in the table and not
    // elsewhere in the scanner.
    std::string acclist = text.substr(list, text.find("} ;", list) - list);
    // 0x2000 is 8192, and with rule 2 it gives 8194. The mask for the head is 0x4000, or 16384,
    // which gives 16386. The blank before 8194 keeps it from matching the tail of a longer number.
    EXPECT_TRUE(contains(acclist, " 8194")) << acclist;   // rule 2 | YY_TRAILING_MASK
    EXPECT_TRUE(contains(acclist, "16386")) << acclist;   // its head: 2 | YY_TRAILING_HEAD_MASK
    EXPECT_TRUE(contains(text, "#define YY_TRAILING_MASK 0x2000\n"));
    EXPECT_FALSE(contains(text, "case 0: /* must back up */"));
}

}   // namespace
