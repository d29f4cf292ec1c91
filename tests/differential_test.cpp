// differential_test.cpp: random specifications checked against a reference.
//
// A generator makes random rule sets over a tiny alphabet and random inputs;
// rules may have trailing context (with a head or a trail of fixed length),
// a $ or a ^ anchor.  A backtracking matcher that shares nothing with sorn's
// automaton code says what a scanner must print (longest match, then
// earliest rule, unmatched characters echoed by the default rule).  Each
// specification is generated,
// compiled and run under one table representation, rotating through them.
// A second run does the same in UTF-8 mode over an alphabet of characters
// of one to four bytes: there the reference matches code points (the
// scanner's lengths are bytes), and the inputs also hold malformed bytes,
// which no pattern may match.
//
// Environment:
//   SORN_DIFF_CASES     number of random specifications (default 40)
//   SORN_DIFF_SEED      first seed (default 1); case i uses seed + i
//   SORN_DIFF_SAVE_DIR  where failing cases are written (default: the
//                       working directory's differential-failures/); each is
//                       a NAME.l/.in/.out triple in the conformance-case
//                       format, ready to be copied to tests/cases.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "codepoint_set.h"
#include "test_support.h"

namespace {

// --- the reference: regular expressions as trees, matched by backtracking --

struct Node {
    enum Kind { Char, Class, Concat, Alt, Star, Plus, Opt, Repeat } kind;
    std::set<code_point> chars;        // Char (one member) and Class
    std::string class_text;            // how a Class is written
    std::unique_ptr<Node> left, right; // operands (right only for Concat/Alt)
    int lo = 0, hi = 0;                // Repeat bounds; hi < 0: unbounded
};
using NodePtr = std::unique_ptr<Node>;

// Precedence of a node when printed: 0 alternation, 1 concatenation,
// 2 postfix operators, 3 atoms.
int level(const Node& n)
{
    switch (n.kind) {
    case Node::Alt: return 0;
    case Node::Concat: return 1;
    case Node::Star:
    case Node::Plus:
    case Node::Opt:
    case Node::Repeat: return 2;
    default: return 3;
    }
}

std::string print(const Node& n);

std::string print_at(const Node& n, int min_level)
{
    std::string s = print(n);
    return level(n) < min_level ? "(" + s + ")" : s;
}

std::string print(const Node& n)
{
    switch (n.kind) {
    case Node::Char: return utf8_string(*n.chars.begin());
    case Node::Class: return n.class_text;
    case Node::Concat: return print_at(*n.left, 1) + print_at(*n.right, 2);
    case Node::Alt: return print_at(*n.left, 0) + "|" + print_at(*n.right, 1);
    case Node::Star: return print_at(*n.left, 3) + "*";
    case Node::Plus: return print_at(*n.left, 3) + "+";
    case Node::Opt: return print_at(*n.left, 3) + "?";
    case Node::Repeat: {
        std::string bounds = std::to_string(n.lo);
        if (n.hi != n.lo)
            bounds += "," + (n.hi < 0 ? std::string() : std::to_string(n.hi));
        return print_at(*n.left, 3) + "{" + bounds + "}";
    }
    }
    return "";
}

using Ends = std::set<size_t>;

// The reference reads its input as characters: bytes, or in UTF-8 mode
// code points, where a byte that begins no well-formed sequence is a
// character of its own that no class holds (NOT_A_CHARACTER + the byte).
constexpr code_point NOT_A_CHARACTER = 0x110000;
using Text = std::vector<code_point>;

Text characters(const std::string& bytes, bool utf8)
{
    Text out;
    for (size_t i = 0; i < bytes.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        code_point c = *b;
        int n = utf8 ? utf8_decode(b, bytes.size() - i, c) : 1;
        if (n == 0) {
            c = NOT_A_CHARACTER + *b;
            n = 1;
        }
        out.push_back(c);
        i += static_cast<size_t>(n);
    }
    return out;
}

// All positions where a match of `n` that starts at `pos` can end.
Ends ends(const Node& n, const Text& text, size_t pos);

Ends ends_from(const Node& n, const Text& text, const Ends& starts)
{
    Ends out;
    for (size_t p : starts) {
        Ends e = ends(n, text, p);
        out.insert(e.begin(), e.end());
    }
    return out;
}

// Ends of zero or more repetitions: a fixed point over start positions.
Ends closure(const Node& n, const Text& text, Ends frontier)
{
    Ends all = frontier;
    while (!frontier.empty()) {
        Ends next;
        for (size_t p : ends_from(n, text, frontier))
            if (all.insert(p).second)
                next.insert(p);
        frontier = next;
    }
    return all;
}

Ends ends(const Node& n, const Text& text, size_t pos)
{
    switch (n.kind) {
    case Node::Char:
    case Node::Class:
        if (pos < text.size() && n.chars.count(text[pos]))
            return {pos + 1};
        return {};
    case Node::Concat: return ends_from(*n.right, text, ends(*n.left, text, pos));
    case Node::Alt: {
        Ends a = ends(*n.left, text, pos), b = ends(*n.right, text, pos);
        a.insert(b.begin(), b.end());
        return a;
    }
    case Node::Star: return closure(*n.left, text, {pos});
    case Node::Plus: return closure(*n.left, text, ends(*n.left, text, pos));
    case Node::Opt: {
        Ends a = ends(*n.left, text, pos);
        a.insert(pos);
        return a;
    }
    case Node::Repeat: {
        Ends cur{pos};
        for (int i = 0; i < n.lo; ++i)
            cur = ends_from(*n.left, text, cur);
        if (n.hi < 0)
            return closure(*n.left, text, cur);
        Ends all = cur;
        for (int i = n.lo; i < n.hi; ++i) {
            cur = ends_from(*n.left, text, cur);
            all.insert(cur.begin(), cur.end());
        }
        return all;
    }
    }
    return {};
}

// The bytes of characters text[from..to).
std::string bytes_of(const Text& text, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += text[i] >= NOT_A_CHARACTER ? std::string(1, static_cast<char>(text[i] - NOT_A_CHARACTER))
                                          : utf8_string(text[i]);
    return out;
}

// A rule: a pattern, optionally anchored at the beginning of a line, and
// optionally followed by trailing context ("$" is a trail of one newline).
// The generator keeps one side of a trailing context of fixed length, so
// the scanner knows exactly where the head ends.
struct Rule {
    NodePtr head;
    NodePtr trail;        // null: no trailing context
    bool bol = false;     // ^
    bool eol = false;     // the trail is written as $
};

std::string print(const Rule& r)
{
    std::string s = (r.bol ? "^" : "") + print(*r.head);
    if (r.trail)
        s += r.eol ? "$" : "/" + print(*r.trail);
    return s;
}

// What the scanner must print for `input`: each token as "<rule,length>"
// with its length in bytes, unmatched characters echoed.  The longest match
// counts the trailing context; the token is its head.  Empty matches never
// count: a scanner consumes at least one character per token, and a head
// that matches the empty string does not match at all.
std::string reference_output(const std::vector<Rule>& rules, const std::string& input, bool utf8)
{
    const Text text = characters(input, utf8);
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t best_len = 0;    // with the trailing context
        size_t best_head = 0;
        int best_rule = 0;
        const bool at_bol = pos == 0 || text[pos - 1] == '\n';
        for (size_t r = 0; r < rules.size(); ++r) {
            if (rules[r].bol && !at_bol)
                continue;
            for (size_t m : ends(*rules[r].head, text, pos)) {
                if (m == pos)
                    continue;
                const Ends e = rules[r].trail ? ends(*rules[r].trail, text, m) : Ends{m};
                if (!e.empty() && *e.rbegin() - pos > best_len) {
                    best_len = *e.rbegin() - pos;
                    best_head = m - pos;
                    best_rule = static_cast<int>(r) + 1;
                }
            }
        }
        if (best_rule == 0) {
            out += bytes_of(text, pos, pos + 1);
            ++pos;
        } else {
            out += "<" + std::to_string(best_rule) + "," +
                   std::to_string(bytes_of(text, pos, pos + best_head).size()) + ">";
            pos += best_head;
        }
    }
    return out;
}

// --- the generator -----------------------------------------------------------

class Generator {
public:
    Generator(unsigned seed, bool utf8) : rng_(seed), utf8_(utf8) {}

    NodePtr regex(int depth)
    {
        int choice = depth <= 0 ? pick(0, 2) : pick(0, 9);
        auto n = std::make_unique<Node>();
        switch (choice) {
        case 0:
        case 1:
            n->kind = Node::Char;
            n->chars = {utf8_ ? utf8_letters[pick(0, 3)] : static_cast<code_point>("abc"[pick(0, 2)])};
            return n;
        case 2: return char_class();
        case 3:
        case 4:
            n->kind = Node::Concat;
            n->left = regex(depth - 1);
            n->right = regex(depth - 1);
            return n;
        case 5:
            n->kind = Node::Alt;
            n->left = regex(depth - 1);
            n->right = regex(depth - 1);
            return n;
        case 6: n->kind = Node::Star; break;
        case 7: n->kind = Node::Plus; break;
        case 8: n->kind = Node::Opt; break;
        default:
            n->kind = Node::Repeat;
            // {n,} needs n >= 1 and {n} needs n >= 1; {0,m} is allowed.
            n->lo = pick(0, 2);
            n->hi = pick(0, 3) == 0 ? -1 : n->lo + pick(0, 2);
            if (n->hi < 0 && n->lo == 0)
                n->lo = 1;
            if (n->lo == 0 && n->hi == 0)
                n->hi = 1;
            break;
        }
        n->left = regex(depth - 1);
        return n;
    }

    // A rule of the given depth: a third have trailing context with a head
    // or a trail of fixed length (one to three characters), or an end of
    // line anchor; one in ten is anchored at the beginning of a line.
    Rule rule(int depth)
    {
        Rule r;
        // In UTF-8 mode a pattern of fixed length in characters still varies
        // in bytes, which is what the scanner counts, so only the end-of-line
        // trail (one byte) is drawn there.
        switch (utf8_ ? pick(2, 5) : pick(0, 5)) {
        case 0:
            r.head = regex(depth);
            r.trail = fixed(pick(1, 3));
            break;
        case 1:
            r.head = fixed(pick(1, 3));
            r.trail = regex(depth);
            break;
        case 2:
            r.head = regex(depth);
            r.trail = std::make_unique<Node>();
            r.trail->kind = Node::Char;
            r.trail->chars = {'\n'};
            r.eol = true;
            break;
        default: r.head = regex(depth); break;
        }
        r.bol = pick(0, 9) == 0;
        return r;
    }

    std::string input()
    {
        std::string s;
        int len = pick(0, 24);
        for (int i = 0; i < len; ++i) {
            if (!utf8_) {
                s += "aabbcc\n."[pick(0, 7)];
                continue;
            }
            // clang-format off
            static const char* const pieces[] = {
                "a", "a", "\xC3\xA9", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\n", ".",
                "\x80",           // a stray continuation byte
                "\xF0\x9F.",      // a truncated sequence (the '.' keeps it from
                                   // completing with the next piece)
            };
            // clang-format on
            s += pieces[pick(0, 9)];
        }
        return s;
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    // The letters of UTF-8 mode: a, é, 日 and 😀, of one to four bytes.
    static constexpr code_point utf8_letters[] = {0x61, 0xE9, 0x65E5, 0x1F600};

    // Characters and classes only: a pattern of fixed length.
    NodePtr fixed(int length)
    {
        NodePtr n = regex(0);   // at depth 0 a character or a class
        if (length == 1)
            return n;
        auto c = std::make_unique<Node>();
        c->kind = Node::Concat;
        c->left = std::move(n);
        c->right = fixed(length - 1);
        return c;
    }

    NodePtr char_class()
    {
        struct Row {
            const char* text;
            std::vector<code_point> members;   // within the alphabet
        };
        // clang-format off
        static const Row byte_classes[] = {
            {"[ab]", {'a', 'b'}}, {"[a-c]", {'a', 'b', 'c'}}, {"[^a]", {'b', 'c', '\n', '.'}},
            {".", {'a', 'b', 'c', '.'}}, {"[b.]", {'b', '.'}}, {"[^\\n]", {'a', 'b', 'c', '.'}},
            {"\\.", {'.'}}, {"[c\\n]", {'c', '\n'}},
        };
        // clang-format on
        static const Row utf8_classes[] = {
            {R"([a\u00E9])", {0x61, 0xE9}},
            {R"([\u{E9}-\U0001F600])", {0xE9, 0x65E5, 0x1F600}},
            {"[^a]", {0xE9, 0x65E5, 0x1F600, '\n', '.'}},
            {".", {0x61, 0xE9, 0x65E5, 0x1F600, '.'}},
            {R"([\u65E5.])", {0x65E5, '.'}},
            {"[^\\n]", {0x61, 0xE9, 0x65E5, 0x1F600, '.'}},
            {"\\p{L}", {0x61, 0xE9, 0x65E5}},
            {"[^\\p{L}\\n]", {0x1F600, '.'}},
            {"\\p{Han}", {0x65E5}},
            {"[\\P{Ll}]{-}[.]", {0x65E5, 0x1F600, '\n'}},
        };
        const Row& c = utf8_ ? utf8_classes[pick(0, 9)] : byte_classes[pick(0, 7)];
        auto n = std::make_unique<Node>();
        n->kind = Node::Class;
        n->class_text = c.text;
        n->chars.insert(c.members.begin(), c.members.end());
        return n;
    }

    std::mt19937 rng_;
    bool utf8_;
};

// The test alphabet is a, b, c, '.', and newline; the negated classes of the
// generator are written relative to it, so every class means the same to the
// reference and to the scanner on inputs drawn from that alphabet.

const std::vector<std::vector<std::string>> kModes = {
    {},      {"-Cf"}, {"-CF"}, {"-Cfe"}, {"-CFe"}, {"-C"},   {"-Ce"},
    {"-Cm"}, {"-B"},  {"-I"},  {"-Ca"},  {"-Cfs"}, {"-CFs"}, {"-CFes"},
};

int env_int(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

void save_failure(const std::string& name, const std::string& spec, const std::string& input,
                  const std::string& expected)
{
    const char* dir_env = std::getenv("SORN_DIFF_SAVE_DIR");
    std::string dir = dir_env && *dir_env ? dir_env : "differential-failures";
    ::mkdir(dir.c_str(), 0777);
    write_file(dir + "/" + name + ".l", spec);
    write_file(dir + "/" + name + ".in", input);
    write_file(dir + "/" + name + ".out", expected);
}

void run_random_specifications(bool utf8)
{
    const int cases = env_int("SORN_DIFF_CASES", 40);
    const int seed = env_int("SORN_DIFF_SEED", 1);
    int failures = 0;
    for (int i = 0; i < cases && failures < 5; ++i) {
        Generator gen(static_cast<unsigned>(seed + i), utf8);
        std::vector<Rule> rules;
        const int nrules = gen.pick(1, 5);
        std::string spec = "/* random specification, seed " + std::to_string(seed + i) +
                           " */\n"
                           "%option noyywrap nounput noinput" +
                           std::string(utf8 ? " utf8" : "") + "\n%{\n#include <stdio.h>\n%}\n%%\n";
        for (int r = 1; r <= nrules; ++r) {
            rules.push_back(gen.rule(gen.pick(1, 4)));
            spec += print(rules.back()) + "\tprintf(\"<" + std::to_string(r) + ",%d>\", (int) yyleng);\n";
        }
        spec += "%%\n";   // the conformance harness appends its own driver
        const std::string program = spec + "int main(void) { yylex(); return 0; }\n";
        const std::vector<std::string>& mode = kModes[static_cast<size_t>(i) % kModes.size()];

        // One scanner, several inputs.
        std::vector<std::string> inputs;
        for (int k = 0; k < 6; ++k)
            inputs.push_back(gen.input());
        std::string dir = make_temp_dir();
        ScannerOptions opts;
        opts.dir = dir;
        ScannerRun r = build_and_run_scanner(program, mode, "", opts);
        const std::string name = std::string(utf8 ? "random_utf8_" : "random_") + std::to_string(seed + i);
        if (r.gen.status != 0 || r.compile.status != 0) {
            ADD_FAILURE() << "seed " << seed + i << ": could not build\n" << spec << r.describe();
            save_failure(name, spec, inputs[0], reference_output(rules, inputs[0], utf8));
            ++failures;
            continue;
        }
        for (const std::string& in : inputs) {
            // A scanner that loops on an empty match would print without
            // end: its output is cut short, and the cut fails the run.
            RunResult run =
                run_command({"bash", "-c", "set -o pipefail; timeout 60 ./scanner | head -c 65536"}, in, dir);
            const std::string want = reference_output(rules, in, utf8);
            if (run.status != 0 || run.out != want) {
                ADD_FAILURE() << "seed " << seed + i << " mode " << (mode.empty() ? "default" : mode[0])
                              << "\n"
                              << spec << "input: [" << in << "]\nwant: [" << want << "]\ngot:  [" << run.out
                              << "] status " << run.status << "\n"
                              << run.err;
                save_failure(name, spec, in, want);
                ++failures;
                break;
            }
        }
    }
}

TEST(Differential, RandomSpecificationsMatchTheReference) { run_random_specifications(false); }

TEST(Differential, RandomUtf8SpecificationsMatchTheReference) { run_random_specifications(true); }

}  // namespace
