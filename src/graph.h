// graph.h: the DFA drawn as a Graphviz DOT file (--graph).
//
// One more emitter of the automaton, beside the tables: it reads the DFA
// once the construction is done and writes nothing else.  Each state the
// scanner can reach is a node, labelled with its number, the rules it
// accepts (number and line) and what is special about it: a state that
// backs up (with the shortest input that leads into it) or a jam state
// (no character leads out).  The edges between two states are merged into
// one, labelled with the characters that take it in pattern notation
// ("[a-z0-9_]", "\n", "[^\"\\]").  Every start condition is an entry point
// of its own, named; with '^' rules in use its line-start entry is drawn
// too.  Large automata can be cut down to the states within a number of
// steps of an entry point, or to the states where one rule is still in
// play; the arrows that leave the part drawn end in a "..." node.
//
// Entry points: graph_keep_row (from ntod: the rows go into
// dfa.graph_rows), graph_prepare (after ntod: the text and the file name go
// into the Output record), graph_finish (at the very end of the run).
#ifndef SORN_GRAPH_H
#define SORN_GRAPH_H

#include <string>

#include "settings.h"

struct Automata;
struct DfaStore;
struct EcsStore;
struct Output;
struct Specification;

// Keeps the transition row of DFA state ds (targets by equivalence class,
// state[1..numecs], 0 for none) when a graph is wanted.
void graph_keep_row(const Settings& settings, const EcsStore& ecs, DfaStore& dfa, int ds, const int state[]);

// Builds the DOT text from the finished DFA into output.graph_text, kept
// until graph_finish.  `outname` is the scanner's file name, for the
// default graph name.
void graph_prepare(const Settings& settings, const Specification& specification, const Automata& automata,
                   const char* outname, Output& output);

// At the end of the run: when the run succeeded, writes the graph file
// (through a temporary file, so that no half-written graph is ever seen)
// and returns the exit status, which becomes EXIT_STATUS_FAILURE if the
// file cannot be written; after a failed run writes nothing.
int graph_finish(const Settings& settings, const Output& output, int exit_value);

// The compact pattern text of a set of characters: cset[c] non-zero for
// every member c of 0..csize-1 ("a", "\n", "[a-z0-9_]", "[^\"\\]", ".").
std::string graph_class_text(const int cset[], int set_size);

#endif
