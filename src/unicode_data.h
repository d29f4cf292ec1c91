// unicode_data.h: the Unicode character database, as the generator needs it.
//
// Property classes and case folding in UTF-8 mode come from ICU, the only
// place in the program that uses it (generated scanners know nothing of
// it: what these functions answer is compiled into the tables).
//   unicode_property: the members of \p{...}: a general category (L, Lu,
//     Letter), a script (Greek), a binary property (Alphabetic, White_Space),
//     or Name=Value (Script=Han, General_Category=Nd, Block=Basic_Latin);
//   simple_case_closure: a set completed with every code point that has the
//     same simple case folding as a member (k, K and KELVIN SIGN U+212A
//     together), which is what case-insensitive matching means in UTF-8 mode.
#ifndef SORN_UNICODE_DATA_H
#define SORN_UNICODE_DATA_H

#include <string>

#include "codepoint_set.h"

// Stores the members of property `name` (the text between the braces) in
// set and returns true; false when the name is not a property ICU knows.
bool unicode_property(const std::string& name, CodePointSet& set);

// Adds to set every code point whose simple case folding is that of a
// member.
void simple_case_closure(CodePointSet& set);

#endif
