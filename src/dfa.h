// dfa.h: the DFA and the compressed-table records, and the subset construction (dfa.cpp).
#ifndef SORN_DFA_H
#define SORN_DFA_H

#include <cstdint>
#include <unordered_map>

#include "nfa.h"
#include "ecs.h"
#include "sym.h"

struct Specification;
struct CompressedTables;

// ===========================================================================
// SECTION DFA and compressed tables (dfa.cpp, tblcmp.cpp)
//
// dfa.cpp builds the DFA from the NFA by the subset construction (ntod) and
// runs the backing-up and trailing-context checks on each state; tblcmp.cpp
// packs the finished rows into base/def/nxt/chk.  Both fill the Automata
// record below (build_automata is the stage's entry point; the record
// sizes itself with allocate_initial); gen.cpp reads it to write the
// tables.
// ===========================================================================
constexpr int MAX_DFAS_INCREMENT = 1000;              // growth step of current_max_dfas
constexpr int MAX_DFA_SIZE_INCREMENT = 750;           // growth step of current_max_dfa_size
constexpr int MAX_XPAIRS_INCREMENT = 2000;            // growth step of current_max_xpairs
constexpr int MAX_TEMPLATE_XPAIRS_INCREMENT = 2500;   // growth step of current_max_template_xpairs
constexpr int SAME_AS_PROTO = -1;                     // difference-row entry equal to the prototype's
constexpr int MSP = 50;                               // prototype slots (1..MSP-1 used)
constexpr int PROT_SAVE_SIZE = 2000;                  // ints of saved prototype rows
constexpr int ONE_STACK_SIZE = 500;                   // one-transition stack (entries 1..499)

// Accepting information of one DFA state.  Kept as a record rather than a C
// union so that the accepting list owns its storage; only one field is in
// use, chosen by the setting `reject`.
struct dfaacc_union {
    std::vector<int> dfaacc_set;   // reject on: [1..accsiz] ascending accepting numbers; empty = null
    int dfaacc_state = 0;          // reject off: lowest accepting rule, 0 = accepts nothing
};

// The full table (-Cf) as the subset construction makes it: row 0 all
// zeros, then one row per DFA state 1..lastdfa: column 0 the end-of-buffer
// state (negated in that state's own row), then the target of every class,
// a jam written as minus the state.  16-bit entries until one needs more.
struct FullTable {
    int num_full_table_rows = 0;        // length of one row: column 0 plus the classes
    std::vector<sorn_int16_t> narrow;   // rows 0..n-1, num_full_table_rows each
    std::vector<sorn_int32_t> wide;     // the same once an entry needs 32 bits
    bool is_wide = false;               // the entries are in `wide`
    bool wide_entries = false;          // yy_nxt is written 32-bit (wide, or -Ca)

    std::size_t size() const { return is_wide ? wide.size() : narrow.size(); }
    int at(std::size_t i) const { return is_wide ? wide[i] : narrow[i]; }
};

// The index of DFA states by NFA set.
//
// A lookup is defined as a scan of states 1..lastdfa in creation order that
// skips states of a different hash, counts those of equal hash but different
// size in hshsave, compares the rest element by element, counts each
// mismatch in hshcol and stops at the first equal set (dfaeql).  That scan
// makes the construction quadratic in the number of states, so the states
// are indexed instead: by hash, by (hash, size) and by a digest of the whole
// set.  Each state remembers how many states of its hash and of its
// (hash, size) bucket came before it; since no two states hold the same set,
// those two positions are exactly what the scan would have counted before
// reaching it, and a bucket's length is what it counts when nothing matches.
struct StateIndex {
    int indexed = 0;                                          // states 1..indexed are in the index
    std::unordered_map<int, int> hash_count;                  // dhash -> states with it
    std::unordered_map<std::uint64_t, int> bucket_count;      // (dhash, size) -> states with it
    std::unordered_multimap<std::uint64_t, int> by_digest;    // digest of the set -> state
    std::vector<int> pos_in_hash;                             // [state] earlier states of its hash
    std::vector<int> pos_in_bucket;                           // [state] earlier states of its bucket
};

struct DfaStore {
    // Indexed by DFA state 1..lastdfa (index 0: the full-speed jam state),
    // capacity current_max_dfas, grown by increase_max_dfas.
    std::vector<std::vector<int>> dss;   // NFA set: [1..dfasiz] ascending NFA states (may repeat)
    std::vector<int> dfasiz;             // size of the NFA set
    std::vector<int> dhash;              // sum of the set's distinct NFA states
    std::vector<dfaacc_union> dfaacc;    // accepting numbers (see dfaacc_union)
    std::vector<int> accsiz;             // reject on: number of accepting numbers; 0 = non-accepting
    std::vector<int> nultrans;           // transition on NUL when a NUL table is used; empty = no NUL table

    int lastdfa = 0;                     // number of DFA states
    int current_max_dfas = 0;            // capacity of the arrays above (and tbl.base/def)
    int current_max_dfa_size = 0;        // capacity of the NFA-set work arrays and the closure stack
    int end_of_buffer_state = 0;         // DFA state of the end of the buffer (2*lastsc+1), 0 with -CF
    FullTable full_table;                // -Cf: the transition table (Generator::write_full_table)
    std::string backing_up_text;         // -b: the report's entry for every backing-up state
    StateIndex state_index;              // the states by NFA set, for snstods
    // --graph: each state's transition row as the construction made it,
    // [ds][class] the target, 0 = none; [ds] empty = not kept (graph.cpp).
    std::vector<std::vector<int>> graph_rows;

    // Statistics (-v).
    int totnst = 0;                      // total size of the NFA sets of created states
    int numsnpairs = 0;                  // state/next-state pairs (out-transitions by class)
    int numuniq = 0;                     // transitions computed by a follow set
    int numdup = 0;                      // transitions copied from an equivalent class
    int hshcol = 0;                      // lookups: equal hash and size, different set
    int hshsave = 0;                     // lookups: equal hash, different size
    int dfaeql = 0;                      // lookups that found an existing state
    int num_backing_up = 0;              // non-accepting DFA states (gentabs adds 1)
    int numas = 0;                       // accepting numbers of all states, +1 for end of buffer
    int growths = 0;                     // times the state arrays or the NFA-set work arrays grew (-v)
};

// The free slots of chk as a bitmap, one bit per slot, set = free; bits
// past the capacity read as free, as the slots there will be once the
// arrays grow.  With it the hole search tests 64 candidate bases at a time
// instead of walking runs of taken slots one by one.  Slots are only ever
// taken (inittbl frees them all); every taking in tblcmp.cpp goes through
// take_slot, and a slot taken by other code is noticed when a candidate is
// checked against chk itself, and recorded then.
class FreeSlots {
public:
    // Rebuilds the map from chk when it does not cover the current
    // capacity (a fresh run, or arrays sized elsewhere).
    void sync(const CompressedTables& tbl);
    void clear(int capacity) { words_.assign(word_count(capacity), ~std::uint64_t{0}); }
    // The arrays grew from old_capacity to capacity: the new slots are
    // free.  A map that did not cover the old capacity is dropped, to be
    // rebuilt.
    void grow(int old_capacity, int capacity);
    void take(int slot)
    {
        const auto w = static_cast<std::size_t>(slot) >> 6;
        if (w < words_.size())
            words_[w] &= ~(std::uint64_t{1} << (slot & 63));
    }
    // Bit k tells whether slot `first` + k is free.
    std::uint64_t window(int first) const
    {
        const auto w = static_cast<std::size_t>(first) >> 6;
        const int off = first & 63;
        const std::uint64_t lo = word(w);
        return off == 0 ? lo : (lo >> off) | (word(w + 1) << (64 - off));
    }

private:
    static std::size_t word_count(int capacity) { return static_cast<std::size_t>(capacity) / 64 + 1; }
    std::uint64_t word(std::size_t w) const { return w < words_.size() ? words_[w] : ~std::uint64_t{0}; }

    std::vector<std::uint64_t> words_;
};

// Where the last row of each shape was placed (see fit_into_holes).
struct FitHint {
    int minec = 0;
    std::vector<int> offs;   // the shape: offsets from minec of the entries stored
    int base = 0;            // the base slot found for it last time
};

class FitHints {
public:
    void clear() { hints_.clear(); }
    // The hint for a shape; a new shape, or one whose digest collides with
    // another's, starts from base 0.
    FitHint& lookup(int minec, const std::vector<int>& offs);

private:
    static constexpr std::size_t MAX_HINTS = 1 << 16;   // bounds the memory; hints only save time
    std::unordered_map<std::uint64_t, FitHint> hints_;
};

struct CompressedTables {
    // Per DFA state (and, after the DFA states, the jam state and the
    // templates), capacity dfa.current_max_dfas, grown by increase_max_dfas.
    std::vector<int> base;               // offset of the row in nxt/chk; JAM_MARK = no entries, no default
    std::vector<int> def;                // default: a DFA state, -t for template t, or JAM_MARK

    // Shared entry space, slots 1..tblend, capacity current_max_xpairs,
    // grown by expand_nxt_chk.
    std::vector<int> nxt;                // next state of the entry
    std::vector<int> chk;                // owner state of the entry, 0 = free slot; with -CF: the
                                         //   class of the entry, 1 at a row's base and base-1
    int tblend = 0;                      // highest slot in use, 0 = empty
    int firstfree = 0;                   // lowest slot that may be free; all below are taken
    int current_max_xpairs = 0;          // capacity of nxt/chk
    int peakpairs = 0;                   // tblend + numtemps*numecs before templates are placed

    // Template rows before placement: template t's entry for class c at
    // t*numecs + c, capacity current_max_template_xpairs, grown by mktemplate.
    std::vector<int> tnxt;
    int current_max_template_xpairs = 0;
    int numtemps = 0;                    // templates made; +1 for the jam state once placed

    // Prototype queue, slots 1..MSP-1, most recently used first; 0 ends it.
    int protsave[PROT_SAVE_SIZE] = {};   // saved rows: slot s's class c at numecs*(s-1) + c
    int prottbl[MSP] = {};               // state the prototype came from, -t for template t
    int protcomst[MSP] = {};             // common target of the prototype, 0 = none
    int protnext[MSP] = {};              // next (less recently used) slot
    int protprev[MSP] = {};              // previous (more recently used) slot
    int firstprot = 0;                   // head of the queue, 0 = empty
    int lastprot = 1;                    // tail of the queue
    int numprots = 0;                    // prototypes ever made

    // Stack of one-transition states waiting for placement, 1..onesp.
    int onestate[ONE_STACK_SIZE] = {};
    int onesym[ONE_STACK_SIZE] = {};
    int onenext[ONE_STACK_SIZE] = {};
    int onedef[ONE_STACK_SIZE] = {};
    int onesp = 0;                       // top of the stack, 0 = empty

    int jamstate = 0;                    // the jam state, lastdfa + 1 (set by mkdeftbl)
    int jambase = 0;                     // base of the jam state's row

    // Search aids of the packing (tblcmp.cpp), not part of the tables.
    FreeSlots free_slots;                // the free slots of chk
    FitHints fit_hints;                  // where rows of each shape were placed

    int growths = 0;                     // times nxt/chk or tnxt grew (-v)
};

// What building the automata makes from the specification: the DFA and its
// packed tables.  The run's is a member of its RunRecords (run.h).
struct Automata {
    DfaStore dfa;
    CompressedTables tbl;

    void allocate_initial();   // the start-up capacities of both (1000 states, 2000 slots)
};

// How often the growable arrays of the specification and the automata grew
// (the statistics' "sets of reallocations"): each store counts its own.
int array_growths(const Specification& spec, const Automata& automata);

class TableCompressor;

// The subset construction over one specification, into one Automata; each
// finished row goes to the table packer (compressed or full-speed) or into
// the full table.  The closure's stack is its own work space.
class SubsetConstruction {
public:
    SubsetConstruction(const Settings& settings, Specification& spec, Automata& automata,
                       TableCompressor& compress);

    void ntod();                                                 // the whole construction
    // epsclosure closes t[1..*ns_addr] in place (t grows with current_max_dfa_size);
    // accset needs room for one number per accepting NFA state reached.
    std::vector<int>& epsclosure(std::vector<int>& t, int* ns_addr, int accset[], int* nacc_addr,
                                 int* hv_addr);
    int snstods(int sns[], int numstates, int accset[], int nacc, int hashval,
                int* newds_addr);                   // finds or makes the DFA state; 1 if new
    void sympartition(const int ds[], int numstates, int symlist[],
                      int duplist[]) const;                      // groups classes with equal transitions
    int symfollowset(const int ds[], int dsize, int transsym,
                     std::vector<int>& nset) const;              // nset[1..] = NFA moves on transsym
    void check_for_backing_up(int ds, const int state[]);        // counts/reports a non-accepting state
    void check_trailing_context(const int nfa_states[], int num_states, const int accset[],
                                int nacc) const;   // "dangerous trailing context"
    void dump_associated_rules(FILE* file, int ds) const;        // rule lines of a DFA state
    void dump_transitions(FILE* file, const int state[]) const;  // out- and jam-transitions of a row

    const Settings& settings;
    Specification& spec;
    NfaStore& nfa;            // read; epsclosure marks states while it runs, ntod adds entries
    RuleTable& rules;         // rule_useful is set
    const CclStore& ccls;
    const EcsStore& ecs;
    const ScTable& scs;
    DfaStore& dfa;
    CompressedTables& tbl;

private:
    // Closure marks: a visited NFA state is marked by moving its trans1
    // below zero by this offset, which no real target (0..lastnfa) can reach.
    int mark_offset() const { return nfa.maximum_mns + 2; }
    void grow_dfa_size(std::vector<int>& t);
    bool use_nul_table() const;
    void count_new_state(const std::vector<int>& nset, int numstates, const int accset[], int nacc);

    TableCompressor& compress;
    std::vector<int> closure_stack;   // the closure's stack, [1..stkend]
};

// Builds the DFA and its tables from the specification: the subset
// construction with the table packing of the chosen representation (ntod).
// Adds the NFA states that join each start condition's two entries, marks
// the useful rules and, with meta-equivalence classes, fills ecs.tecfwd,
// tecbck and nummecs.  Writes no output; warnings go to the diagnostics.
void build_automata(const Settings& settings, Specification& spec, Automata& automata);

// Grows the per-state arrays by MAX_DFAS_INCREMENT (the compressed tables'
// base and def with them).
void increase_max_dfas(DfaStore& dfa, CompressedTables& tbl);

#endif
