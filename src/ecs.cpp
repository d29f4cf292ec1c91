// ecs.cpp: partitions of 1..n kept as ascending doubly linked lists.
//
// Two characters are equivalent when no pattern tells them apart.  The
// partition starts as one class (or as singletons when equivalence classes
// are off) and is refined while the rules are parsed: mkechar splits off a
// character used on its own, mkeccl splits every class by the members of a
// character class.  cre8ecs then numbers the classes by their lowest
// element, and ccl2ecl rewrites the character classes over those numbers.
// The same list routines group the symbols of a DFA state (dfa.cpp) and
// build the meta-equivalence classes (tblcmp.cpp).
//
// The lists are fwd/bck arrays over 1..n with 0 as "none"; every list is
// ascending, which turns refinement by an ascending member list into a
// single merge pass.
#include <cstdlib>
#include <cstring>

#include "ecs.h"
#include "spec.h"

// Takes tch out of its class into a class of its own.
void mkechar(int tch, int fwd[], int bck[])
{
    if (fwd[tch] != NO_TRANS)
        bck[fwd[tch]] = bck[tch];
    if (bck[tch] != NO_TRANS)
        fwd[bck[tch]] = fwd[tch];
    fwd[tch] = NO_TRANS;
    bck[tch] = NO_TRANS;
}

// Refines the partition so that the lenccl listed elements and all other
// elements never share a class.  For each class that a listed element m
// heads in the walk, the listed members of m's class move with m into a new
// class; the rest stay behind in the old one.  cclflags marks list positions
// already placed.
void mkeccl(const ccl_member cclmembers[], int lenccl, int fwd[], int bck[], int llsiz, int NUL_mapping)
{
    // A list holds each element once (ccladd keeps classes free of
    // repeats), so at most CSIZE_MAX of them.
    unsigned char cclflags[CSIZE_MAX];
    if (lenccl > 0)
        std::memset(cclflags, 0, static_cast<std::size_t>(lenccl));

    // The element listed at position j, NUL read as NUL_mapping.
    auto elem = [&](int j) {
        const int c = cclmembers[j];
        return (NUL_mapping && c == 0) ? NUL_mapping : c;
    };

    int cclp = 0;
    while (cclp < lenccl) {
        const int cclm = elem(cclp);
        int oldec = bck[cclm];   // tail of the elements that stay behind
        int newec = cclm;        // tail of the new class
        int j = cclp + 1;

        for (int i = fwd[cclm]; i != 0 && i <= llsiz; i = fwd[i]) {
            // Merge step: advance j through the list up to i.
            bool found = false;
            for (; j < lenccl; ++j) {
                const int ccl_char = elem(j);
                if (ccl_char > i)
                    break;
                if (ccl_char == i && !cclflags[j]) {
                    // i is listed: it joins the new class.
                    bck[i] = newec;
                    fwd[newec] = i;
                    newec = i;
                    cclflags[j] = 1;
                    found = true;
                    break;
                }
            }
            if (found)
                continue;

            // i is not listed: it stays in the old class.
            bck[i] = oldec;
            if (oldec != NO_TRANS)
                fwd[oldec] = i;
            oldec = i;
        }

        if (bck[cclm] != NO_TRANS || oldec != bck[cclm]) {
            bck[cclm] = NO_TRANS;
            fwd[oldec] = NO_TRANS;
        }
        fwd[newec] = NO_TRANS;

        // Skip positions placed in this or an earlier new class, clearing
        // their flags on the way.
        for (++cclp; cclp < lenccl && cclflags[cclp]; ++cclp)
            cclflags[cclp] = 0;
    }
}

// Numbers the classes of 1..num in ascending order of their lowest element:
// the head gets the number, the other members its negative.
int cre8ecs(int fwd[], int bck[], int num)
{
    int numcl = 0;
    for (int i = 1; i <= num; ++i) {
        if (bck[i] == NO_TRANS) {
            bck[i] = ++numcl;
            for (int j = fwd[i]; j != NO_TRANS; j = fwd[j])
                bck[j] = -numcl;
        }
    }
    return numcl;
}

// Rewrites every character class from characters to class numbers.  Each
// class is a union of whole equivalence classes, so keeping only the
// representatives lists each touched class once, in ascending order.
void ccl2ecl(CclStore& ccls, const EcsStore& ecs)
{
    for (int i = 1; i <= ccls.lastccl; ++i) {
        int newlen = 0;
        const int cclp = ccls.cclmap[i];
        for (int ccls_ind = 0; ccls_ind < ccls.ccllen[i]; ++ccls_ind) {
            const int ich = ccls.ccltbl[cclp + ccls_ind];
            const int cclmec = ecs.ecgroup[ich];
            if (cclmec > 0)
                ccls.ccltbl[cclp + newlen++] = cclmec;
        }
        ccls.ccllen[i] = newlen;
    }
}
