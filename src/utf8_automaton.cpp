// utf8_automaton.cpp: code-point sets to byte automata to NFA machines;
// see the header for the three steps.
#include "utf8_automaton.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "ecs.h"
#include "reader.h"
#include "spec.h"

namespace {

// ---------------------------------------------------------------------------
// Ranges to byte-range sequences.
// ---------------------------------------------------------------------------

// Splits lo..hi (scalar values, no surrogate inside) until each piece is
// one sequence.  A piece is one sequence when its values have one encoded
// length and, at every continuation position, either the bytes before it
// are the same for lo and hi, or lo has all-zero and hi all-one bits from
// there on (so every continuation byte runs over its whole range).
void split_range(code_point lo, code_point hi, std::vector<ByteSequence>& out)
{
    static constexpr code_point length_limits[] = {0x7F, 0x7FF, 0xFFFF};
    for (code_point limit : length_limits)
        if (lo <= limit && hi > limit) {
            split_range(lo, limit, out);
            split_range(limit + 1, hi, out);
            return;
        }
    if (hi < 0x80) {
        out.push_back({{static_cast<unsigned char>(lo), static_cast<unsigned char>(hi)}});
        return;
    }
    const int n = utf8_length(lo);
    for (int i = 1; i < n; ++i) {
        const code_point low_bits = (code_point(1) << (6 * i)) - 1;
        if ((lo & ~low_bits) == (hi & ~low_bits))
            continue;
        if ((lo & low_bits) != 0) {
            split_range(lo, lo | low_bits, out);
            split_range((lo | low_bits) + 1, hi, out);
            return;
        }
        if ((hi & low_bits) != low_bits) {
            split_range(lo, (hi & ~low_bits) - 1, out);
            split_range(hi & ~low_bits, hi, out);
            return;
        }
    }
    unsigned char a[4], b[4];
    utf8_encode(lo, a);
    utf8_encode(hi, b);
    ByteSequence seq;
    for (int i = 0; i < n; ++i)
        seq.push_back({a[i], b[i]});
    out.push_back(seq);
}

// ---------------------------------------------------------------------------
// The trie of the sequences, minimised.
// ---------------------------------------------------------------------------

using Edges = std::vector<Utf8Dag::Edge>;

// Inserts the sequences (ascending, so each node's last edge is the only
// one a new sequence can share) into a trie whose node 0 is the end.
std::vector<Edges> build_trie(const std::vector<ByteSequence>& seqs)
{
    std::vector<Edges> trie(2);   // [0] end, [1] root
    for (const ByteSequence& seq : seqs) {
        int node = 1;
        for (std::size_t i = 0; i < seq.size(); ++i) {
            const bool last = i + 1 == seq.size();
            Edges& edges = trie[static_cast<std::size_t>(node)];
            if (!last && !edges.empty() && edges.back().bytes == seq[i] && edges.back().to != 0) {
                node = edges.back().to;
                continue;
            }
            int to = 0;
            if (!last) {
                to = static_cast<int>(trie.size());
                trie.emplace_back();
            }
            trie[static_cast<std::size_t>(node)].push_back({seq[i], to});
            node = to;
        }
    }
    return trie;
}

// Bottom-up hashing of the trie: a node's identity is its edge list with
// the targets already replaced by their identities, so equal suffixes
// become one node.  Neighbouring edges to the same node are merged first.
class Minimiser {
public:
    explicit Minimiser(const std::vector<Edges>& trie) : trie_(trie)
    {
        dag_.nodes.emplace_back();   // the end
    }

    Utf8Dag run(int root)
    {
        dag_.root = canonical(root);
        return std::move(dag_);
    }

private:
    int canonical(int node)
    {
        if (node == 0)
            return 0;
        Edges edges;
        for (const Utf8Dag::Edge& e : trie_[static_cast<std::size_t>(node)]) {
            const int to = canonical(e.to);
            if (!edges.empty() && edges.back().to == to && edges.back().bytes.hi + 1 == e.bytes.lo)
                edges.back().bytes.hi = e.bytes.hi;
            else
                edges.push_back({e.bytes, to});
        }
        Key key;
        for (const Utf8Dag::Edge& e : edges)
            key.emplace_back(e.bytes.lo, e.bytes.hi, e.to);
        auto found = ids_.find(key);
        if (found != ids_.end())
            return found->second;
        const int id = static_cast<int>(dag_.nodes.size());
        dag_.nodes.push_back(std::move(edges));
        ids_.emplace(std::move(key), id);
        return id;
    }

    using Key = std::vector<std::tuple<int, int, int>>;
    const std::vector<Edges>& trie_;
    Utf8Dag dag_;
    std::map<Key, int> ids_;
};

// ---------------------------------------------------------------------------
// NFA states from the trie.
// ---------------------------------------------------------------------------

// The edges of a node that lead to one node become one NFA state, on the
// union of their byte ranges.
struct Transition {
    std::vector<ByteRange> bytes;   // ascending, disjoint
    int to;
};

std::vector<Transition> transitions(const Edges& edges)
{
    std::vector<Transition> out;
    for (const Utf8Dag::Edge& e : edges) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Transition& t) { return t.to == e.to; });
        if (same == out.end())
            out.push_back({{e.bytes}, e.to});
        else
            same->bytes.push_back(e.bytes);
    }
    for (Transition& t : out)
        std::sort(t.bytes.begin(), t.bytes.end(),
                  [](const ByteRange& a, const ByteRange& b) { return a.lo < b.lo; });
    return out;
}

// The byte class of the ranges, made once per specification: many nodes
// of many machines share the same few continuation ranges.
int byte_class(NfaBuilder& build, const std::vector<ByteRange>& ranges)
{
    CclStore& ccls = build.ccls;
    std::map<std::vector<std::pair<int, int>>, int>& byte_classes = ccls.byte_classes;
    std::vector<std::pair<int, int>> key;
    for (const ByteRange& r : ranges)
        key.emplace_back(r.lo, r.hi);
    auto found = byte_classes.find(key);
    if (found != byte_classes.end())
        return found->second;
    const int cclp = cclinit(ccls);
    // Ascending with NUL last, the order the equivalence classes expect.
    for (const ByteRange& r : ranges)
        for (int c = std::max(1, int(r.lo)); c <= r.hi; ++c)
            ccladd(ccls, build.settings.csize, cclp, c);
    if (ranges.front().lo == 0)
        ccladd(ccls, build.settings.csize, cclp, 0);
    if (build.settings.useecs)
        mkeccl(ccls.ccltbl.data() + ccls.cclmap[cclp], ccls.ccllen[cclp], build.ecs.nextecm,
               build.ecs.ecgroup, build.settings.csize, build.settings.csize);
    byte_classes.emplace(std::move(key), cclp);
    return cclp;
}

int transition_symbol(NfaBuilder& build, const std::vector<ByteRange>& bytes)
{
    if (bytes.size() == 1 && bytes[0].lo == bytes[0].hi)
        return bytes[0].lo;
    return -byte_class(build, bytes);
}

}   // namespace

std::vector<ByteSequence> utf8_sequences(const CodePointSet& set)
{
    std::vector<ByteSequence> out;
    for (const CodePointRange& r : set.ranges())
        split_range(r.lo, r.hi, out);
    return out;
}

Utf8Dag utf8_dag(const CodePointSet& set, const std::bitset<256>& raw)
{
    CodePointSet cps = set;
    for (int b = 0; b < 0x80; ++b)
        if (raw[static_cast<std::size_t>(b)])
            cps.add(static_cast<code_point>(b));

    Utf8Dag dag;
    const std::vector<ByteSequence> seqs = utf8_sequences(cps);
    if (!seqs.empty())
        dag = Minimiser(build_trie(seqs)).run(1);
    else
        dag.nodes.emplace_back();

    // The raw bytes of 80..FF are one-byte strings of their own: edges from
    // a new root straight to the end, beside the root's lead bytes.
    Edges extra;
    for (int b = 0x80; b < 0x100; ++b) {
        if (!raw[static_cast<std::size_t>(b)])
            continue;
        if (!extra.empty() && extra.back().bytes.hi + 1 == b)
            extra.back().bytes.hi = static_cast<unsigned char>(b);
        else
            extra.push_back({{static_cast<unsigned char>(b), static_cast<unsigned char>(b)}, 0});
    }
    if (seqs.empty() && extra.empty()) {
        dag.root = -1;
        return dag;
    }
    if (!extra.empty()) {
        Edges root = seqs.empty() ? Edges() : dag.nodes[static_cast<std::size_t>(dag.root)];
        root.insert(root.end(), extra.begin(), extra.end());
        std::stable_sort(root.begin(), root.end(), [](const Utf8Dag::Edge& a, const Utf8Dag::Edge& b) {
            return a.bytes.lo < b.bytes.lo;
        });
        dag.root = static_cast<int>(dag.nodes.size());
        dag.nodes.push_back(std::move(root));
    }
    return dag;
}

bool Utf8Dag::accepts(const unsigned char* s, std::size_t len) const
{
    if (root < 0)
        return false;
    // The nodes reachable after each byte: only the raw-byte edges of the
    // root overlap others, so there are never more than two.
    int cur[2] = {root, -1}, next[2];
    for (std::size_t i = 0; i < len && cur[0] >= 0; ++i) {
        next[0] = next[1] = -1;
        for (int n : cur) {
            if (n < 0)
                continue;
            for (const Edge& e : nodes[static_cast<std::size_t>(n)])
                if (s[i] >= e.bytes.lo && s[i] <= e.bytes.hi && e.to != next[0]) {
                    if (next[0] < 0)
                        next[0] = e.to;
                    else
                        next[1] = e.to;
                }
        }
        cur[0] = next[0];
        cur[1] = next[1];
    }
    return cur[0] == 0 || cur[1] == 0;
}

std::size_t Utf8Dag::edge_count() const
{
    std::size_t n = 0;
    for (const auto& edges : nodes)
        n += edges.size();
    return n;
}

bool utf8_fixed_length(const Utf8Dag& dag, int& length)
{
    if (dag.root < 0)
        return false;
    // Shortest and longest path from each node to the end.
    std::vector<std::pair<int, int>> span(dag.nodes.size(), {-1, -1});
    span[0] = {0, 0};
    // Nodes are numbered after their successors (bottom-up), except the
    // raw-byte root, which is last as well: one pass in order suffices.
    for (std::size_t n = 1; n < dag.nodes.size(); ++n) {
        int lo = -1, hi = -1;
        for (const Utf8Dag::Edge& e : dag.nodes[n]) {
            const auto& s = span[static_cast<std::size_t>(e.to)];
            lo = lo < 0 ? s.first + 1 : std::min(lo, s.first + 1);
            hi = std::max(hi, s.second + 1);
        }
        span[n] = {lo, hi};
    }
    const auto& s = span[static_cast<std::size_t>(dag.root)];
    length = s.first;
    return s.first == s.second;
}

int utf8_machine(NfaBuilder& build, const Utf8Dag& dag)
{
    if (dag.root < 0) {
        // Matches nothing: one state on an empty class.
        const int empty = cclinit(build.ccls);
        return build.mkstate(-empty);
    }

    // The nodes reachable from the root, root first.
    std::vector<int> order{dag.root};
    std::vector<bool> seen(dag.nodes.size(), false);
    seen[static_cast<std::size_t>(dag.root)] = true;
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const Utf8Dag::Edge& e : dag.nodes[static_cast<std::size_t>(order[i])])
            if (e.to != 0 && !seen[static_cast<std::size_t>(e.to)]) {
                seen[static_cast<std::size_t>(e.to)] = true;
                order.push_back(e.to);
            }

    // All states first, in one contiguous block: per node, the epsilon
    // states that fan out to its transitions, then one state per
    // transition; the common end last.
    NfaStore& nfa = build.nfa;
    const int first = nfa.lastnfa + 1;
    std::vector<std::vector<Transition>> moves(dag.nodes.size());
    std::vector<std::vector<int>> fan(dag.nodes.size()), edge_state(dag.nodes.size());
    for (int n : order) {
        const auto i = static_cast<std::size_t>(n);
        moves[i] = transitions(dag.nodes[i]);
        for (std::size_t k = 0; k + 1 < moves[i].size(); ++k)
            fan[i].push_back(build.mkstate(EPS_SYMBOL));
        for (const Transition& t : moves[i])
            edge_state[i].push_back(build.mkstate(transition_symbol(build, t.bytes)));
    }
    const int end = build.mkstate(EPS_SYMBOL);

    auto entry = [&](int n) {
        if (n == 0)
            return end;
        const auto& f = fan[static_cast<std::size_t>(n)];
        return f.empty() ? edge_state[static_cast<std::size_t>(n)][0] : f[0];
    };

    for (int n : order) {
        const auto& f = fan[static_cast<std::size_t>(n)];
        const auto& es = edge_state[static_cast<std::size_t>(n)];
        for (std::size_t i = 0; i < f.size(); ++i) {
            build.mkxtion(f[i], es[i]);
            build.mkxtion(f[i], i + 1 < f.size() ? f[i + 1] : es[i + 1]);
        }
        const auto& ts = moves[static_cast<std::size_t>(n)];
        for (std::size_t i = 0; i < ts.size(); ++i)
            build.mkxtion(es[i], entry(ts[i].to));
    }

    const int start = entry(dag.root);
    nfa.firstst[static_cast<std::size_t>(start)] = first;
    nfa.lastst[static_cast<std::size_t>(start)] = end;
    nfa.finalst[static_cast<std::size_t>(start)] = end;
    return start;
}
