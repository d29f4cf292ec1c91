// utf8_automaton.h: code-point sets compiled into byte automata.
//
// In UTF-8 mode the patterns speak of code points while the DFA, the
// tables and the generated scanner work on bytes.  This module owns the
// step between the two: a set of code points (plus, for byte escapes,
// single raw bytes) becomes an acyclic automaton over byte ranges that
// accepts exactly the UTF-8 forms of the members, and that automaton is
// written into the NFA as an ordinary machine.
//
// The construction has three steps, each an entry point so that tests can
// look at the intermediate forms:
//   utf8_sequences: every range of the set is split into byte-range
//     sequences (the classic split: first by encoded length, then at the
//     boundaries where a continuation byte would not run over its whole
//     range 80..BF), so that each sequence matches the product of its
//     byte ranges and nothing else;
//   utf8_dag: the sequences are put into a trie (common prefixes shared)
//     which is then minimised bottom-up by hashing each node's edge list
//     (common suffixes shared); adjacent edges to the same node are
//     merged into one range.  The result is the minimal DFA of that
//     finite language;
//   utf8_machine: the DAG becomes NFA states, one for each pair of a node
//     and a successor, on a single byte or the byte class of every edge
//     between them, with epsilon states fanning out where a node has
//     several successors.  All states are made in one run, so the machine
//     spans a contiguous block of state numbers and can be copied by
//     dupmachine like any other (repeat counts).
#ifndef SORN_UTF8_AUTOMATON_H
#define SORN_UTF8_AUTOMATON_H

#include <bitset>
#include <vector>

#include "codepoint_set.h"
#include "nfa.h"

struct ByteRange {
    unsigned char lo;
    unsigned char hi;
    bool operator==(const ByteRange& o) const { return lo == o.lo && hi == o.hi; }
};

// One to four byte ranges: a byte string matches when its i-th byte lies
// in the i-th range.
using ByteSequence = std::vector<ByteRange>;

// The byte-range sequences that together match the UTF-8 forms of the
// members of set, in ascending order of code point.
std::vector<ByteSequence> utf8_sequences(const CodePointSet& set);

// An acyclic byte automaton.  Node 0 is the end (accepting, no edges);
// every other node has at least one edge; node `root` is the start.  The
// edges of a node are in ascending byte order and their ranges disjoint,
// except for the raw-byte edges, which may overlap lead bytes.
struct Utf8Dag {
    struct Edge {
        ByteRange bytes;
        int to;   // target node
    };
    std::vector<std::vector<Edge>> nodes;   // [node] its edges; [0] is empty
    int root = 0;                           // 0 when the automaton matches nothing

    // Whether the automaton accepts exactly the byte string s[0..len).
    bool accepts(const unsigned char* s, std::size_t len) const;
    std::size_t edge_count() const;
};

// The minimal automaton for the UTF-8 forms of the members of set, plus
// every byte in raw (each as a one-byte string).
Utf8Dag utf8_dag(const CodePointSet& set, const std::bitset<256>& raw = {});

// Writes dag into the NFA and returns the machine; a DAG that matches
// nothing becomes one state on an empty class.  The byte classes it needs
// are made once per specification and shared (ccls.byte_classes; their
// equivalence classes are split as for any class).
int utf8_machine(NfaBuilder& build, const Utf8Dag& dag);

// Whether every string the DAG accepts has the same length; stores it.
bool utf8_fixed_length(const Utf8Dag& dag, int& length);

#endif
