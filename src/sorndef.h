// sorndef.h: the generator's shared contract.
//
// sorn is one straight pass over global state: the settings, the automaton
// arrays and the output buffers are shared by every stage of the run.  This
// header declares all of it, one section per area; each section says which
// source file defines what it declares.  Arrays of the automaton are
// 1-based (index 0 unused or meaning "none") and grown by their owner in
// fixed steps, so that the statistics report can print the capacities.
#ifndef SORN_SORNDEF_H
#define SORN_SORNDEF_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libintl.h>

#include "sornint.h"

#define _(String) gettext(String)

// ---------------------------------------------------------------------------
// Special values shared by the automaton code.
// ---------------------------------------------------------------------------
using nfa_state = int;   // NFA state number, 1..lastnfa; 0 = NO_TRANS
using dfa_state = int;   // DFA state number, 1..lastdfa
using rule_num = int;    // rule number, 1..num_rules
using ccl_num = int;     // character class number, 1..lastccl

constexpr int EPS_SYMBOL = 257;                 // transchar of an epsilon NFA state
constexpr int NO_TRANS = 0;                     // no state / no transition
constexpr int KIND_NORMAL = 1;                  // state_type / rule_type values
constexpr int KIND_TRAILING = 2;
constexpr int JAM_MARK = -32766;                // no default in compressed tables
constexpr int YY_TRAILING_HEAD_MASK = 0x4000;   // accepting number of a trailing-context head
constexpr int YY_TRAILING_MASK = 0x2000;        // accepting number of a variable-trail rule

// ---------------------------------------------------------------------------
// The single way out of a run (defined in main.cpp).
//
// Every ending, normal or not, throws sorn_exit; sorn_main catches it.  The
// value is the exit status plus 1, so it is never 0.  Being an exception,
// it runs destructors on the way out.  A forked filter child never lets it
// escape its own process: the child ends with _exit.
// ---------------------------------------------------------------------------
struct sorn_exit {
    int value;   // exit status + 1
};

// ---------------------------------------------------------------------------
// Array allocation (misc.cpp).
//
// The growable arrays are std::vectors whose size is their capacity; the
// owner raises its capacity variable by its fixed step, counts the growth in
// num_reallocs and calls reallocate_array for each of its arrays.
// New elements are value-initialised (zero).
// ---------------------------------------------------------------------------
extern int num_reallocs;   // number of growths of the automaton arrays (-v)

template <typename T>
void allocate_array(std::vector<T>& array, int size)
{
    array.assign(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

template <typename T>
void reallocate_array(std::vector<T>& array, int size)
{
    array.resize(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

// ===========================================================================
// SECTION settings: generator settings and run state (main.cpp)
// ===========================================================================

// ===========================================================================
// SECTION diagnostics, buffers and output primitives (misc.cpp, buf.cpp,
// options.cpp, scanopt.cpp)
// ===========================================================================

// ===========================================================================
// SECTION front end: input scanner, scan flags, token wrapper (scan.cpp,
// scanflags.cpp, yylex.cpp) and rule parser (parse.y)
// ===========================================================================

// ===========================================================================
// SECTION automaton building blocks: character classes, NFA, rule table,
// equivalence classes, symbol tables (ccl.cpp, nfa.cpp, ecs.cpp, sym.cpp)
// ===========================================================================

// ===========================================================================
// SECTION DFA and compressed tables (dfa.cpp, tblcmp.cpp)
// ===========================================================================

// ===========================================================================
// SECTION code generation (gen.cpp) and the built-in skeleton (skel.cpp)
// ===========================================================================
extern const char* skel[];   // built-in skeleton lines, null-terminated

// ===========================================================================
// SECTION output filters (filter.cpp, regex.cpp)
// ===========================================================================

// ===========================================================================
// SECTION tables file writer (tables.cpp; records in tables.h)
// ===========================================================================

#endif
