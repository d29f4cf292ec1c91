// utf8_pattern.cpp: classes and machines of UTF-8 mode; see the header.
#include "utf8_pattern.h"

#include <vector>

#include "sorndef.h"
#include "unicode_data.h"
#include "utf8_automaton.h"

namespace {

std::vector<UnicodeClass> classes(1);   // [1..] the classes; [0] unused

bool is_raw(int value)
{
    return value >= UTF8_RAW_BYTE;
}

Utf8Unit unit_of(const CodePointSet& set, const std::bitset<256>& raw = {})
{
    const Utf8Dag dag = utf8_dag(set, raw);
    Utf8Unit u;
    u.mach = utf8_machine(dag);
    if (!utf8_fixed_length(dag, u.length))
        u.length = -1;
    u.has_nl = set.contains('\n');
    return u;
}

}   // namespace

int uclass_new()
{
    classes.emplace_back();
    return static_cast<int>(classes.size()) - 1;
}

UnicodeClass& uclass(int n)
{
    if (n <= 0 || n >= static_cast<int>(classes.size()))
        internal_error_at("bad UTF-8 class number");
    return classes[static_cast<std::size_t>(n)];
}

void uclass_reset()
{
    classes.assign(1, UnicodeClass());
}

void uclass_fold(int n, bool case_ins)
{
    UnicodeClass& c = uclass(n);
    if (case_ins && !c.folded)
        simple_case_closure(c.members);
    c.folded = true;
}

bool uclass_range_mixes(int lo, int hi)
{
    return is_raw(lo) != is_raw(hi) && !(lo < 0x80 && is_raw(hi));
}

void uclass_add(int n, int lo, int hi)
{
    UnicodeClass& c = uclass(n);
    if (!is_raw(hi)) {
        c.members.add(static_cast<code_point>(lo), static_cast<code_point>(hi));
        return;
    }
    // A range of bytes: an ASCII start is the code points up to 127.
    if (!is_raw(lo)) {
        c.members.add(static_cast<code_point>(lo), 0x7F);
        lo = UTF8_RAW_BYTE + 0x80;
    }
    for (int b = lo - UTF8_RAW_BYTE; b <= hi - UTF8_RAW_BYTE; ++b)
        c.raw.set(static_cast<std::size_t>(b));
}

void uclass_add_class(int n, int other)
{
    const UnicodeClass o = uclass(other);
    UnicodeClass& c = uclass(n);
    c.members.add(o.members);
    c.raw |= o.raw;
}

void uclass_add_ascii(int n, bool (*test)(int))
{
    UnicodeClass& c = uclass(n);
    for (int ch = 0; ch < 0x80; ++ch)
        if (test(ch))
            c.members.add(static_cast<code_point>(ch));
}

void uclass_add_non_ascii(int n)
{
    uclass(n).members.add(0x80, MAX_CODE_POINT);
}

// A negated class matches one code point that is not a member; raw bytes
// are no code points, so they take no part.
void uclass_negate(int n, bool case_ins)
{
    uclass_fold(n, case_ins);
    UnicodeClass& c = uclass(n);
    c.members.complement();
    c.raw.reset();
}

int uclass_diff(int a, int b, bool case_ins)
{
    uclass_fold(a, case_ins);
    uclass_fold(b, case_ins);
    const int n = uclass_new();
    UnicodeClass& c = uclass(n);
    c = uclass(a);
    c.members.subtract(uclass(b).members);
    c.raw &= ~uclass(b).raw;
    return n;
}

int uclass_union(int a, int b, bool case_ins)
{
    uclass_fold(a, case_ins);
    uclass_fold(b, case_ins);
    const int n = uclass_new();
    uclass_add_class(n, a);
    uclass_add_class(n, b);
    uclass(n).folded = true;
    return n;
}

int uclass_property(const std::string& name, bool negated)
{
    CodePointSet set;
    if (!unicode_property(name, set))
        return 0;
    if (negated)
        set.complement();
    const int n = uclass_new();
    uclass(n).members = set;
    return n;
}

Utf8Unit utf8_char_unit(int value, bool case_ins)
{
    if (is_raw(value)) {
        std::bitset<256> raw;
        raw.set(static_cast<std::size_t>(value - UTF8_RAW_BYTE));
        return unit_of(CodePointSet(), raw);
    }
    CodePointSet set;
    set.add(static_cast<code_point>(value));
    if (case_ins)
        simple_case_closure(set);
    // A character with no other case is a chain of single-byte states.
    if (set.size() == 1) {
        unsigned char bytes[4];
        const int n = utf8_encode(static_cast<code_point>(value), bytes);
        Utf8Unit u;
        for (int i = 0; i < n; ++i)
            u.mach = link_machines(u.mach, mkstate(bytes[i]));
        u.length = n;
        u.has_nl = value == '\n';
        return u;
    }
    return unit_of(set);
}

Utf8Unit utf8_class_unit(int n, bool case_ins)
{
    uclass_fold(n, case_ins);
    const UnicodeClass& c = uclass(n);
    return unit_of(c.members, c.raw);
}

Utf8Unit utf8_any_unit(bool dot_all)
{
    CodePointSet set;
    set.add(0, MAX_CODE_POINT);
    if (!dot_all) {
        CodePointSet nl;
        nl.add('\n');
        set.subtract(nl);
    }
    return unit_of(set);
}
