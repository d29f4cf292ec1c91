// codepoint_set.h: sets of Unicode scalar values, and UTF-8 encoding.
//
// CodePointSet is what a character class is in UTF-8 mode: a sorted list
// of disjoint, non-adjacent ranges of code points.  The surrogates
// U+D800..U+DFFF have no UTF-8 form, so a set never holds them: every
// operation that could add one leaves it out, and the complement is taken
// over the scalar values only.  Every operation keeps the ranges normal,
// so two sets with the same members compare equal.
//
// The UTF-8 helpers encode a scalar value and decode one well-formed
// sequence (shortest form, no surrogates, at most U+10FFFF); they are
// shared by the pattern scanner and the compiler of byte automata.
#ifndef SORN_CODEPOINT_SET_H
#define SORN_CODEPOINT_SET_H

#include <cstddef>
#include <string>
#include <vector>

using code_point = char32_t;

constexpr code_point MAX_CODE_POINT = 0x10FFFF;
constexpr code_point SURROGATE_FIRST = 0xD800;
constexpr code_point SURROGATE_LAST = 0xDFFF;

// A scalar value: a code point that is not a surrogate.
constexpr bool is_scalar_value(code_point c)
{
    return c <= MAX_CODE_POINT && (c < SURROGATE_FIRST || c > SURROGATE_LAST);
}

struct CodePointRange {
    code_point lo;   // first member
    code_point hi;   // last member, lo <= hi
    bool operator==(const CodePointRange& o) const { return lo == o.lo && hi == o.hi; }
};

class CodePointSet {
public:
    CodePointSet() = default;

    // Adds lo..hi (clipped to the scalar values); nothing when lo > hi.
    void add(code_point lo, code_point hi);
    void add(code_point c) { add(c, c); }
    void add(const CodePointSet& other);

    // Removes every member of other.
    void subtract(const CodePointSet& other);

    // Every scalar value that is not a member.
    void complement();

    bool contains(code_point c) const;
    bool empty() const { return ranges_.empty(); }
    std::size_t size() const;   // number of members
    const std::vector<CodePointRange>& ranges() const { return ranges_; }

    bool operator==(const CodePointSet& o) const { return ranges_ == o.ranges_; }

private:
    std::vector<CodePointRange> ranges_;   // ascending, disjoint, never adjacent
};

// Length of the UTF-8 form of scalar value c: 1 to 4.
int utf8_length(code_point c);

// The UTF-8 form of scalar value c, written to out (room for 4 bytes);
// returns its length.
int utf8_encode(code_point c, unsigned char* out);
std::string utf8_string(code_point c);

// Decodes the well-formed sequence at the start of text[0..len): stores
// the value in c and returns the number of bytes, or 0 when the bytes
// there are not a well-formed sequence (a stray continuation byte, an
// overlong form, a surrogate, a value above U+10FFFF, a truncated one).
int utf8_decode(const unsigned char* text, std::size_t len, code_point& c);

#endif
