// codepoint_set.cpp: normal range lists and UTF-8 encoding; see the header.
#include "codepoint_set.h"

#include <algorithm>

namespace {

// Adds lo..hi to a normal range list, merging what it overlaps or touches.
void insert_range(std::vector<CodePointRange>& rs, code_point lo, code_point hi)
{
    // First range that ends at or after lo - 1 (could touch or overlap).
    auto first = std::lower_bound(rs.begin(), rs.end(), lo,
                                  [](const CodePointRange& r, code_point v) { return r.hi + 1 < v; });
    // Ranges that only touch are absorbed too: adding 5..7 to {1..4, 8..9} leaves the single range
    // 1..9. As hi grows with each absorbed range, the test always uses the merged end.
    auto last = first;
    while (last != rs.end() && last->lo <= hi + 1) {
        lo = std::min(lo, last->lo);
        hi = std::max(hi, last->hi);
        ++last;
    }
    // With nothing to merge, first equals last, the erase removes nothing and the new range goes
    // in at its sorted place.
    first = rs.erase(first, last);
    rs.insert(first, CodePointRange{lo, hi});
}

}   // namespace

void CodePointSet::add(code_point lo, code_point hi)
{
    // Clipping first also keeps hi + 1 in insert_range from wrapping to 0.
    if (hi > MAX_CODE_POINT)
        hi = MAX_CODE_POINT;
    if (lo > hi)
        return;
    // The surrogates are cut out of the range.
    if (lo <= SURROGATE_LAST && hi >= SURROGATE_FIRST) {
        if (lo < SURROGATE_FIRST)
            insert_range(ranges_, lo, SURROGATE_FIRST - 1);
        if (hi > SURROGATE_LAST)
            insert_range(ranges_, SURROGATE_LAST + 1, hi);
        return;
    }
    insert_range(ranges_, lo, hi);
}

void CodePointSet::add(const CodePointSet& other)
{
    // These ranges are already clipped and free of surrogates, so they can bypass the checks in
    // the other add.
    for (const CodePointRange& r : other.ranges_)
        insert_range(ranges_, r.lo, r.hi);
}

void CodePointSet::complement()
{
    std::vector<CodePointRange> out;
    code_point next = 0;   // first value not yet accounted for
    for (const CodePointRange& r : ranges_) {
        if (r.lo > next)
            out.push_back({next, r.lo - 1});
        next = r.hi + 1;
    }
    // When the last range ends at MAX_CODE_POINT, next is one past it and no tail is added.
    if (next <= MAX_CODE_POINT)
        out.push_back({next, MAX_CODE_POINT});
    ranges_.clear();
    // The gaps still span the surrogates, which no set holds, so add must cut them out: an empty
    // set becomes 0..D7FF and E000..10FFFF.
    for (const CodePointRange& r : out)
        add(r.lo, r.hi);
}

void CodePointSet::subtract(const CodePointSet& other)
{
    CodePointSet keep = other;
    keep.complement();
    // this & ~other, by walking both lists.
    std::vector<CodePointRange> out;
    std::size_t j = 0;
    const auto& ks = keep.ranges_;
    for (const CodePointRange& r : ranges_) {
        // Both lists ascend, so j never moves back; k scans ahead separately because one kept
        // range can overlap several of ours. Taking m from a..z gives a..l and n..z.
        while (j < ks.size() && ks[j].hi < r.lo)
            ++j;
        for (std::size_t k = j; k < ks.size() && ks[k].lo <= r.hi; ++k)
            out.push_back({std::max(r.lo, ks[k].lo), std::min(r.hi, ks[k].hi)});
    }
    ranges_ = std::move(out);
}

bool CodePointSet::contains(code_point c) const
{
    // The first range ending at or after c is the only one that can hold it.
    auto it = std::lower_bound(ranges_.begin(), ranges_.end(), c,
                               [](const CodePointRange& r, code_point v) { return r.hi < v; });
    return it != ranges_.end() && it->lo <= c;
}

std::size_t CodePointSet::size() const
{
    std::size_t n = 0;
    for (const CodePointRange& r : ranges_)
        n += r.hi - r.lo + 1;
    return n;
}

int utf8_length(code_point c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int utf8_encode(code_point c, unsigned char* out)
{
    const int n = utf8_length(c);
    if (n == 1) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte back, six bits at a time: U+20AC gives AC, then 82, and the
    // remaining 2 makes the lead byte E2.
    for (int i = n - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<unsigned char>(lead[n] | c);
    return n;
}

std::string utf8_string(code_point c)
{
    unsigned char b[4];
    const int n = utf8_encode(c, b);
    // The explicit length makes U+0000 a one-byte string, not an empty one.
    return std::string(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
}

int utf8_decode(const unsigned char* text, std::size_t len, code_point& c)
{
    if (len == 0)
        return 0;
    const unsigned char b0 = text[0];
    int n;
    code_point v;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        v = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        v = b0 & 0x07;
    } else {
        return 0;   // a continuation byte, C0, C1 or F5..FF
    }
    if (len < static_cast<std::size_t>(n))
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (text[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond the code space.
    if (utf8_length(v) != n || !is_scalar_value(v))
        return 0;
    // Stored only on success; a failed decode leaves the caller's c untouched.
    c = v;
    return n;
}
