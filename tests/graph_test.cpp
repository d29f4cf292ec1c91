// graph_test.cpp: the automaton drawn with --graph.
//
// The graphs of small specifications are read back (nodes, edges, labels)
// and checked against the DFA worked out by hand, every graph is rendered
// with the real dot, and the rest of what a run writes must not change when
// a graph is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph.h"
#include "test_support.h"

namespace {

// A DOT file as the generator writes it: one statement a line.
struct Dot {
    std::map<std::string, std::string> labels;   // node id -> label (line breaks as '\n')
    std::map<std::string, std::string> attrs;    // node id -> the attributes after the label
    struct Edge {
        std::string from, to, label, attrs;
    };
    std::vector<Edge> edges;

    int states() const
    {
        int n = 0;
        for (const auto& l : labels)
            n += std::isdigit(static_cast<unsigned char>(l.first[0])) ? 1 : 0;
        return n;
    }
    int transitions() const
    {
        int n = 0;
        for (const Edge& e : edges)
            n += e.from.compare(0, 5, "entry") != 0 && e.to != "more" ? 1 : 0;
        return n;
    }
    // The label of the edge from -> to, or "none".
    std::string edge(const std::string& from, const std::string& to) const
    {
        for (const Edge& e : edges)
            if (e.from == from && e.to == to)
                return e.label;
        return "none";
    }
    // The node whose label, after the state number, is `text`, or "".
    std::string node_is(const std::string& text) const
    {
        for (const auto& l : labels)
            if (l.second.find('\n') != std::string::npos && l.second.substr(l.second.find('\n') + 1) == text)
                return l.first;
        return "";
    }
    // The edges that leave a node.
    int out_edges(const std::string& from) const
    {
        int n = 0;
        for (const Edge& e : edges)
            n += e.from == from ? 1 : 0;
        return n;
    }
    // The node whose label contains `text`, or "".
    std::string node_with(const std::string& text) const
    {
        for (const auto& l : labels)
            if (l.second.find(text) != std::string::npos)
                return l.first;
        return "";
    }
};

std::string unquote(const std::string& q)
{
    std::string s;
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i] == '\\' && i + 1 < q.size()) {
            ++i;
            s += q[i] == 'n' ? '\n' : q[i];
        } else {
            s += q[i];
        }
    }
    return s;
}

Dot parse_dot(const std::string& text)
{
    static const std::regex node(
        R"re(^  (\w+) \[(?:shape=plaintext, style="", )?label="((?:[^"\\]|\\.)*)"(.*)\];$)re");
    static const std::regex edge(R"re(^  (\w+) -> (\w+)(?: \[(?:label="((?:[^"\\]|\\.)*)")?(.*)\])?;$)re");
    Dot d;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, edge))
            d.edges.push_back({m[1], m[2], unquote(m[3]), m[4]});
        else if (std::regex_match(line, m, node)) {
            d.labels[m[1]] = unquote(m[2]);
            d.attrs[m[1]] = m[3];
        }
    }
    return d;
}

// Runs sorn with --graph on `spec` and returns the graph file's text
// (empty when the run failed).
struct GraphRun {
    RunResult run;
    std::string dot;
};

GraphRun graph_of(const std::string& spec, std::vector<std::string> args = {})
{
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", spec);
    args.insert(args.begin(), "--graph=g.dot");
    args.push_back("scan.l");
    GraphRun g{run_sorn(args, "", dir), ""};
    if (file_exists(dir + "/g.dot"))
        g.dot = read_file(dir + "/g.dot");
    return g;
}

bool have_dot() { return run_command({"sh", "-c", "command -v dot"}).status == 0; }

// Renders a graph with Graphviz; the result must be an SVG picture.
void expect_renders(const std::string& dot_text, const std::string& what)
{
    if (!have_dot())
        return;   // RendersWithGraphviz reports the missing program
    RunResult r = run_command({"dot", "-Tsvg"}, dot_text);
    EXPECT_EQ(r.status, 0) << what << ": " << r.err << "\n" << dot_text;
    EXPECT_NE(r.out.find("<svg"), std::string::npos) << what;
    EXPECT_EQ(r.err, "") << what;
}

// ---------------------------------------------------------------------------
// Character sets as pattern text
// ---------------------------------------------------------------------------

TEST(GraphClassText, CompactPatternNotation)
{
    struct Row {
        std::string members;   // the set; "~" first: every character but these
        int size;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"a", 256, "a"},
        {"\n", 256, "\\n"},
        {" ", 256, "[ ]"},
        {".", 256, "\\."},
        {"\"", 256, "\\\""},
        {"abcdefghijklmnopqrstuvwxyz0123456789_", 256, "[a-z0-9_]"},
        {"_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 256, "[a-zA-Z0-9_]"},
        {"~\"\\", 256, "[^\"\\\\]"},
        {"~\n", 256, "."},
        {"~\n", 128, "."},
        {"~", 256, "(any)"},
        {"ab", 256, "[ab]"},
        {"a-", 256, "[a\\-]"},
        {"^!", 256, "[!^]"},
        {"^", 256, "\\^"},
        {"]a", 256, "[a\\]]"},
        {"~abc", 128, "[^a-c]"},
        {"\t\n ", 256, "[\\t\\n ]"},
    };
    for (const Row& r : rows) {
        std::vector<int> set(static_cast<std::size_t>(r.size), 0);
        const bool negate = !r.members.empty() && r.members[0] == '~';
        for (std::size_t i = negate ? 1 : 0; i < r.members.size(); ++i)
            set[static_cast<unsigned char>(r.members[i])] = 1;
        if (negate)
            for (int& v : set)
                v = !v;
        EXPECT_EQ(graph_class_text(set.data(), r.size), r.text) << "members: " << r.members;
    }
    std::vector<int> high(256, 0);
    for (int c = 0x80; c < 0x100; ++c)
        high[c] = 1;
    EXPECT_EQ(graph_class_text(high.data(), 256), "[\\x80-\\xff]");
}

// ---------------------------------------------------------------------------
// The graph of small specifications
// ---------------------------------------------------------------------------

// "ab" and "ac": the start state, the state after 'a' (where the default
// rule has matched one character), the states of the two rules and the
// default rule's state for any other first character.
TEST(Graph, StatesEdgesAndAcceptingLabels)
{
    GraphRun g = graph_of("%%\nab\nac\n");
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Dot d = parse_dot(g.dot);
    EXPECT_EQ(d.states(), 5) << g.dot;
    EXPECT_EQ(d.transitions(), 4) << g.dot;
    EXPECT_EQ(d.labels["entry1"], "INITIAL");
    EXPECT_EQ(d.edge("entry1", "1"), "");

    const std::string after_a = d.node_is("default rule");
    const std::string rule1 = d.node_is("rule 1 (line 2)\njam");
    const std::string rule2 = d.node_is("rule 2 (line 3)\njam");
    const std::string other = d.node_is("default rule\njam");
    ASSERT_FALSE(after_a.empty() || rule1.empty() || rule2.empty() || other.empty()) << g.dot;
    EXPECT_EQ(d.edge("1", after_a), "a");
    EXPECT_EQ(d.edge("1", other), "[^a]");
    EXPECT_EQ(d.edge(after_a, rule1), "b");
    EXPECT_EQ(d.edge(after_a, rule2), "c");
    EXPECT_NE(d.attrs[rule1].find("peripheries=2"), std::string::npos);
    EXPECT_NE(d.labels[rule1].find("jam"), std::string::npos);
    EXPECT_EQ(d.attrs["1"].find("peripheries"), std::string::npos);
    // The whole pattern is the node's tooltip.
    EXPECT_NE(d.attrs[rule2].find("tooltip=\"ac\""), std::string::npos) << d.attrs[rule2];
    expect_renders(g.dot, "ab/ac");
}

// Parallel transitions become one edge: every letter and digit leads from
// the identifier state back to itself.
TEST(Graph, ParallelEdgesAreMerged)
{
    GraphRun g = graph_of("%%\n[a-z_][a-z0-9_]*\n\\n\n");
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Dot d = parse_dot(g.dot);
    // The first character, then the rest: two states accept rule 1, the
    // second loops on every character of [a-z0-9_] through one edge.
    std::vector<std::string> ident;
    for (const auto& l : d.labels)
        if (l.second.find("rule 1 (line 2)") != std::string::npos)
            ident.push_back(l.first);
    ASSERT_EQ(ident.size(), 2u) << g.dot;
    if (d.edge("1", ident[0]) == "none")
        std::swap(ident[0], ident[1]);
    EXPECT_EQ(d.edge("1", ident[0]), "[a-z_]");
    EXPECT_EQ(d.edge(ident[0], ident[1]), "[a-z0-9_]");
    EXPECT_EQ(d.edge(ident[1], ident[1]), "[a-z0-9_]");
    EXPECT_EQ(d.out_edges(ident[0]), 1) << g.dot;
    EXPECT_EQ(d.out_edges(ident[1]), 1) << g.dot;
    EXPECT_EQ(d.edge("1", d.node_with("rule 2 (line 3)")), "\\n");
    EXPECT_EQ(d.edge("1", d.node_with("default rule")), "[^a-z\\n_]");
}

// A state that backs up carries the shortest input that leads into it.
TEST(Graph, BackingUpStatesGiveAnExampleInput)
{
    struct Row {
        std::string spec;
        std::vector<std::string> args;
        std::vector<std::string> examples;   // every backing-up example, in state order
    };
    const std::vector<Row> rows = {
        {"%%\nabc\na\n", {}, {"\"ab\""}},
        // "f" is the default rule's match, "fo" nobody's.
        {"%%\nfoo\nfoobar\n", {"-Cf"}, {"\"fo\"", "\"foob\"", "\"fooba\""}},
        {"%%\n\"/*\"[^*]*\"*/\"\n", {"-CF"}, {"\"/*\"", "\"/**\"", "\"/*a\""}},
        // The pattern matches backslash, quote, x: the example is written
        // as a C string.
        {"%x STR\n%%\n<STR>\"\\\\\\\"x\"\n", {}, {"<STR> \"\\\\\\\"\""}},
        {"%%\n\\n\\tq\n", {}, {"\"\\n\\t\""}},
        {"%%\nab\nb\n", {}, {}},
    };
    for (const Row& r : rows) {
        GraphRun g = graph_of(r.spec, r.args);
        ASSERT_EQ(g.run.status, 0) << r.spec << g.run.err;
        Dot d = parse_dot(g.dot);
        std::vector<std::string> got;
        for (const auto& l : d.labels) {
            const std::size_t at = l.second.find("backs up after\n");
            if (at != std::string::npos) {
                got.push_back(l.second.substr(at + 15));
                EXPECT_NE(d.attrs[l.first].find("fillcolor"), std::string::npos);
            }
        }
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = r.examples;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << r.spec << "\n" << g.dot;
        expect_renders(g.dot, r.spec);
    }
}

// Every start condition is an entry point; with '^' rules in use each has
// a line-start entry too.
TEST(Graph, StartConditionsAreEntryPoints)
{
    GraphRun g = graph_of("%x STR\n%s OTHER\n%%\n<STR>x\ny\n");
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Dot d = parse_dot(g.dot);
    EXPECT_EQ(d.labels["entry1"], "INITIAL");
    EXPECT_EQ(d.labels["entry2"], "STR");
    EXPECT_EQ(d.labels["entry3"], "OTHER");
    EXPECT_EQ(d.labels.count("entry4"), 0u);
    EXPECT_EQ(d.edge("entry2", "3"), "");
    expect_renders(g.dot, "conditions");

    g = graph_of("%x STR\n%%\n<STR>^x\ny\n");
    d = parse_dot(g.dot);
    EXPECT_EQ(d.labels["entry1"], "INITIAL");
    EXPECT_EQ(d.labels["entry2"], "INITIAL, line start");
    EXPECT_EQ(d.labels["entry3"], "STR");
    EXPECT_EQ(d.labels["entry4"], "STR, line start");
    EXPECT_EQ(d.edge("entry4", "4"), "");
    EXPECT_EQ(d.edge("4", d.node_with("rule 1 (line 3)")), "x");
    expect_renders(g.dot, "line-start entries");
}

// REJECT keeps every accepting rule of a state; the label lists them, and
// the head of a variable trailing-context rule is named as such.
TEST(Graph, EveryAcceptingRuleWithReject)
{
    GraphRun g = graph_of("%%\nab REJECT;\n[a-z]+ ;\nx*/y* ;\n");
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Dot d = parse_dot(g.dot);
    EXPECT_NE(d.node_with("rule 1 (line 2)\nrule 2 (line 3)"), "") << g.dot;
    EXPECT_NE(d.node_with("head of rule 3 (line 4)"), "") << g.dot;
    expect_renders(g.dot, "reject");
}

// Large automata: only the states near the entries, or those of one rule;
// the edges that leave the part drawn end in "...".
TEST(Graph, DepthAndRuleLimits)
{
    GraphRun g = graph_of("%%\nabcdef\nxyz\n", {"--graph-depth=2"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Dot d = parse_dot(g.dot);
    // Depth 0: the start state; 1: after a, after x, any other; 2: ab, xy.
    EXPECT_EQ(d.states(), 6) << g.dot;
    EXPECT_EQ(d.labels["more"], "...");
    int cut = 0;
    for (const Dot::Edge& e : d.edges)
        cut += e.to == "more" ? 1 : 0;
    EXPECT_EQ(cut, 2) << g.dot;
    EXPECT_NE(g.dot.find("6 of 11 states drawn"), std::string::npos) << g.dot;
    expect_renders(g.dot, "depth");

    g = graph_of("%%\nabcdef\nxyz\n", {"--graph-rule=2"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    d = parse_dot(g.dot);
    // The start state, x, xy and xyz.
    EXPECT_EQ(d.states(), 4) << g.dot;
    EXPECT_NE(d.node_with("rule 2 (line 3)"), "");
    EXPECT_EQ(d.node_with("rule 1"), "");
    expect_renders(g.dot, "rule");

    g = graph_of("%%\nabc\n", {"--graph-depth=0"});
    EXPECT_EQ(parse_dot(g.dot).states(), 1) << g.dot;

    // Numbers the options do not take.
    // clang-format off
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--graph-rule=2"}, {"--graph-rule=0"}, {"--graph-depth=-1"},
                                               {"--graph-depth=x"}, {"--graph-rule="}}) {
        // clang-format on
        g = graph_of("%%\nabc\n", args);
        EXPECT_EQ(g.run.status, 1) << args[0] << g.run.err;
        EXPECT_NE(g.run.err.find("sorn: --graph-"), std::string::npos) << g.run.err;
        EXPECT_EQ(g.dot, "") << args[0];
        EXPECT_FALSE(file_exists(g.run.dir + "/lex.yy.c")) << args[0];
    }
}

TEST(Graph, RendersWithGraphviz)
{
    if (!have_dot())
        GTEST_SKIP() << "Graphviz's dot is not installed (scripts/setup.sh installs it)";
    // Every case of the conformance corpus, in the default tables.
    for (const std::string& name : corpus_case_names()) {
        GraphRun g = graph_of(read_file(std::string(SORN_TEST_DIR) + "/cases/" + name + ".l"));
        if (g.run.status != 0)
            continue;
        expect_renders(g.dot, name);
    }
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

TEST(GraphFiles, NamesAndFailedRuns)
{
    struct Row {
        std::vector<std::string> args;   // before scan.l
        std::string spec;
        int status;
        std::string graph;               // the graph file expected, "" for none
    };
    const std::string good = "%%\nab\n";
    const std::vector<Row> rows = {
        {{"--graph"}, good, 0, "lex.yy.dot"},
        {{"--graph", "-o", "scan.c"}, good, 0, "scan.dot"},
        {{"--graph", "-o", "out"}, good, 0, "out.dot"},
        {{"--graph", "-+"}, good, 0, "lex.yy.dot"},
        {{"--graph", "-P", "num"}, good, 0, "lex.num.dot"},
        {{"--graph", "-t"}, good, 0, "lex.yy.dot"},
        {{"--graph=pic.gv"}, good, 0, "pic.gv"},
        {{"--graph-depth=1"}, good, 0, "lex.yy.dot"},
        {{}, "%option graph outfile=\"o.c\"\n" + good, 0, "o.dot"},
        {{"--graph"}, "%option nograph\n" + good, 0, ""},
        {{"--graph"}, "%%\na{3,1}\n", 1, ""},
        {{"--graph", "-Cf"}, "%%\na REJECT;\n", 1, ""},
    };
    for (const Row& r : rows) {
        std::string dir = make_temp_dir();
        write_file(dir + "/scan.l", r.spec);
        std::vector<std::string> args = r.args;
        args.push_back("scan.l");
        RunResult run = run_sorn(args, "", dir);
        EXPECT_EQ(run.status, r.status) << args[0] << ": " << run.err;
        RunResult ls = run_command({"ls", "-a", dir});
        for (const char* name : {"lex.yy.dot", "scan.dot", "out.dot", "pic.gv", "lex.num.dot", "o.dot"})
            EXPECT_EQ(file_exists(dir + "/" + name), r.graph == name) << args[0] << " " << name << "\n"
                                                                      << ls.out;
        EXPECT_EQ(ls.out.find(".tmp"), std::string::npos) << ls.out;
    }
}

// A graph that cannot be written fails the run, which then leaves nothing.
TEST(GraphFiles, UnwritableGraphFailsTheRun)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", "%%\nab\n");
    RunResult r = run_sorn({"--graph=nodir/g.dot", "--header-file=scan.h", "scan.l"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sorn: could not create nodir/g.dot\n");
    EXPECT_FALSE(file_exists(dir + "/lex.yy.c"));
    EXPECT_FALSE(file_exists(dir + "/scan.h"));
}

// A graph file that is not a regular file is written into, never renamed
// over: /dev/null stays the device, a symbolic link stays a link.  An
// output on /dev/null gives the graph the default name.
TEST(GraphFiles, DevicesAndLinksStayWhatTheyAre)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", "%%\nab\n");
    ASSERT_EQ(run_command({"ln", "-s", "real.dot", dir + "/link.dot"}).status, 0);
    RunResult r = run_sorn({"--graph=link.dot", "scan.l"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_command({"test", "-L", dir + "/link.dot"}).status, 0);
    EXPECT_NE(read_file(dir + "/real.dot").find("digraph"), std::string::npos);

    r = run_sorn({"--graph=/dev/null", "scan.l"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_command({"test", "-c", "/dev/null"}).status, 0) << "/dev/null was replaced";

    r = run_sorn({"--graph", "-o", "/dev/null", "scan.l"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir + "/lex.yy.dot"));
    EXPECT_EQ(run_command({"test", "-c", "/dev/null"}).status, 0) << "/dev/null was replaced";
}

// The graph is one more output: the scanner, the header, the tables file
// and the reports are the same byte for byte with and without it.
TEST(GraphFiles, NothingElseChanges)
{
    const std::string spec =
        read_file(std::string(SORN_TEST_DIR) + "/cases/" + corpus_case_names().front() + ".l");
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {}, {"-Cf"}, {"-CF"}, {"-b", "-v", "-p"}, {"--tables-file=t.tables"}, {"-T"}}) {
        std::string outputs[2];
        for (int with = 0; with < 2; ++with) {
            std::string dir = make_temp_dir();
            write_file(dir + "/scan.l", spec);
            std::vector<std::string> args = mode;
            args.insert(args.end(), {"--header-file=scan.h", "scan.l"});
            if (with)
                args.insert(args.begin(), "--graph");
            RunResult r = run_sorn(args, "", dir);
            ASSERT_EQ(r.status, 0) << r.err;
            outputs[with] = r.out + "\n--\n" + r.err + "\n--\n" + read_file(dir + "/lex.yy.c") + "\n--\n" +
                            read_file(dir + "/scan.h");
            for (const char* extra : {"lex.backup", "t.tables"})
                if (file_exists(dir + "/" + extra))
                    outputs[with] += "\n--\n" + read_file(dir + "/" + extra);
            EXPECT_EQ(file_exists(dir + "/lex.yy.dot"), with == 1);
        }
        EXPECT_TRUE(outputs[0] == outputs[1]) << "mode " << (mode.empty() ? "default" : mode[0]);
    }
}

// The picture in the manual is the graph of the manual's first example.
TEST(GraphFiles, ManualPictureIsCurrent)
{
    std::string dir = make_temp_dir();
    RunResult r = run_sorn(
        {"--graph", "-o", "wordcount.c", std::string(SORN_SOURCE_DIR) + "/examples/wordcount.l"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Dot d = parse_dot(read_file(dir + "/wordcount.dot"));
    const std::string svg = read_file(std::string(SORN_SOURCE_DIR) + "/docs/wordcount-dfa.svg");
    EXPECT_GT(d.states(), 5);
    for (const auto& node : d.labels)
        EXPECT_NE(svg.find("<title>" + node.first + "</title>"), std::string::npos) << node.first;
    for (const Dot::Edge& e : d.edges)
        EXPECT_NE(svg.find("<title>" + e.from + "&#45;&gt;" + e.to + "</title>"), std::string::npos)
            << e.from << "->" << e.to;
}

}  // namespace
