// ccl.h: character classes (ccl.cpp) and the automaton-building constants.
#ifndef SORN_CCL_H
#define SORN_CCL_H

#include <map>

#include "common.h"

// ===========================================================================
// SECTION automaton building blocks: character classes, NFA, rule table,
// equivalence classes, symbol tables (ccl.cpp, nfa.cpp, ecs.cpp, sym.cpp)
// ===========================================================================

constexpr int CSIZE_MAX = 256;               // largest character set; the list arrays have one more
constexpr int NO_SUBSCRIPT = -32767;         // nextecm entry when equivalence classes are off
constexpr int REPEAT_UNBOUNDED = -1;         // upper bound of mkrep for {n,}
constexpr int RULE_NORMAL = 0;               // rule_type values
constexpr int RULE_VARIABLE = 1;             // rule with variable trailing context
constexpr int MAXIMUM_MNS = 31999;           // NFA state limit, and with long_align:
constexpr int MAXIMUM_MNS_LONG = 1999999999;
// Where an NFA that outgrew MAXIMUM_MNS without -Ca stops growing: far
// beyond real specifications, short of what exhausts memory or time.
constexpr int MAXIMUM_MNS_AUTO = 999999;
constexpr int MAX_RULE = YY_TRAILING_MASK - 1;  // 8191 rules at most
constexpr int NAME_TABLE_HASH_SIZE = 101;    // buckets of the name-definition table
constexpr int START_COND_HASH_SIZE = 101;    // buckets of the start-condition table
constexpr int nlch = '\n';                   // the newline character of patterns (ccl_has_nl, rule_has_nl)

// One member of a character class.  Members are character codes while the
// rules are parsed and equivalence-class numbers after ccl2ecl; with an 8-bit
// character set whose 256 codes all end up in classes of their own, class
// number 256 must fit, so members are ints rather than bytes.
using ccl_member = int;

// --- character classes (ccl.cpp) -------------------------------------------
// All members of all classes are packed back to back in ccltbl; class n
// owns ccltbl[cclmap[n] .. cclmap[n] + ccllen[n] - 1].  Members may be added
// only to the newest class.
struct CclStore {
    std::vector<int> cclmap;          // [1..lastccl] offset of the class in ccltbl; [0] unused
    std::vector<int> ccllen;          // [1..lastccl] number of members
    std::vector<int> cclng;           // [1..lastccl] 1 = negated (matches every non-member)
    std::vector<int> ccl_has_nl;      // [1..lastccl] 1 = matches nlch, negation included
    std::vector<ccl_member> ccltbl;   // [0..] members, in class order
    int lastccl = 0;                  // newest class, 0 = none
    int current_maxccls = 0;          // size of the four per-class arrays (100, +100)
    int current_max_ccl_tbl_size = 0; // size of ccltbl (500, +250)
    int cclreuse = 0;                 // classes reused (never; reported by -v)
    int growths = 0;                  // times the per-class arrays or ccltbl grew (counted by -v)
    // UTF-8 mode: the byte classes made for byte automata, by their ranges
    // (utf8_machine shares them; many machines need the same few).
    std::map<std::vector<std::pair<int, int>>, int> byte_classes;

    void allocate_initial();          // the start-up capacities, 100 classes of 500 members
};

int cclinit(CclStore& ccls);                             // new empty class, its number
void check_char(int c, int csize);                       // lerrsf unless c < csize
void ccladd(CclStore& ccls, int csize, int cclp, int ch);   // add ch (checked) unless present
void cclnegate(CclStore& ccls, int cclp);                // mark negated, flip ccl_has_nl
int ccl_contains(const CclStore& ccls, int cclp, int ch);   // ch matched by the class (codes only)
int ccl_set_diff(CclStore& ccls, int csize, int a, int b);  // new class: a minus b, explicit members
int ccl_set_union(CclStore& ccls, int csize, int a, int b);   // new class: stored members of a then b
int has_case(int c);                                     // upper- or lower-case letter
int reverse_case(int c);                                 // the other case form, else c
int range_covers_case(int c1, int c2);                   // every letter's other case lies in c1..c2
int cclcmp(const void* a, const void* b);                // qsort comparator over ccl_member, NUL last
// The printable form of a character, held by value: control characters as
// C escapes or three octal digits, the blank quoted, everything else as
// itself.  ReadableForm(c).c_str() lives to the end of the expression.
class ReadableForm {
public:
    explicit ReadableForm(int c);
    const char* c_str() const { return text_; }

private:
    char text_[16];
};
void list_character_set(FILE* file, int csize, const int cset[]);   // "[ a-c  x ]" of cset[0..csize-1]
void dump_cclp(FILE* file, const CclStore& ccls, int csize, int cclp);  // one class in the same form

#endif
