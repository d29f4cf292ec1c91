// ccl.cpp: the character-class store and small character utilities.
//
// A character class is a set of input characters that one NFA state may
// move on (an NFA transchar of -n refers to class n).  The rule parser makes
// a class with cclinit, adds members with ccladd, possibly negates it and
// sorts it with cclcmp; after the parse, ccl2ecl (ecs.cpp) rewrites the
// members to equivalence-class numbers in place.  All members of all classes
// live back to back in one table, so a class costs no allocation of its own;
// the price is that only the newest class can grow.
//
// Also here: case helpers for case-insensitive patterns, the printable form
// of a character, and the "[ a-c  x ]" range listing used by the dumps.
#include <cctype>

#include "ccl.h"
#include "diagnostics.h"
#include "spec.h"

namespace {

constexpr int MAX_CCLS_INCREMENT = 100;          // growth step of the per-class arrays
constexpr int MAX_CCL_TBL_SIZE_INCREMENT = 250;  // growth step of ccltbl

// Grows the four per-class arrays by one step.
void grow_ccls(CclStore& ccls)
{
    ccls.current_maxccls += MAX_CCLS_INCREMENT;
    ++ccls.growths;
    reallocate_array(ccls.cclmap, ccls.current_maxccls);
    reallocate_array(ccls.ccllen, ccls.current_maxccls);
    reallocate_array(ccls.cclng, ccls.current_maxccls);
    reallocate_array(ccls.ccl_has_nl, ccls.current_maxccls);
}

// Grows the member table by one step.
void grow_ccltbl(CclStore& ccls)
{
    ccls.current_max_ccl_tbl_size += MAX_CCL_TBL_SIZE_INCREMENT;
    ++ccls.growths;
    reallocate_array(ccls.ccltbl, ccls.current_max_ccl_tbl_size);
}

// Prints a set given by a membership test as ranges: "[", then " x" or
// " x-y" followed by a blank for each maximal run of members, then "]".
template <typename InSet>
void print_ranges(FILE* file, int csize, InSet in_set)
{
    std::fputc('[', file);
    for (int i = 0; i < csize; ++i) {
        if (!in_set(i))
            continue;
        int start = i;
        std::fprintf(file, " %s", ReadableForm(i).c_str());
        while (++i < csize && in_set(i))
            ;
        if (i - 1 > start)
            std::fprintf(file, "-%s", ReadableForm(i - 1).c_str());
        std::fputc(' ', file);
    }
    std::fputc(']', file);
}

}   // namespace

void CclStore::allocate_initial()
{
    current_maxccls = 100;
    for (std::vector<int>* a : {&cclmap, &ccllen, &cclng, &ccl_has_nl})
        allocate_array(*a, current_maxccls);
    current_max_ccl_tbl_size = 500;
    allocate_array(ccltbl, current_max_ccl_tbl_size);
}

// Characters beyond the character set end the run.
void check_char(int c, int csize)
{
    if (c >= 256)
        lerrsf(_("bad character '%s' detected in check_char()"), ReadableForm(c).c_str());
    if (c >= csize)
        lerrsf(_("scanner requires -8 flag to use the character %s"), ReadableForm(c).c_str());
}

// A new empty class directly after the newest one.
int cclinit(CclStore& ccls)
{
    if (++ccls.lastccl >= ccls.current_maxccls)
        grow_ccls(ccls);

    const int c = ccls.lastccl;
    ccls.cclmap[c] = c == 1 ? 0 : ccls.cclmap[c - 1] + ccls.ccllen[c - 1];
    ccls.ccllen[c] = 0;
    ccls.cclng[c] = 0;
    ccls.ccl_has_nl[c] = 0;
    return c;
}

// Appends ch to class cclp (the newest class) unless it is already there.
void ccladd(CclStore& ccls, int csize, int cclp, int ch)
{
    check_char(ch, csize);

    const int len = ccls.ccllen[cclp];
    const int ind = ccls.cclmap[cclp];
    for (int i = 0; i < len; ++i)
        if (ccls.ccltbl[ind + i] == ch)
            return;

    if (ch == nlch)
        ccls.ccl_has_nl[cclp] = 1;

    const int newpos = ind + len;
    if (newpos >= ccls.current_max_ccl_tbl_size)
        grow_ccltbl(ccls);

    ccls.ccllen[cclp] = len + 1;
    ccls.ccltbl[newpos] = ch;
}

// Negation leaves the members alone: the class now matches non-members.
void cclnegate(CclStore& ccls, int cclp)
{
    ccls.cclng[cclp] = 1;
    ccls.ccl_has_nl[cclp] = !ccls.ccl_has_nl[cclp];
}

// Whether class cclp matches character ch, negation honoured.
int ccl_contains(const CclStore& ccls, int cclp, int ch)
{
    const int len = ccls.ccllen[cclp];
    const int ind = ccls.cclmap[cclp];
    for (int i = 0; i < len; ++i)
        if (ccls.ccltbl[ind + i] == ch)
            return !ccls.cclng[cclp];
    return ccls.cclng[cclp];
}

// A new explicit class of every code that a matches and b does not, in
// ascending code order.
int ccl_set_diff(CclStore& ccls, int csize, int a, int b)
{
    const int d = cclinit(ccls);
    for (int ch = 0; ch < csize; ++ch)
        if (ccl_contains(ccls, a, ch) && !ccl_contains(ccls, b, ch))
            ccladd(ccls, csize, d, ch);
    return d;
}

// A new class of the stored members of a, then those of b.  Negation of the
// operands is not consulted.
int ccl_set_union(CclStore& ccls, int csize, int a, int b)
{
    const int d = cclinit(ccls);
    for (int i = 0; i < ccls.ccllen[a]; ++i)
        ccladd(ccls, csize, d, ccls.ccltbl[ccls.cclmap[a] + i]);
    for (int i = 0; i < ccls.ccllen[b]; ++i)
        ccladd(ccls, csize, d, ccls.ccltbl[ccls.cclmap[b] + i]);
    return d;
}

int has_case(int c) { return std::islower(c) || std::isupper(c); }

int reverse_case(int c)
{
    if (std::islower(c))
        return std::toupper(c);
    if (std::isupper(c))
        return std::tolower(c);
    return c;
}

// True when the other-case form of every letter in c1..c2 also lies there.
int range_covers_case(int c1, int c2)
{
    for (int i = c1; i <= c2; ++i) {
        if (has_case(i)) {
            const int o = reverse_case(i);
            if (o < c1 || o > c2)
                return 0;
        }
    }
    return 1;
}

// Orders members ascending with NUL (0) after everything else, matching the
// convention that NUL is the highest code (csize) inside the automaton.
int cclcmp(const void* a, const void* b)
{
    const ccl_member x = *static_cast<const ccl_member*>(a);
    const ccl_member y = *static_cast<const ccl_member*>(b);
    if (x == 0)
        return 1;
    if (y == 0)
        return -1;
    return x - y;
}

ReadableForm::ReadableForm(int c)
{
    const char* escape = nullptr;
    switch (c) {
    case '\a': escape = "\\a"; break;
    case '\b': escape = "\\b"; break;
    case '\t': escape = "\\t"; break;
    case '\n': escape = "\\n"; break;
    case '\v': escape = "\\v"; break;
    case '\f': escape = "\\f"; break;
    case '\r': escape = "\\r"; break;
    case ' ': escape = "' '"; break;
    default: break;
    }
    if (escape)
        std::snprintf(text_, sizeof text_, "%s", escape);
    else if ((0 <= c && c < ' ') || c >= 127)
        std::snprintf(text_, sizeof text_, "\\%.3o", static_cast<unsigned int>(c));
    else
        std::snprintf(text_, sizeof text_, "%c", c);
}

void list_character_set(FILE* file, int csize, const int cset[])
{
    print_ranges(file, csize, [cset](int i) { return cset[i] != 0; });
}

void dump_cclp(FILE* file, const CclStore& ccls, int csize, int cclp)
{
    print_ranges(file, csize, [&ccls, cclp](int i) { return ccl_contains(ccls, cclp, i) != 0; });
}
