// ecs.h: equivalence classes (ecs.cpp).
#ifndef SORN_ECS_H
#define SORN_ECS_H

#include "ccl.h"

// --- equivalence classes (ecs.cpp) -----------------------------------------
// A partition of 1..n is a set of ascending doubly linked lists: fwd[x] is
// the next member of x's class, bck[x] the previous one, 0 = none.  After
// cre8ecs, bck[x] is x's class number: positive for the lowest member, the
// negative for the others.  For characters, index csize stands for NUL
// until numbering, and ecgroup[0] then holds NUL's class.
struct EcsStore {
    int ecgroup[CSIZE_MAX + 1] = {};   // [1..csize] bck links, then class numbers; [0] NUL's class
    int nextecm[CSIZE_MAX + 1] = {};   // [1..csize] fwd links (NO_SUBSCRIPT without ecs)
    int tecfwd[CSIZE_MAX + 1] = {};    // [1..numecs] meta classes: fwd links
    int tecbck[CSIZE_MAX + 1] = {};    // [1..numecs] meta classes: bck links, then numbers
    int numecs = 0;                    // equivalence classes (csize without ecs)
    int NUL_ec = 0;                    // class of NUL, positive
    int nummecs = 0;                   // meta-equivalence classes
};

void mkechar(int tch, int fwd[], int bck[]);     // move tch into a class of its own
void mkeccl(const ccl_member cclmembers[], int lenccl, int fwd[], int bck[], int llsiz,
            int NUL_mapping);         // split classes by an ascending list
int cre8ecs(int fwd[], int bck[], int num);      // number the classes, their count
void ccl2ecl(CclStore& ccls, const EcsStore& ecs);   // class members -> class numbers

#endif
