// utf8_pattern.cpp: classes and machines of UTF-8 mode; see the header.
#include "utf8_pattern.h"

#include <vector>

#include "diagnostics.h"
#include "nfa.h"
#include "unicode_data.h"
#include "utf8_automaton.h"

namespace {

bool is_raw(int value) { return value >= UTF8_RAW_BYTE; }

// One DAG serves both the machine and the length, which becomes -1 when the accepted strings
// differ in length or there are none.
Utf8Unit unit_of(NfaBuilder& build, const CodePointSet& set, const std::bitset<256>& raw = {})
{
    const Utf8Dag dag = utf8_dag(set, raw);
    Utf8Unit u;
    u.mach = utf8_machine(build, dag);
    if (!utf8_fixed_length(dag, u.length))
        u.length = -1;
    u.has_nl = set.contains('\n');
    return u;
}

}   // namespace

int uclass_new(UnicodeClasses& classes)
{
    classes.list.emplace_back();
    return static_cast<int>(classes.list.size()) - 1;
}

UnicodeClass& uclass(UnicodeClasses& classes, int n)
{
    // Number 0 is refused too, which leaves it free as the failure result of uclass_property.
    if (n <= 0 || n >= static_cast<int>(classes.list.size()))
        internal_error_at("bad UTF-8 class number");
    return classes.list[static_cast<std::size_t>(n)];
}

void uclass_fold(UnicodeClasses& classes, int n, bool case_ins)
{
    UnicodeClass& c = uclass(classes, n);
    if (case_ins && !c.folded)
        simple_case_closure(c.members);
    // Set even without case_ins: the first call settles the class, and a later one with case_ins
    // on leaves its members alone.
    c.folded = true;
}

// A raw end may follow an ASCII start: 'a' to raw 90 is not mixed, but U+00E9 to raw FF is, and so
// is a raw start with a code point end.
bool uclass_range_mixes(int lo, int hi) { return is_raw(lo) != is_raw(hi) && !(lo < 0x80 && is_raw(hi)); }

void uclass_add(UnicodeClasses& classes, int n, int lo, int hi)
{
    UnicodeClass& c = uclass(classes, n);
    // Testing hi alone relies on uclass_range_mixes being false for the pair.
    if (!is_raw(hi)) {
        c.members.add(static_cast<code_point>(lo), static_cast<code_point>(hi));
        return;
    }
    // A range of bytes: an ASCII start is the code points up to 127.
    if (!is_raw(lo)) {
        c.members.add(static_cast<code_point>(lo), 0x7F);
        // For 'a' to raw 90, members has received 61..7F and the loop below sets bytes 80..90.
        lo = UTF8_RAW_BYTE + 0x80;
    }
    for (int b = lo - UTF8_RAW_BYTE; b <= hi - UTF8_RAW_BYTE; ++b)
        c.raw.set(static_cast<std::size_t>(b));
}

void uclass_add_class(UnicodeClasses& classes, int n, int other)
{
    // A copy, so that when other equals n no set is read while it is being changed.
    const UnicodeClass o = uclass(classes, other);
    UnicodeClass& c = uclass(classes, n);
    c.members.add(o.members);
    c.raw |= o.raw;
}

void uclass_add_ascii(UnicodeClasses& classes, int n, bool (*test)(int))
{
    UnicodeClass& c = uclass(classes, n);
    for (int ch = 0; ch < 0x80; ++ch)
        if (test(ch))
            c.members.add(static_cast<code_point>(ch));
}

void uclass_add_non_ascii(UnicodeClasses& classes, int n)
{
    uclass(classes, n).members.add(0x80, MAX_CODE_POINT);
}

// A negated class matches one code point that is not a member; raw bytes
// are no code points, so they take no part.
void uclass_negate(UnicodeClasses& classes, int n, bool case_ins)
{
    // Folding must precede the complement: ignoring case, a negated k excludes k, K and U+212A.
    // Complementing first would keep K, and the closure would bring k back.
    uclass_fold(classes, n, case_ins);
    UnicodeClass& c = uclass(classes, n);
    c.members.complement();
    c.raw.reset();
}

int uclass_diff(UnicodeClasses& classes, int a, int b, bool case_ins)
{
    // With both operands closed first, [a-z] minus [A] ignoring case loses a as well.
    uclass_fold(classes, a, case_ins);
    uclass_fold(classes, b, case_ins);
    const int n = uclass_new(classes);
    UnicodeClass& c = uclass(classes, n);
    c = uclass(classes, a);
    c.members.subtract(uclass(classes, b).members);
    c.raw &= ~uclass(classes, b).raw;
    return n;
}

int uclass_union(UnicodeClasses& classes, int a, int b, bool case_ins)
{
    uclass_fold(classes, a, case_ins);
    uclass_fold(classes, b, case_ins);
    const int n = uclass_new(classes);
    uclass_add_class(classes, n, a);
    uclass_add_class(classes, n, b);
    // uclass_add_class does not carry the flag over; without it a later fold with case_ins on
    // could widen operands folded with it off.
    uclass(classes, n).folded = true;
    return n;
}

int uclass_property(UnicodeClasses& classes, const std::string& name, bool negated)
{
    CodePointSet set;
    if (!unicode_property(name, set))
        return 0;
    // Complemented before any folding, unlike uclass_negate: a later case-insensitive fold of
    // negated Lu starts from a set holding a, and so adds A.
    if (negated)
        set.complement();
    const int n = uclass_new(classes);
    uclass(classes, n).members = set;
    return n;
}

Utf8Unit utf8_char_unit(NfaBuilder& build, int value, bool case_ins)
{
    if (is_raw(value)) {
        std::bitset<256> raw;
        raw.set(static_cast<std::size_t>(value - UTF8_RAW_BYTE));
        return unit_of(build, CodePointSet(), raw);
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
            u.mach = build.link_machines(u.mach, build.mkstate(bytes[i]));
        u.length = n;
        u.has_nl = value == '\n';
        return u;
    }
    // Ignoring case, k arrives here with K and U+212A, one and three bytes long, so the length is
    // -1.
    return unit_of(build, set);
}

Utf8Unit utf8_class_unit(NfaBuilder& build, UnicodeClasses& classes, int n, bool case_ins)
{
    uclass_fold(classes, n, case_ins);
    const UnicodeClass& c = uclass(classes, n);
    return unit_of(build, c.members, c.raw);
}

Utf8Unit utf8_any_unit(NfaBuilder& build, bool dot_all)
{
    CodePointSet set;
    set.add(0, MAX_CODE_POINT);
    if (!dot_all) {
        CodePointSet nl;
        nl.add('\n');
        set.subtract(nl);
    }
    // Members take one to four bytes, so the length is -1; with no raw bytes passed, a lone byte
    // 80..FF does not match.
    return unit_of(build, set);
}
