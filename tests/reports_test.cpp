// reports_test.cpp: the statistics (-v) and the backing-up report (-b) of
// real runs, checked against counters worked out by hand from the
// construction algorithms for specifications small enough to follow every
// step: the NFA states and epsilon links each pattern operator makes, the
// DFA states and lookups of the subset construction, the rows, prototypes,
// templates and slots of the table packing.
//
// Each case lists chunks of the expected report, in order; a chunk of
// several lines must appear as it stands, so it also shows that no line
// comes between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string join(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// Empty when every chunk occurs in `text` at a line start, each after the
// previous one; otherwise the first chunk that does not.
std::string missing_chunk(const std::string& text, const std::vector<std::string>& chunks)
{
    std::size_t pos = 0;
    for (const std::string& chunk : chunks) {
        std::size_t at = pos;
        while ((at = text.find(chunk, at)) != std::string::npos && at > 0 && text[at - 1] != '\n')
            ++at;
        if (at == std::string::npos)
            return chunk;
        pos = at + chunk.size();
    }
    return "";
}

struct ReportCase {
    const char* what;
    std::string spec;
    std::vector<std::string> args;
    std::vector<std::string> chunks;   // expected on standard error, in order
};

void check_report(const ReportCase& c, int want_status)
{
    RunResult r = run_sorn(c.args, c.spec);
    EXPECT_EQ(r.status, want_status) << c.what << ": " << r.err;
    EXPECT_EQ(missing_chunk(r.err, c.chunks), "") << c.what << " (" << join(c.args) << ")\nstderr:\n"
                                                  << r.err;
}

// ---------------------------------------------------------------------------
// The statistics of successful runs
// ---------------------------------------------------------------------------

TEST(Reports, StatisticsCountWhatTheConstructionDid)
{
    // clang-format off
    const ReportCase cases[] = {
        // INITIAL's two entry states, 'a' with its accepting state and the
        // branch to it, the default rule's class state, accepting state and
        // branch, the beginning-of-line start branch: 9 states, 7 of them
        // epsilon, 3 with two links.  DFA: two start states, the
        // end-of-buffer state, "a" and "anything else"; the second start
        // state finds both targets again.  Two rows of two transitions: the
        // first becomes a prototype, the second is stored as no difference
        // from it; the accepting states and the end-of-buffer state use no
        // row; the jam state is the only template.
        {"one rule, every line", "%%\na ;\n", {"-v"},
         {"sorn version 2.5.37 usage statistics:\n"
          "  scanner options: -vI8 -Cem\n"
          "  9/2000 NFA states\n"
          "  5/1000 DFA states (9 words)\n"
          "  1 rules\n"
          "  Compressed tables always back-up\n"
          "  1/40 start conditions\n"
          "  7 epsilon states, 3 double epsilon states\n"
          "  1/100 character classes needed 0/500 words of storage, 0 reused\n"
          "  4 state/nextstate pairs created\n"
          "  4/0 unique/duplicate transitions\n"
          "  6/1000 base-def entries created\n"
          "  6/2000 (peak 2) nxt-chk entries created\n"
          "  1/2500 (peak 2) template nxt-chk entries created\n"
          "  0 empty table entries\n"
          "  1 protos created\n"
          "  1 templates created, 0 uses\n"
          "  2/256 equivalence classes created\n"
          "  1/256 meta-equivalence classes created\n"
          "  0 (0 saved) hash collisions, 2 DFAs equal\n"
          "  0 sets of reallocations needed\n"
          "  282 total table entries needed\n"}},

        // Variable trailing context and REJECT: the head's accepting number
        // (rule + 0x4000) makes state {3,4,5} accepting, so nothing but the
        // compressed tables' own increment backs up.  The lookup of {3,4,5}
        // meets {12}'s equal hash twice with a different size (2 saved).
        // The "b+" state becomes the one template made from a row.
        {"REJECT and variable trailing context", "%%\na+/b+ ;\nb REJECT;\n", {"-v"},
         {"  14/2000 NFA states\n"
          "  8/1000 DFA states (20 words)\n"
          "  2 rules\n"
          "  Compressed tables always back-up\n",
          "  10 epsilon states, 5 double epsilon states\n",
          "  11 state/nextstate pairs created\n"
          "  11/0 unique/duplicate transitions\n"
          "  10/1000 base-def entries created\n"
          "  11/2000 (peak 8) nxt-chk entries created\n"
          "  4/2500 (peak 6) template nxt-chk entries created\n"
          "  0 empty table entries\n"
          "  3 protos created\n"
          "  2 templates created, 1 uses\n"
          "  3/256 equivalence classes created\n"
          "  2/256 meta-equivalence classes created\n"
          "  0 (2 saved) hash collisions, 6 DFAs equal\n"
          "  0 sets of reallocations needed\n"
          "  301 total table entries needed\n"}},

        // Alternation, optional and closure: mkor adds a start and a common
        // end, mkopt reuses the free end, mkclos adds three states.  The
        // one-transition rows on 'b' and on 'd' make two templates (the jam
        // state is the third); five rows default to them.
        {"templates and their uses", "%%\n(ab|c)?d* ;\n", {"-v"},
         {"  17/2000 NFA states\n"
          "  9/1000 DFA states (29 words)\n",
          "  12 epsilon states, 7 double epsilon states\n",
          "  15 state/nextstate pairs created\n"
          "  13/2 unique/duplicate transitions\n"
          "  12/1000 base-def entries created\n"
          "  14/2000 (peak 15) nxt-chk entries created\n"
          "  9/2500 (peak 15) template nxt-chk entries created\n"
          "  0 empty table entries\n"
          "  3 protos created\n"
          "  3 templates created, 5 uses\n"
          "  5/256 equivalence classes created\n"
          "  3/256 meta-equivalence classes created\n"
          "  0 (0 saved) hash collisions, 7 DFAs equal\n"
          "  0 sets of reallocations needed\n"
          "  313 total table entries needed\n"}},

        // The rows after "a" and after the start states store two entries
        // with a gap between them (appended, no default to fill it), two
        // such gaps stay empty.  {12,15} has the hash of {4,8,15} with
        // another size, met when it is made and when it is found.
        {"empty slots", "%%\nab ;\nad ;\nc ;\n", {"-v"},
         {"  8/1000 DFA states (18 words)\n",
          "  11 epsilon states, 5 double epsilon states\n",
          "  12 state/nextstate pairs created\n"
          "  8/4 unique/duplicate transitions\n"
          "  10/1000 base-def entries created\n"
          "  16/2000 (peak 15) nxt-chk entries created\n"
          "  2/2500 (peak 10) template nxt-chk entries created\n"
          "  2 empty table entries\n"
          "  3 protos created\n"
          "  2 templates created, 2 uses\n"
          "  5/256 equivalence classes created\n"
          "  1/256 meta-equivalence classes created\n"
          "  0 (2 saved) hash collisions, 3 DFAs equal\n",
          "  313 total table entries needed\n"}},

        // After "a" the set is {4,16,20}, after "c" {8,12,20}: the same sum
        // and size, so each lookup of the second compares with the first
        // (two collisions: once made, once found from the second start).
        {"hash collisions", "%%\nab ;\ncd ;\nce ;\naf ;\n", {"-v"},
         {"  22/2000 NFA states\n"
          "  10/1000 DFA states (23 words)\n"
          "  4 rules\n",
          "  13 epsilon states, 6 double epsilon states\n",
          "  18 state/nextstate pairs created\n"
          "  10/8 unique/duplicate transitions\n",
          "  2 (0 saved) hash collisions, 3 DFAs equal\n"}},

        // Full tables, 7-bit, no equivalence classes: 128 classes, of which
        // only 'a' differs in the start states (127 duplicates each); "ab"
        // does not accept.  The table is lastdfa rows of numecs entries.
        {"full tables", "%%\nabc ;\na   ;\n", {"-v", "-f"},
         {"  scanner options: -vB7 -Cfr\n"
          "  14/2000 NFA states\n"
          "  7/1000 DFA states (14 words)\n"
          "  2 rules\n"
          "  1 backing-up (non-accepting) states\n",
          "  9 epsilon states, 4 double epsilon states\n",
          "  258 state/nextstate pairs created\n"
          "  6/252 unique/duplicate transitions\n"
          "  896 table entries\n"
          "  0 (0 saved) hash collisions, 2 DFAs equal\n"
          "  0 sets of reallocations needed\n"
          "  896 total table entries needed\n"}},

        // Full-speed tables: no end-of-buffer state, rows placed whole with
        // their two leading slots, no templates and no meta classes.
        {"full-speed tables", "%%\na ;\n", {"-v", "-CFe"},
         {"  scanner options: -vB8 -CFe\n"
          "  9/2000 NFA states\n"
          "  4/1000 DFA states (9 words)\n"
          "  1 rules\n"
          "  No backing up\n",
          "  4 state/nextstate pairs created\n"
          "  4/0 unique/duplicate transitions\n"
          "  4/1000 base-def entries created\n"
          "  15/2000 (peak 0) nxt-chk entries created\n"
          "  0/2500 (peak 0) template nxt-chk entries created\n"
          "  0 empty table entries\n"
          "  0 protos created\n"
          "  0 templates created, 0 uses\n"
          "  2/256 equivalence classes created\n"
          "  0 (0 saved) hash collisions, 2 DFAs equal\n"
          "  0 sets of reallocations needed\n"
          "  294 total table entries needed\n"}},

        // A '^' rule is hung on both inclusive conditions' line-start
        // entries; the <<EOF>> rule takes no rule number but counts in
        // "rules"; the class [a-c] ends at 3 in the class store, the
        // default rule's empty class after it.
        {"start conditions, '^' and <<EOF>>",
         "%s S\n%%\n^a ;\n<S>[a-c] ;\n<<EOF>> return 0;\n", {"-v"},
         {"  17/2000 NFA states\n",
          "  3 rules\n"
          "  Compressed tables always back-up\n"
          "  Beginning-of-line patterns used\n"
          "  2/40 start conditions\n"
          "  14 epsilon states, 7 double epsilon states\n"
          "  2/100 character classes needed 3/500 words of storage, 0 reused\n"}},
    };
    // clang-format on
    for (const ReportCase& c : cases)
        check_report(c, 0);
}

// The 40th start condition grows the condition table (to 80 rows) and the
// 100th rule the rule table: two reallocations, nothing else grows.
TEST(Reports, GrowthsAreCounted)
{
    std::string spec;
    for (int i = 0; i < 39; ++i)
        spec += "%x C" + std::to_string(i) + "\n";
    spec += "%%\n";
    for (int i = 0; i < 120; ++i)
        spec += "k" + std::to_string(i) + " ;\n";
    check_report({"growth",
                  spec,
                  {"-v"},
                  {"  772/2000 NFA states\n", "  120 rules\n", "  40/80 start conditions\n",
                   "  2 sets of reallocations needed\n"}},
                 0);
}

// ---------------------------------------------------------------------------
// Failed runs report what the counters hold when the run ends
// ---------------------------------------------------------------------------

TEST(Reports, FailedRunsReportTheirCounters)
{
    // clang-format off
    const ReportCase cases[] = {
        // Stopped after the parse, before the classes are numbered: the
        // NFA of rule and default rule exists, no DFA, numecs still 0.
        {"REJECT with full tables", "%%\na REJECT;\n", {"-v", "-b", "-f"},
         {"sorn: REJECT cannot be used with -f or -F\n"
          "sorn version 2.5.37 usage statistics:\n"
          "  scanner options: -bvB7 -Cfr\n"
          "  8/2000 NFA states\n"
          "  0/1000 DFA states (0 words)\n"
          "  1 rules\n"
          "  No backing up\n"
          "  1/40 start conditions\n"
          "  6 epsilon states, 2 double epsilon states\n",
          "  0 table entries\n",
          "  0 total table entries needed\n"}},
        {"syntax error", "%%\na{3,1} ;\n", {"-v"},
         {"<stdin>:2: bad iteration values\n"
          "sorn version 2.5.37 usage statistics:\n",
          "  8/2000 NFA states\n"
          "  0/1000 DFA states (0 words)\n",
          "  0/256 equivalence classes created\n"
          "  0/256 meta-equivalence classes created\n",
          "  256 total table entries needed\n"}},
    };
    // clang-format on
    for (const ReportCase& c : cases)
        check_report(c, 1);

    // A specification found wrong after the parse creates neither the
    // backing-up file nor the scanner.
    RunResult r = run_sorn({"-b", "-f"}, "%%\na REJECT;\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(file_exists(r.dir + "/lex.backup"));
    EXPECT_FALSE(file_exists(r.dir + "/lex.yy.c"));
}

// ---------------------------------------------------------------------------
// The backing-up report file
// ---------------------------------------------------------------------------

TEST(Reports, BackingUpReportEntriesAndSummary)
{
    std::string ten_rules = "%%\n";
    for (int i = 0; i < 10; ++i)
        ten_rules += "aa" + std::to_string(i) + " ;\n";

    struct Case {
        const char* what;
        std::string spec;
        std::vector<std::string> args;
        std::string report;
    };
    // clang-format off
    const Case cases[] = {
        // "ab" belongs to the rules on lines 2 and 4 and leaves on c or d.
        {"compressed", "%%\nabc ;\na   ;\nabd ;\nxyz ;\nxy ;\n", {"-b"},
         "State #7 is non-accepting -\n"
         " associated rule line numbers:\n"
         "\t2\t4\n"
         " out-transitions: [ c-d ]\n"
         " jam-transitions: EOF [ \\000-b  e-\\377 ]\n"
         "\n"
         "Compressed tables always back up.\n"},
        {"full tables count their states", "%%\nabc ;\na   ;\n", {"-b", "-f"},
         "State #6 is non-accepting -\n"
         " associated rule line numbers:\n"
         "\t2\n"
         " out-transitions: [ c ]\n"
         " jam-transitions: EOF [ \\000-b  d-\\177 ]\n"
         "\n"
         "1 backing up (non-accepting) states.\n"},
        // Eight line numbers to a line.
        {"ten rules after \"aa\"", ten_rules, {"-b"},
         "State #6 is non-accepting -\n"
         " associated rule line numbers:\n"
         "\t2\t3\t4\t5\t6\t7\t8\t9\n"
         "\t10\t11\n"
         " out-transitions: [ 0-9 ]\n"
         " jam-transitions: EOF [ \\000-/  :-\\377 ]\n"
         "\n"
         "Compressed tables always back up.\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult r = run_sorn(c.args, c.spec);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(read_file(r.dir + "/lex.backup"), c.report) << c.what;
    }
}

}   // namespace
