// tblcmp.h: table compression (tblcmp.cpp).
#ifndef SORN_TBLCMP_H
#define SORN_TBLCMP_H

#include "dfa.h"

// Packs finished DFA rows into the base/def/nxt/chk tables of an Automata
// (and, with meta-equivalence classes, refines ecs.tecfwd/tecbck and sets
// ecs.nummecs).  The search aids (tbl.free_slots, tbl.fit_hints) are kept
// with the tables they describe.
class TableCompressor {
public:
    TableCompressor(const Settings& settings, EcsStore& ecs, Automata& automata);

    void inittbl();                                              // empty tables, one meta class
    void bldtbl(const int state[], int statenum, int totaltrans, int comstate,
                int comfreq);                      // packs one compressed row
    void mkentry(const int state[], int numchars, int statenum, int deflink,
                 int totaltrans);                   // stores a (difference) row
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
};

// Grows nxt/chk by MAX_XPAIRS_INCREMENT; the new slots are free.
void expand_nxt_chk(CompressedTables& tbl);

#endif
