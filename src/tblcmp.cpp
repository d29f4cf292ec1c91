// tblcmp.cpp: packing DFA rows into the base/def/nxt/chk tables.
//
// Entry points: inittbl, bldtbl (compressed rows), place_state (full-speed
// rows), stack1/mk1tbl (one-transition rows), cmptmps (templates), mkdeftbl
// (the jam state).  The subset construction (dfa.cpp) calls them as states
// are finished; gen.cpp writes the arrays afterwards.
//
// The lookup the packing guarantees, for state s and class c: if
// chk[base[s] + c] == s the target is nxt[base[s] + c], otherwise ask
// def[s] (a template is asked by the class's meta-equivalence class).
//
// A compressed row is stored in one of three ways:
//  - alone, without a default, when it has few transitions or nothing
//    similar exists;
//  - as its differences from a prototype: one of the last few rows stored,
//    kept in a queue ordered by most recent use;
//  - through a template: a synthetic row holding the state's most common
//    target on every class where the state has a transition, shared by the
//    states with that common target, so that each stores only where it
//    differs.  Templates are placed at the end over meta-equivalence
//    classes (classes on which no two templates differ share a column).
// Rows with a single entry to store are deferred and dropped into the
// holes that the larger rows leave (the one-transition stack).
//
// All thresholds compare counts times 100 with percentages, in integers.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "tblcmp.h"

namespace {

constexpr int PROTO_SIZE_PERCENTAGE = 15;        // fewer transitions: a sparse row, stored alone
constexpr int CHECK_COM_PERCENTAGE = 50;         // common target this frequent: look for its prototype
constexpr int FIRST_MATCH_DIFF_PERCENTAGE = 10;  // first prototype this close: look no further
constexpr int ACCEPTABLE_DIFF_PERCENTAGE = 50;   // more differences: no prototype is usable
constexpr int TEMPLATE_SAME_PERCENTAGE = 60;     // common target this frequent: make a template
constexpr int NEW_PROTO_DIFF_PERCENTAGE = 20;    // this many differences: the row becomes a prototype too
constexpr int INTERIOR_FIT_PERCENTAGE = 15;      // entries this few: fit the row into holes
constexpr int MAX_XTIONS_FULL_INTERIOR_FIT = 4;  // full speed: more transitions search near the end

// An entry of a row stored with default deflink needs a slot unless it
// equals the prototype, or it is no transition and there is no default to
// override.
bool needs_slot(int entry, int deflink)
{
    return entry != SAME_AS_PROTO && (entry != 0 || deflink != JAM_MARK);
}

}   // namespace

void FreeSlots::sync(const CompressedTables& tbl)
{
    if (words_.size() == word_count(tbl.current_max_xpairs))
        return;
    words_.assign(word_count(tbl.current_max_xpairs), ~std::uint64_t{0});
    for (int i = 0; i < tbl.current_max_xpairs; ++i)
        if (tbl.chk[i] != 0)
            take(i);
}

void FreeSlots::grow(int old_capacity, int capacity)
{
    if (words_.size() == word_count(old_capacity))
        words_.resize(word_count(capacity), ~std::uint64_t{0});
    else
        words_.clear();
}

FitHint& FitHints::lookup(int minec, const std::vector<int>& offs)
{
    if (hints_.size() >= MAX_HINTS)
        hints_.clear();
    std::uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<std::uint64_t>(minec);
    for (int d : offs)
        h = (h ^ static_cast<std::uint64_t>(d)) * 0x100000001b3ULL;
    FitHint& hint = hints_[h];
    if (hint.minec != minec || hint.offs != offs) {
        hint.minec = minec;
        hint.offs = offs;
        hint.base = 0;
    }
    return hint;
}

TableCompressor::TableCompressor(const Settings& settings_, EcsStore& ecs_, Automata& automata)
    : settings(settings_), ecs(ecs_), dfa(automata.dfa), tbl(automata.tbl)
{}

// Gives slot `slot` to `owner` with entry `next`.
void TableCompressor::take_slot(int slot, int owner, int next)
{
    tbl.nxt[slot] = next;
    tbl.chk[slot] = owner;
    tbl.free_slots.take(slot);
}

// Grows nxt/chk until slot `slot` is below the capacity.
void TableCompressor::ensure_slot(int slot)
{
    while (slot >= tbl.current_max_xpairs)
        expand_nxt_chk();
}

// The lowest base b >= low such that every slot b + d, d in offs (which
// holds 0), is free.
int TableCompressor::first_fit(int low, const std::vector<int>& offs)
{
    tbl.free_slots.sync(tbl);
    for (int q = low >> 6;; ++q) {
        std::uint64_t m = tbl.free_slots.window(q * 64);
        if (q == low >> 6)
            m &= ~std::uint64_t{0} << (low & 63);
        for (std::size_t k = 1; m != 0 && k < offs.size(); ++k)
            m &= tbl.free_slots.window(q * 64 + offs[k]);

        for (; m != 0; m &= m - 1) {
            const int b = q * 64 + __builtin_ctzll(m);
            bool fits = true;
            for (int d : offs) {
                const int slot = b + d;
                if (slot < tbl.current_max_xpairs && tbl.chk[slot] != 0) {
                    tbl.free_slots.take(slot);
                    fits = false;
                    break;
                }
            }
            if (fits)
                return b;
        }
    }
}

// The base slot for entry minec of a sparse row: the first-fit hole.  The
// candidates are firstfree and then the free slots above it, skipping those
// below minec (which would give a negative base); a candidate is taken when
// every entry of state[minec..maxec] that needs storing lands on a free
// slot.  That is the lowest such slot at or above max(firstfree, minec).
// The arrays are grown to hold the row.
//
// Rows of one shape (the same minec and the same classes to store) recur
// often, and their first fits only move up: firstfree only rises and slots
// are only taken, so a base that did not fit before never fits later.  The
// search for a shape therefore resumes where the last one of that shape
// ended, which keeps placing many similar rows linear in the table size.
int TableCompressor::fit_into_holes(const int state[], int minec, int maxec, int deflink)
{
    std::vector<int> offs;
    for (int i = minec; i <= maxec; ++i)
        if (needs_slot(state[i], deflink))
            offs.push_back(i - minec);

    FitHint& hint = tbl.fit_hints.lookup(minec, offs);
    const int baseaddr = first_fit(std::max({tbl.firstfree, minec, hint.base}), offs);
    hint.base = baseaddr;
    ensure_slot(baseaddr + maxec - minec + 1);
    return baseaddr;
}

// Empties the tables; with meta-equivalence classes, all classes start in
// one meta class.
void TableCompressor::inittbl()
{
    std::fill(tbl.chk.begin(), tbl.chk.end(), 0);
    tbl.free_slots.clear(tbl.current_max_xpairs);
    tbl.fit_hints.clear();
    tbl.tblend = 0;
    tbl.firstfree = tbl.tblend + 1;
    tbl.numtemps = 0;

    if (settings.usemecs) {
        const int numecs = ecs.numecs;
        ecs.tecbck[1] = NO_TRANS;
        for (int i = 2; i <= numecs; ++i) {
            ecs.tecbck[i] = i - 1;
            ecs.tecfwd[i - 1] = i;
        }
        ecs.tecfwd[numecs] = NO_TRANS;
    }
}

void expand_nxt_chk(CompressedTables& tbl)
{
    tbl.current_max_xpairs += MAX_XPAIRS_INCREMENT;
    ++tbl.growths;
    reallocate_array(tbl.nxt, tbl.current_max_xpairs);
    reallocate_array(tbl.chk, tbl.current_max_xpairs);
}

// The arrays and the free-slot map grow together.
void TableCompressor::expand_nxt_chk()
{
    const int old_capacity = tbl.current_max_xpairs;
    ::expand_nxt_chk(tbl);
    tbl.free_slots.grow(old_capacity, tbl.current_max_xpairs);
}

// Packs the row of state statenum (totaltrans transitions, comfreq of them
// to comstate).  A sparse row is stored alone.  Otherwise the prototype
// with the fewest differences is looked for, the one with the same common
// target first, stopping there when it is close enough; when none is
// usable, a template or a new prototype is made.  Then the differences
// are stored, the row perhaps kept as a prototype too, and the prototype
// used moved to the head of the queue.
void TableCompressor::bldtbl(const int state[], int statenum, int totaltrans, int comstate, int comfreq)
{
    const int numecs = ecs.numecs;
    int extrct[2][CSIZE_MAX + 1];   // difference rows; extrct[extptr] is the current best
    int extptr = 0;

    if (totaltrans * 100 < numecs * PROTO_SIZE_PERCENTAGE) {
        mkentry(state, numecs, statenum, JAM_MARK, totaltrans);
        return;
    }

    const bool checkcom = comfreq * 100 > totaltrans * CHECK_COM_PERCENTAGE;
    int minprot = tbl.firstprot;
    int mindiff = totaltrans;

    if (checkcom) {
        for (int i = tbl.firstprot; i != NO_TRANS; i = tbl.protnext[i]) {
            if (tbl.protcomst[i] == comstate) {
                minprot = i;
                mindiff = tbldiff(state, minprot, extrct[extptr]);
                break;
            }
        }
    } else {
        comstate = 0;
        if (tbl.firstprot != NO_TRANS) {
            minprot = tbl.firstprot;
            mindiff = tbldiff(state, minprot, extrct[extptr]);
        }
    }

    if (mindiff * 100 > totaltrans * FIRST_MATCH_DIFF_PERCENTAGE) {
        // Try the rest of the queue, from the best so far on.
        for (int i = minprot; i != NO_TRANS; i = tbl.protnext[i]) {
            const int d = tbldiff(state, i, extrct[1 - extptr]);
            if (d < mindiff) {
                extptr = 1 - extptr;
                mindiff = d;
                minprot = i;
            }
        }
    }

    if (mindiff * 100 > totaltrans * ACCEPTABLE_DIFF_PERCENTAGE) {
        if (comfreq * 100 >= totaltrans * TEMPLATE_SAME_PERCENTAGE) {
            mktemplate(state, statenum, comstate);
        } else {
            mkprot(state, statenum, comstate);
            mkentry(state, numecs, statenum, JAM_MARK, totaltrans);
        }
        return;
    }

    mkentry(extrct[extptr], numecs, statenum, tbl.prottbl[minprot], mindiff);
    if (mindiff * 100 >= totaltrans * NEW_PROTO_DIFF_PERCENTAGE)
        mkprot(state, statenum, comstate);
    mv2front(minprot);
}

// Stores the row state[1..numchars] of statenum with default deflink;
// totaltrans entries need slots.  An empty row only records its default;
// a row with one entry is deferred to the one-transition stack.  A sparse
// row is fitted into the lowest hole that holds it, a dense one appended
// after tblend.  Invariant: every slot below firstfree is taken.
void TableCompressor::mkentry(const int state[], int numchars, int statenum, int deflink, int totaltrans)
{
    if (totaltrans == 0) {
        tbl.base[statenum] = deflink == JAM_MARK ? JAM_MARK : 0;
        tbl.def[statenum] = deflink;
        return;
    }

    int minec = 1;
    while (minec <= numchars && !needs_slot(state[minec], deflink))
        ++minec;

    // A row whose only transition was taken out (the NUL transition moved
    // to its own table) still arrives with totaltrans 1; nothing in it
    // needs a slot, so it is stored like an empty row instead of stacking
    // a transition on a column past the end of the row.  Its base is 0,
    // never the jam base: the state still has a move on NUL, so the match
    // loop must read on; every lookup falls through to the default (the jam
    // state, whose end-of-buffer slot hands the NUL to the NUL table).
    if (minec > numchars) {
        tbl.base[statenum] = 0;
        tbl.def[statenum] = deflink;
        return;
    }

    if (totaltrans == 1) {
        stack1(statenum, minec, state[minec], deflink);
        return;
    }

    int maxec = numchars;
    while (maxec > 0 && !needs_slot(state[maxec], deflink))
        --maxec;

    const int baseaddr = totaltrans * 100 <= numchars * INTERIOR_FIT_PERCENTAGE
                             ? fit_into_holes(state, minec, maxec, deflink)
                             : std::max(tbl.tblend + 1, minec);

    const int tblbase = baseaddr - minec;
    const int tbllast = tblbase + maxec;
    ensure_slot(tbllast + 1);

    tbl.base[statenum] = tblbase;
    tbl.def[statenum] = deflink;
    for (int i = minec; i <= maxec; ++i) {
        if (needs_slot(state[i], deflink)) {
            take_slot(tblbase + i, statenum, state[i]);
        }
    }

    if (baseaddr == tbl.firstfree) {
        do {
            ensure_slot(++tbl.firstfree);
        } while (tbl.chk[tbl.firstfree] != 0);
    }
    tbl.tblend = std::max(tbl.tblend, tbllast);
}

// Places a state with a single entry (class sym, target onenxt) in the
// lowest free slot that gives it a non-negative base.
void TableCompressor::mk1tbl(int state, int sym, int onenxt, int onedef)
{
    if (tbl.firstfree < sym)
        tbl.firstfree = sym;
    ensure_slot(tbl.firstfree);
    while (tbl.chk[tbl.firstfree] != 0) {
        if (++tbl.firstfree >= tbl.current_max_xpairs)
            expand_nxt_chk();
    }

    tbl.base[state] = tbl.firstfree - sym;
    tbl.def[state] = onedef;
    take_slot(tbl.firstfree, state, onenxt);

    if (tbl.firstfree > tbl.tblend) {
        tbl.tblend = tbl.firstfree++;
        if (tbl.firstfree >= tbl.current_max_xpairs)
            expand_nxt_chk();
    }
}

// Makes the row a prototype at the head of the queue.  Once the slots or
// the save area run out, the least recently used prototype's slot is taken.
void TableCompressor::mkprot(const int state[], int statenum, int comstate)
{
    const int numecs = ecs.numecs;
    int slot;

    if (++tbl.numprots >= MSP || numecs * tbl.numprots >= PROT_SAVE_SIZE) {
        slot = tbl.lastprot;
        tbl.lastprot = tbl.protprev[tbl.lastprot];
        tbl.protnext[tbl.lastprot] = NO_TRANS;
    } else {
        slot = tbl.numprots;
    }

    tbl.protnext[slot] = tbl.firstprot;
    if (tbl.firstprot != NO_TRANS)
        tbl.protprev[tbl.firstprot] = slot;
    tbl.firstprot = slot;
    tbl.prottbl[slot] = statenum;
    tbl.protcomst[slot] = comstate;

    int* save = &tbl.protsave[numecs * (slot - 1)];
    for (int i = 1; i <= numecs; ++i)
        save[i] = state[i];
}

// Makes a template from the row: its common target wherever the row has a
// transition.  The template becomes the head prototype and the row is
// stored as its difference from it, with default -t.
void TableCompressor::mktemplate(const int state[], int statenum, int comstate)
{
    const int numecs = ecs.numecs;
    ccl_member transset[CSIZE_MAX + 1];
    int tsptr = 0;

    ++tbl.numtemps;
    const int tmpbase = tbl.numtemps * numecs;
    if (tmpbase + numecs >= tbl.current_max_template_xpairs) {
        tbl.current_max_template_xpairs += MAX_TEMPLATE_XPAIRS_INCREMENT;
        ++tbl.growths;
        reallocate_array(tbl.tnxt, tbl.current_max_template_xpairs);
    }

    for (int i = 1; i <= numecs; ++i) {
        if (state[i] == 0) {
            tbl.tnxt[tmpbase + i] = 0;
        } else {
            transset[tsptr++] = i;
            tbl.tnxt[tmpbase + i] = comstate;
        }
    }

    if (settings.usemecs)
        mkeccl(transset, tsptr, ecs.tecfwd, ecs.tecbck, numecs, 0);

    mkprot(&tbl.tnxt[tmpbase], -tbl.numtemps, comstate);

    // mkprot put the template at the head of the queue.
    int tmp[CSIZE_MAX + 1];
    const int numdiff = tbldiff(state, tbl.firstprot, tmp);
    mkentry(tmp, numecs, statenum, -tbl.numtemps, numdiff);
}

// Moves prototype slot qelm to the head of the queue.
void TableCompressor::mv2front(int qelm)
{
    if (tbl.firstprot == qelm)
        return;
    if (qelm == tbl.lastprot)
        tbl.lastprot = tbl.protprev[tbl.lastprot];

    tbl.protnext[tbl.protprev[qelm]] = tbl.protnext[qelm];
    if (tbl.protnext[qelm] != NO_TRANS)
        tbl.protprev[tbl.protnext[qelm]] = tbl.protprev[qelm];

    tbl.protprev[tbl.firstprot] = qelm;
    tbl.protnext[qelm] = tbl.firstprot;
    tbl.firstprot = qelm;
}

// ext[1..numecs] = the row's differences from prototype slot pr
// (SAME_AS_PROTO where they agree); returns their number.
int TableCompressor::tbldiff(const int state[], int pr, int ext[]) const
{
    const int numecs = ecs.numecs;
    const int* proto = &tbl.protsave[numecs * (pr - 1)];
    int numdiff = 0;

    for (int i = 1; i <= numecs; ++i) {
        if (proto[i] == state[i]) {
            ext[i] = SAME_AS_PROTO;
        } else {
            ext[i] = state[i];
            ++numdiff;
        }
    }
    return numdiff;
}

// Defers a one-transition state, or places it at once when the stack is
// full.
void TableCompressor::stack1(int statenum, int sym, int nextstate, int deflink)
{
    if (tbl.onesp >= ONE_STACK_SIZE - 1) {
        mk1tbl(statenum, sym, nextstate, deflink);
        return;
    }
    ++tbl.onesp;
    tbl.onestate[tbl.onesp] = statenum;
    tbl.onesym[tbl.onesp] = sym;
    tbl.onenext[tbl.onesp] = nextstate;
    tbl.onedef[tbl.onesp] = deflink;
}

// Numbers the meta-equivalence classes and places every template, as state
// lastdfa + 1 + t, over the meta classes: a class represents its meta
// class when its tecbck is positive.  Templates have no default.
void TableCompressor::cmptmps()
{
    const int numecs = ecs.numecs;
    int tmp[CSIZE_MAX + 1] = {};

    tbl.peakpairs = tbl.numtemps * numecs + tbl.tblend;

    if (settings.usemecs)
        ecs.nummecs = cre8ecs(ecs.tecfwd, ecs.tecbck, numecs);
    else
        ecs.nummecs = numecs;

    while (dfa.lastdfa + tbl.numtemps + 1 >= dfa.current_max_dfas)
        increase_max_dfas(dfa, tbl);

    for (int i = 1; i <= tbl.numtemps; ++i) {
        int totaltrans = 0;
        for (int j = 1; j <= numecs; ++j) {
            const int trans = tbl.tnxt[numecs * i + j];
            if (settings.usemecs) {
                if (ecs.tecbck[j] > 0) {
                    tmp[ecs.tecbck[j]] = trans;
                    if (trans > 0)
                        ++totaltrans;
                }
            } else {
                tmp[j] = trans;
                if (trans > 0)
                    ++totaltrans;
            }
        }
        mkentry(tmp, ecs.nummecs, dfa.lastdfa + i + 1, JAM_MARK, totaltrans);
    }
}

// Places the jam state's row, lastdfa + 1: numecs + 1 consecutive slots,
// the first (the end-of-buffer class) leading to the end-of-buffer state,
// the others to no state.
void TableCompressor::mkdeftbl()
{
    const int numecs = ecs.numecs;
    tbl.jamstate = dfa.lastdfa + 1;

    ++tbl.tblend;
    ensure_slot(tbl.tblend + numecs);

    take_slot(tbl.tblend, tbl.jamstate, dfa.end_of_buffer_state);
    for (int i = 1; i <= numecs; ++i)
        take_slot(tbl.tblend + i, tbl.jamstate, 0);

    tbl.jambase = tbl.tblend;
    tbl.base[tbl.jamstate] = tbl.jambase;
    tbl.def[tbl.jamstate] = 0;
    tbl.tblend += numecs;
    ++tbl.numtemps;
}

// Full-speed tables: the position for a whole row.  A row needs its base
// slot and the slot before it (the end-of-buffer and action entries) free,
// and a free slot for each class with a transition.  Rows with few
// transitions fill holes from firstfree; others are searched for near the
// end of the table.
int TableCompressor::find_table_space(const int state[], int numtrans)
{
    const int numecs = ecs.numecs;
    const bool interior = numtrans <= MAX_XTIONS_FULL_INTERIOR_FIT;
    int i;

    if (!interior) {
        if (tbl.tblend < 2)
            return 1;
        i = std::max(1, tbl.tblend - numecs);
    } else {
        i = tbl.firstfree;
    }

    for (;;) {
        while (i + numecs >= tbl.current_max_xpairs)
            expand_nxt_chk();

        // The first i with chk[i - 1] and chk[i] both free.
        for (;;) {
            if (tbl.chk[i - 1] == 0) {
                if (tbl.chk[i] == 0)
                    break;
                i += 2;
            } else {
                ++i;
            }
            while (i + numecs >= tbl.current_max_xpairs)
                expand_nxt_chk();
        }

        if (interior)
            tbl.firstfree = i + 1;

        int c = 1;
        while (c <= numecs && !(state[c] != 0 && tbl.chk[i + c] != 0))
            ++c;
        if (c > numecs)
            return i;
        ++i;
    }
}

// Full-speed tables: places the whole row of statenum.  chk holds 1 at the
// base and the slot before it (filled in when the table is written) and
// the class of each transition's slot.
void TableCompressor::place_state(const int state[], int statenum, int transnum)
{
    const int numecs = ecs.numecs;
    const int i = find_table_space(state, transnum);

    tbl.base[statenum] = i;
    take_slot(i - 1, 1, tbl.nxt[i - 1]);
    take_slot(i, 1, tbl.nxt[i]);
    for (int c = 1; c <= numecs; ++c)
        if (state[c] != 0)
            take_slot(i + c, c, state[c]);
    if (i + numecs > tbl.tblend)
        tbl.tblend = i + numecs;
}
