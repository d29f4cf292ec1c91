// utf8_pattern.h: the pattern side of UTF-8 mode.
//
// With --utf8 the input scanner hands the rule parser code points instead
// of bytes (TOK_CHAR values up to U+10FFFF), byte escapes above \x7F as
// raw bytes (the value with UTF8_RAW_BYTE set), and property classes
// (TOK_PROPERTY, whose value is a class of this module).  This module owns
// what the parser builds from them:
//   - the class store of UTF-8 mode: classes are code-point sets (plus
//     raw bytes), numbered from 1 like the byte classes of ccl.cpp but
//     kept apart from them, since a code-point set does not fit a byte
//     class; the bracket grammar uses these numbers in UTF-8 mode;
//   - the machines for a code point, a class and '.', compiled through
//     utf8_automaton into byte-level NFA fragments, with what the parser
//     needs to know about each (byte length when fixed, newline).
// Case-insensitive matching closes every set over Unicode simple case
// folding (unicode_data), once: at the end of its bracket expression, or
// for a property class standing alone, when it becomes a machine.  A
// closed set stays closed (negated, combined with {-} or {+}).
#ifndef SORN_UTF8_PATTERN_H
#define SORN_UTF8_PATTERN_H

#include <bitset>
#include <string>
#include <vector>

#include "codepoint_set.h"

class NfaBuilder;

// TOK_CHAR values at or above this stand for the raw byte value - it.
constexpr int UTF8_RAW_BYTE = 0x1000000;

// A class of UTF-8 mode.
struct UnicodeClass {
    CodePointSet members;          // code points it matches
    std::bitset<256> raw;          // bytes 80..FF it matches alone (byte escapes)
    bool folded = false;           // closed over case folding already
};

// A compiled unit of a pattern.
struct Utf8Unit {
    int mach = 0;        // the NFA machine
    int length = -1;     // bytes it matches when that is fixed, else -1
    bool has_nl = false; // it can match the newline
};

// The class store of one specification: classes numbered from 1 (the
// value of a class token or bracket expression); entry 0 is no class.
struct UnicodeClasses {
    std::vector<UnicodeClass> list = std::vector<UnicodeClass>(1);
};

int uclass_new(UnicodeClasses& classes);                    // a new empty class, its number
// With case_ins, closes class n over case folding (once).
void uclass_fold(UnicodeClasses& classes, int n, bool case_ins);
UnicodeClass& uclass(UnicodeClasses& classes, int n);       // class n

// Adds the range lo..hi of TOK_CHAR values to class n.  Raw bytes (always
// 80..FF) range only up to raw bytes, from raw bytes or ASCII code points:
// uclass_range_mixes tells the other ranges, which the caller reports.
bool uclass_range_mixes(int lo, int hi);
void uclass_add(UnicodeClasses& classes, int n, int lo, int hi);
void uclass_add_class(UnicodeClasses& classes, int n, int other);   // adds the members of class other
void uclass_add_ascii(UnicodeClasses& classes, int n, bool (*test)(int));  // codes below 128 that pass
void uclass_add_non_ascii(UnicodeClasses& classes, int n);                 // every code point above 127

// The class operators; case_ins closes the operands first.
void uclass_negate(UnicodeClasses& classes, int n, bool case_ins);
int uclass_diff(UnicodeClasses& classes, int a, int b, bool case_ins);
int uclass_union(UnicodeClasses& classes, int a, int b, bool case_ins);

// A new class holding property name (\p{name}, negated for \P{name});
// 0 when ICU does not know the name.
int uclass_property(UnicodeClasses& classes, const std::string& name, bool negated);

// The machines, built by `build`.
Utf8Unit utf8_char_unit(NfaBuilder& build, int value, bool case_ins);   // one TOK_CHAR value
Utf8Unit utf8_class_unit(NfaBuilder& build, UnicodeClasses& classes, int n, bool case_ins);   // a class
Utf8Unit utf8_any_unit(NfaBuilder& build, bool dot_all);   // '.', with or without the s flag

#endif
