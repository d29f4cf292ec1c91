// buf.cpp: the definition lines collected for the head of the scanner (the
// -D definitions, the m4 definitions of the skeleton macros) until their
// place in the output comes.
#include <string>
#include <vector>

#include "sorndef.h"

namespace {

std::string quoted_m4(const char* name) { return std::string("[[") + name + "]]"; }

}   // namespace

void add_c_define(std::string& text, const char* name, const char* value)
{
    text += "#define  ";
    text += name;
    text += ' ';
    text += value;
    text += '\n';
}

void add_m4_define(std::vector<std::string>& defs, const char* name, const char* value)
{
    defs.push_back("m4_define( " + quoted_m4(name) + ", " + quoted_m4(value ? value : "") + ")m4_dnl\n");
}

void add_m4_undefine(std::vector<std::string>& defs, const char* name)
{
    defs.push_back("m4_undefine( " + quoted_m4(name) + ")m4_dnl\n");
}
