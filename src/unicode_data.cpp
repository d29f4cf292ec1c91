// unicode_data.cpp: property sets and simple case folding through ICU.
#include "unicode_data.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace {

// Property names are letters, digits, blanks, '_', '-', '.' and one '=';
// anything else never reaches ICU.
bool plausible_property_name(const std::string& name)
{
    if (name.empty() || name.size() > 100)
        return false;
    int equals = 0;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '=')
            ++equals;
        else if (!(c < 128 && (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ')))
            return false;
    }
    return equals <= 1 && name.front() != '=' && name.back() != '=';
}

// The code points of equal simple case folding, one orbit per folded
// value (only orbits of more than one member): built once, on first use,
// by folding every code point.
const std::vector<std::vector<code_point>>& case_orbits()
{
    static const std::vector<std::vector<code_point>> orbits = [] {
        std::map<code_point, std::vector<code_point>> by_fold;
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (f != c) {
                auto& orbit = by_fold[static_cast<code_point>(f)];
                if (orbit.empty())
                    orbit.push_back(static_cast<code_point>(f));
                orbit.push_back(static_cast<code_point>(c));
            }
        }
        std::vector<std::vector<code_point>> out;
        for (auto& entry : by_fold)
            out.push_back(std::move(entry.second));
        return out;
    }();
    return orbits;
}

}   // namespace

bool unicode_property(const std::string& name, CodePointSet& set)
{
    if (!plausible_property_name(name))
        return false;
    const std::size_t eq = name.find('=');
    const std::string prop = eq == std::string::npos ? name : name.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : name.substr(eq + 1);

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet uset;
    uset.applyPropertyAlias(icu::UnicodeString::fromUTF8(prop), icu::UnicodeString::fromUTF8(value), status);
    if (U_FAILURE(status))
        return false;
    set = CodePointSet();
    for (int32_t i = 0; i < uset.getRangeCount(); ++i)
        set.add(static_cast<code_point>(uset.getRangeStart(i)), static_cast<code_point>(uset.getRangeEnd(i)));
    return true;
}

void simple_case_closure(CodePointSet& set)
{
    CodePointSet added;
    for (const auto& orbit : case_orbits())
        if (std::any_of(orbit.begin(), orbit.end(), [&](code_point c) { return set.contains(c); }))
            for (code_point c : orbit)
                added.add(c);
    set.add(added);
}
