// tblcmp.h: table compression (tblcmp.cpp).
#ifndef SORN_TBLCMP_H
#define SORN_TBLCMP_H

#include <cstdint>
#include <unordered_map>

#include "dfa.h"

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

// Packs finished DFA rows into the base/def/nxt/chk tables of an Automata
// (and, with meta-equivalence classes, refines ecs.tecfwd/tecbck and sets
// ecs.nummecs).  The subset construction owns one for the whole run; the
// search aids (free-slot map, placement hints) live here, not in the
// tables.
class TableCompressor {
public:
    TableCompressor(const Settings& settings, EcsStore& ecs, Automata& automata);

    void inittbl();                                              // empty tables, one meta class
    void bldtbl(const int state[], int statenum, int totaltrans,
                int comstate, int comfreq);                      // packs one compressed row
    void mkentry(const int state[], int numchars, int statenum,
                 int deflink, int totaltrans);                   // stores a (difference) row
    void mkprot(const int state[], int statenum, int comstate);  // row becomes the head prototype
    void mktemplate(const int state[], int statenum, int comstate);
    int tbldiff(const int state[], int pr, int ext[]) const;     // ext = row minus prototype pr
    void mv2front(int qelm);                                     // prototype qelm to the queue head
    void stack1(int statenum, int sym, int nextstate, int deflink);
    void mk1tbl(int state, int sym, int onenxt, int onedef);     // places a one-transition state
    void cmptmps();                                              // places the templates
    void mkdeftbl();                                             // places the jam state's row
    void place_state(const int state[], int statenum, int transnum);   // full-speed placement
    int find_table_space(const int state[], int numtrans);      // full-speed row position
    void expand_nxt_chk();                                       // grows nxt/chk, the map with them

    const Settings& settings;
    EcsStore& ecs;
    DfaStore& dfa;
    CompressedTables& tbl;

private:
    void take_slot(int slot, int owner, int next);
    void ensure_slot(int slot);
    int first_fit(int low, const std::vector<int>& offs);
    int fit_into_holes(const int state[], int minec, int maxec, int deflink);

    FreeSlots free_slots;
    FitHints fit_hints;
};

// Grows nxt/chk by MAX_XPAIRS_INCREMENT; the new slots are free.
void expand_nxt_chk(CompressedTables& tbl);

#endif
