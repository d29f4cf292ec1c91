// graph.cpp: the DFA as a Graphviz DOT file (see graph.h).
//
// The picture is made from three things the construction leaves behind:
// the NFA set and accepting numbers of every DFA state (dfa.dss, dfaacc),
// the transition row of every state by equivalence class (kept here while
// ntod runs, since the tables keep them only compressed), and the
// equivalence class of every character (ecs.ecgroup).  A breadth-first walk
// from the entry states gives each state its distance and, for the states
// that back up, a shortest input that leads there.
#include "graph.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "explain.h"
#include "sorndef.h"
#include "run.h"

namespace {

// ---------------------------------------------------------------------------
// Characters as pattern text.
// ---------------------------------------------------------------------------

// One character as it would be written in a pattern; `in_class` escapes
// the characters special inside brackets instead of those outside.
std::string char_text(int c, bool in_class)
{
    switch (c) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\f': return "\\f";
    case '\v': return "\\v";
    case '\\': return "\\\\";
    default: break;
    }
    if (c < 0x20 || c >= 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        return buf;
    }
    // Inside brackets a '^' is special only first; bracket_text sees to it.
    const char* special = in_class ? "]-" : "\"[](){}|*+?./^$<>";
    if (std::strchr(special, c))
        return std::string("\\") + static_cast<char>(c);
    return std::string(1, static_cast<char>(c));
}

// Where a run of characters starting with c is placed inside brackets:
// lower-case letters, upper-case letters, digits, then the rest, so that
// the usual classes read as they are usually written ([a-zA-Z0-9_]).
int run_order(int c)
{
    if (c >= 'a' && c <= 'z')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1;
    if (c >= '0' && c <= '9')
        return 2;
    return 3;
}

// "[...]" of the members of in[0..n-1]: maximal runs, three or more
// characters written as a range.
std::string bracket_text(const std::vector<bool>& in, bool negated)
{
    struct Run {
        int lo, hi;
    };
    std::vector<Run> runs;
    const int n = static_cast<int>(in.size());
    for (int c = 0; c < n; ++c) {
        if (!in[static_cast<std::size_t>(c)])
            continue;
        int hi = c;
        while (hi + 1 < n && in[static_cast<std::size_t>(hi) + 1])
            ++hi;
        runs.push_back({c, hi});
        c = hi;
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return run_order(a.lo) < run_order(b.lo); });
    std::string s = negated ? "[^" : "[";
    for (const Run& r : runs) {
        if (r.hi - r.lo >= 2) {
            s += char_text(r.lo, true) + "-" + char_text(r.hi, true);
        } else {
            for (int c = r.lo; c <= r.hi; ++c)
                s += char_text(c, true);
        }
    }
    // A '^' first in a positive class would negate it.
    if (!negated && s.size() > 1 && s[1] == '^')
        s.insert(1, "\\");
    return s + "]";
}

// An example input as the inside of a C string: visible characters as
// they are, the others as escapes.
std::string example_text(const std::string& input)
{
    std::string s;
    for (unsigned char c : input) {
        if (c == '"' || c == '\\')
            s += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7f)
            s += static_cast<char>(c);
        else
            s += char_text(c, true);
    }
    return s;
}

// The character that stands for a set in an example input: a lower-case
// letter, an upper-case one, a digit, some other visible character, a
// blank, anything, in that order.
int example_char(const std::vector<bool>& in)
{
    const int n = static_cast<int>(in.size());
    auto first = [&](auto test) {
        for (int c = 0; c < n; ++c)
            if (in[static_cast<std::size_t>(c)] && test(c))
                return c;
        return -1;
    };
    for (auto test :
         {+[](int c) { return c >= 'a' && c <= 'z'; }, +[](int c) { return c >= 'A' && c <= 'Z'; },
          +[](int c) { return c >= '0' && c <= '9'; }, +[](int c) { return c > ' ' && c < 0x7f; },
          +[](int c) { return c == ' ' || c == '\n' || c == '\t'; }, +[](int) { return true; }}) {
        const int c = first(test);
        if (c >= 0)
            return c;
    }
    return 0;
}

// DOT's quoted strings: '"' and '\' escaped.  In a label the sequence
// "\n" (written by the caller as a real newline here) breaks the line.
std::string dot_quoted(const std::string& text)
{
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            s += '\\';
        if (c == '\n')
            s += "\\n";
        else
            s += c;
    }
    return s + "\"";
}

// ---------------------------------------------------------------------------
// The automaton as the picture sees it.
// ---------------------------------------------------------------------------

struct Entry {
    std::string name;   // start condition, ", line start" for the '^' entry
    int state;          // DFA state
};

// The walk from the entries: distance of every reachable state (-1 for the
// others) and a shortest input to it, as (entry index, characters).
struct Walk {
    std::vector<int> dist;
    std::vector<int> entry;          // [ds] entry the shortest input starts from
    std::vector<int> parent;         // [ds] state before it on that input, 0 at an entry
    std::vector<int> via;            // [ds] character that leads from the parent
};

// The distinct targets of a row, in order of their first class.
std::vector<int> targets(const std::vector<int>& r)
{
    std::vector<int> t;
    for (std::size_t ec = 1; ec < r.size(); ++ec)
        if (r[ec] && std::find(t.begin(), t.end(), r[ec]) == t.end())
            t.push_back(r[ec]);
    return t;
}

// The shortest input into state ds, as the walk found it.
std::string shortest_input(const Walk& w, int ds)
{
    std::string s;
    for (int at = ds; w.parent[static_cast<std::size_t>(at)] != 0;
         at = w.parent[static_cast<std::size_t>(at)])
        s += static_cast<char>(w.via[static_cast<std::size_t>(at)]);
    std::reverse(s.begin(), s.end());
    return s;
}

// The automaton of one run as the picture reads it.
class Picture {
public:
    Picture(const Settings& settings, const Specification& specification, const Automata& automata)
        : settings(settings), specification(specification), nfa(specification.nfa),
          rules(specification.rules), scs(specification.scs), ecs(specification.ecs), dfa(automata.dfa)
    {}

    void prepare(const char* outname, Output& output);

private:
    const Settings& settings;
    const Specification& specification;
    const NfaStore& nfa;
    const RuleTable& rules;
    const ScTable& scs;
    const EcsStore& ecs;
    const DfaStore& dfa;

// The entry states: each start condition's ordinary start state, and its
// line-start state when some rule is anchored with '^' (the scanner never
// uses those states otherwise).
    std::vector<Entry> entries()
    {
        std::vector<Entry> e;
        for (int sc = 1; sc <= scs.lastsc; ++sc) {
            const std::string name =
                scs.scname[static_cast<std::size_t>(sc)] ? scs.scname[static_cast<std::size_t>(sc)] : "";
            e.push_back({name, 2 * sc - 1});
            if (rules.bol_needed)
                e.push_back({name + ", line start", 2 * sc});
        }
        return e;
    }

    const std::vector<int>& row(int ds)
    {
        static const std::vector<int> empty;
        const std::vector<std::vector<int>>& rows = dfa.graph_rows;
        return ds >= 0 && ds < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(ds)] : empty;
    }

// The characters whose class leads from a row to `target`.
    std::vector<bool> chars_to(const std::vector<int>& r, int target)
    {
        std::vector<bool> in(static_cast<std::size_t>(settings.csize));
        for (int c = 0; c < settings.csize; ++c) {
            const int ec = std::abs(ecs.ecgroup[c]);
            in[static_cast<std::size_t>(c)] =
                ec < static_cast<int>(r.size()) && r[static_cast<std::size_t>(ec)] == target;
        }
        return in;
    }

    bool accepting(int ds)
    {
        const dfaacc_union& acc = dfa.dfaacc[static_cast<std::size_t>(ds)];
        return specification.reject ? !acc.dfaacc_set.empty() : acc.dfaacc_state != 0;
    }

// The states counted as backing up by the construction: not a start state
// nor the end-of-buffer state, and accepting nothing.
    bool backs_up(int ds)
    {
        const int num_start_states = 2 * scs.lastsc + (settings.fullspd ? 0 : 1);
        return ds > num_start_states && !accepting(ds);
    }

// The accepting lines of a state's label: one per rule, the heads of
// trailing-context rules as such.
    std::vector<std::string> accept_lines(int ds)
    {
        std::vector<int> nums;
        const dfaacc_union& acc = dfa.dfaacc[static_cast<std::size_t>(ds)];
        if (specification.reject) {
            for (std::size_t i = 1;
                 i < acc.dfaacc_set.size() && static_cast<int>(i) <= dfa.accsiz[static_cast<std::size_t>(ds)];
                 ++i)
                nums.push_back(acc.dfaacc_set[i]);
        } else if (acc.dfaacc_state) {
            nums.push_back(acc.dfaacc_state);
        }
        std::vector<std::string> lines;
        for (int n : nums) {
            const int r = n & ~(YY_TRAILING_HEAD_MASK | YY_TRAILING_MASK);
            if (r < 1 || r > rules.num_rules)
                continue;
            std::string text;
            if (r == rules.default_rule)
                text = "default rule";
            else
                text = "rule " + std::to_string(r) + " (line " + std::to_string(rules.rule_linenum[r]) + ")";
            if (n & YY_TRAILING_HEAD_MASK)
                text = "head of " + text;
            if (std::find(lines.begin(), lines.end(), text) == lines.end())
                lines.push_back(text);
        }
        return lines;
    }

// Whether rule `rule` is still in play in a state: its NFA set holds a
// state of the rule.
    bool rule_in_play(int ds, int rule)
    {
        const std::vector<int>& set = dfa.dss[static_cast<std::size_t>(ds)];
        const int size = dfa.dfasiz[static_cast<std::size_t>(ds)];
        for (int i = 1; i <= size; ++i)
            if (nfa.assoc_rule[set[static_cast<std::size_t>(i)]] == rule)
                return true;
        return false;
    }

    Walk walk(const std::vector<Entry>& ents)
    {
        Walk w;
        const std::size_t n = static_cast<std::size_t>(dfa.lastdfa) + 1;
        w.dist.assign(n, -1);
        w.entry.assign(n, -1);
        w.parent.assign(n, 0);
        w.via.assign(n, 0);
        std::deque<int> queue;
        for (std::size_t i = 0; i < ents.size(); ++i) {
            const auto s = static_cast<std::size_t>(ents[i].state);
            if (s < n && w.dist[s] < 0) {
                w.dist[s] = 0;
                w.entry[s] = static_cast<int>(i);
                queue.push_back(ents[i].state);
            }
        }
        while (!queue.empty()) {
            const int ds = queue.front();
            queue.pop_front();
            const std::vector<int>& r = row(ds);
            for (int t : targets(r)) {
                const auto ts = static_cast<std::size_t>(t);
                if (ts >= n || w.dist[ts] >= 0)
                    continue;
                w.dist[ts] = w.dist[static_cast<std::size_t>(ds)] + 1;
                w.entry[ts] = w.entry[static_cast<std::size_t>(ds)];
                w.parent[ts] = ds;
                w.via[ts] = example_char(chars_to(r, t));
                queue.push_back(t);
            }
        }
        return w;
    }

// The default graph name: the output name with its extension (if any)
// replaced by ".dot".  An output that is not a regular file (/dev/null,
// a pipe) gives the name a default output would have.
    std::string default_graph_name(const char* outname)
    {
        struct stat st;
        if (!outname || !*outname || (stat(outname, &st) == 0 && !S_ISREG(st.st_mode)))
            return std::string("lex.") + settings.prefix + ".dot";
        std::string name = outname;
        const std::size_t slash = name.rfind('/');
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
            name.erase(dot);
        return name + ".dot";
    }

// The node of state ds.
    std::string node_line(int ds, const Walk& w, const std::vector<Entry>& ents)
    {
        std::string label = std::to_string(ds);
        std::vector<std::string> acc = accept_lines(ds);
        constexpr std::size_t shown = 4;
        for (std::size_t i = 0; i < acc.size() && i < shown; ++i)
            label += "\n" + acc[i];
        if (acc.size() > shown)
            label += "\n(" + std::to_string(acc.size() - shown) + " more rules)";

        std::string attrs;
        std::string tooltip;
        if (backs_up(ds)) {
            const int e = w.entry[static_cast<std::size_t>(ds)];
            std::string example = "\"" + example_text(shortest_input(w, ds)) + "\"";
            if (e >= 0 && ents[static_cast<std::size_t>(e)].name != "INITIAL")
                example = "<" + ents[static_cast<std::size_t>(e)].name + "> " + example;
            label += "\nbacks up after\n" + example;
            attrs += ", style=\"rounded,filled\", fillcolor=\"#fbe3e3\", color=\"#b03030\"";
        }
        if (targets(row(ds)).empty()) {
            label += "\njam";
            if (!backs_up(ds))
                attrs += ", style=\"rounded,filled\", fillcolor=\"#e8e8e8\"";
        }
        if (!acc.empty()) {
            attrs += ", peripheries=2";
            const dfaacc_union& a = dfa.dfaacc[static_cast<std::size_t>(ds)];
            const int r = specification.reject ? 0 : a.dfaacc_state;
            const std::string text = r > 0 && r <= rules.num_rules ? rule_pattern_text(specification, r) : "";
            if (!text.empty())
                tooltip = text;
        }
        if (!tooltip.empty())
            attrs += ", tooltip=" + dot_quoted(tooltip);
        return "  " + std::to_string(ds) + " [label=" + dot_quoted(label) + attrs + "];\n";
    }
};

// The graph could not be written: the run fails.
int report_unwritable(const Settings& settings, const std::string& dot_path)
{
    std::fprintf(stderr, "%s: ", settings.program_name);
    std::fprintf(stderr, _("could not create %s"), dot_path.c_str());
    std::fputc('\n', stderr);
    return EXIT_STATUS_FAILURE;
}

// A name in a DOT comment: nothing that could end the comment line.
std::string comment_safe(const std::string& text)
{
    std::string s = text;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}

}   // namespace

void graph_keep_row(const Settings& settings, const EcsStore& ecs, DfaStore& dfa, int ds, const int state[])
{
    if (!settings.graph.wanted || ds < 0)
        return;
    std::vector<std::vector<int>>& rows = dfa.graph_rows;
    if (ds == 1)
        rows.clear();   // a new construction
    if (static_cast<int>(rows.size()) <= ds)
        rows.resize(static_cast<std::size_t>(ds) + 1);
    rows[static_cast<std::size_t>(ds)].assign(state, state + ecs.numecs + 1);
}

std::string graph_class_text(const int cset[], int n)
{
    std::vector<bool> in(static_cast<std::size_t>(n));
    int count = 0;
    for (int c = 0; c < n; ++c)
        count += (in[static_cast<std::size_t>(c)] = cset[c] != 0) ? 1 : 0;
    if (count == n)
        return "(any)";
    if (count == n - 1 && !in['\n'])
        return ".";
    if (count == 1) {
        for (int c = 0; c < n; ++c)
            if (in[static_cast<std::size_t>(c)])
                return c == ' ' ? "[ ]" : char_text(c, false);
    }
    std::vector<bool> out(in.size());
    for (std::size_t c = 0; c < in.size(); ++c)
        out[c] = !in[c];
    std::string positive = bracket_text(in, false);
    std::string negative = bracket_text(out, true);
    return negative.size() < positive.size() ? negative : positive;
}

void graph_prepare(const Settings& settings, const Specification& specification, const Automata& automata,
                   const char* outname, Output& output)
{
    Picture(settings, specification, automata).prepare(outname, output);
}

void Picture::prepare(const char* outname, Output& output)
{
    std::string& dot_path = output.graph_path;
    if (!settings.graph.wanted)
        return;
    dot_path = settings.graph.file.empty() ? default_graph_name(outname) : settings.graph.file;
    if (settings.graph.rule > 0 &&
        (settings.graph.rule >= rules.default_rule || settings.graph.rule > rules.num_rules))
        lerrif(_("--graph-rule=%d names no rule of the specification"), settings.graph.rule);

    const std::vector<Entry> ents = entries();
    const Walk w = walk(ents);
    const std::size_t n = static_cast<std::size_t>(dfa.lastdfa) + 1;

    // The states drawn: reachable, within the depth, where the rule is in play.
    std::vector<bool> drawn(n, false);
    int num_drawn = 0, num_reachable = 0;
    for (int ds = 1; ds < static_cast<int>(n); ++ds) {
        const int d = w.dist[static_cast<std::size_t>(ds)];
        if (d < 0)
            continue;
        ++num_reachable;
        if (settings.graph.depth >= 0 && d > settings.graph.depth)
            continue;
        if (settings.graph.rule > 0 && !rule_in_play(ds, settings.graph.rule))
            continue;
        drawn[static_cast<std::size_t>(ds)] = true;
        ++num_drawn;
    }

    std::string& g = output.graph_text;
    g.clear();
    g += "// The DFA of " +
         comment_safe(diagnostics.position.file.empty() ? "<stdin>" : diagnostics.position.file) + ": " +
         std::to_string(num_drawn) + " of " + std::to_string(num_reachable) + " states drawn.\n";
    g += "// Double border: accepting.  Red: backs up (with a shortest input into it).\n";
    g += "// Grey: jam (no character leads out).  Render with: dot -Tsvg " + comment_safe(dot_path) + "\n";
    g += "digraph dfa {\n";
    g += "  rankdir=LR;\n";
    g += "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=11];\n";
    g += "  edge [fontname=\"Helvetica\", fontsize=10];\n";

    for (std::size_t i = 0; i < ents.size(); ++i) {
        if (!drawn[static_cast<std::size_t>(ents[i].state)])
            continue;
        const std::string id = "entry" + std::to_string(i + 1);
        g += "  " + id + " [shape=plaintext, style=\"\", label=" + dot_quoted(ents[i].name) + "];\n";
        g += "  " + id + " -> " + std::to_string(ents[i].state) + ";\n";
    }

    bool cut = false;
    for (int ds = 1; ds < static_cast<int>(n); ++ds) {
        if (!drawn[static_cast<std::size_t>(ds)])
            continue;
        g += node_line(ds, w, ents);
        const std::vector<int>& r = row(ds);
        bool leaves = false;
        for (int t : targets(r)) {
            if (t >= static_cast<int>(n) || !drawn[static_cast<std::size_t>(t)]) {
                leaves = true;
                continue;
            }
            std::vector<bool> in = chars_to(r, t);
            std::vector<int> cset(in.begin(), in.end());
            g += "  " + std::to_string(ds) + " -> " + std::to_string(t) +
                 " [label=" + dot_quoted(graph_class_text(cset.data(), settings.csize)) + "];\n";
        }
        if (leaves) {
            g += "  " + std::to_string(ds) + " -> more [style=dashed];\n";
            cut = true;
        }
    }
    if (cut)
        g += "  more [shape=plaintext, style=\"\", label=\"...\"];\n";
    g += "}\n";
}

int graph_finish(const Settings& settings, const Output& output, int status)
{
    const std::string& dot_path = output.graph_path;
    const std::string& dot_text = output.graph_text;
    if (!settings.graph.wanted || dot_path.empty() || status != EXIT_STATUS_SUCCESS)
        return status;
    // A graph named /dev/null, a pipe or a symbolic link is written into
    // as it is: renaming over it would replace the device or the link.
    struct stat st;
    if (lstat(dot_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        FILE* f = std::fopen(dot_path.c_str(), "w");
        bool ok = f && std::fwrite(dot_text.data(), 1, dot_text.size(), f) == dot_text.size();
        ok = (!f || std::fclose(f) == 0) && ok;
        return ok ? status : report_unwritable(settings, dot_path);
    }
    // Otherwise it is written beside its final name and renamed into
    // place, so that the file is either the whole graph or not there.
    const std::string tmp = dot_path + ".tmp" + std::to_string(static_cast<long>(getpid()));
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    bool ok = fd >= 0;
    if (ok) {
        FILE* f = fdopen(fd, "w");
        if (!f)
            close(fd);
        ok = f && std::fwrite(dot_text.data(), 1, dot_text.size(), f) == dot_text.size();
        ok = (!f || std::fclose(f) == 0) && ok;
        ok = ok && std::rename(tmp.c_str(), dot_path.c_str()) == 0;
        if (!ok)
            unlink(tmp.c_str());
    }
    return ok ? status : report_unwritable(settings, dot_path);
}
