// buf.h: the head's definition lines and the action buffer's appenders (buf.cpp, misc.cpp).
#ifndef SORN_BUF_H
#define SORN_BUF_H

#include <string>
#include <vector>

#include "common.h"

// Lines for the head of the scanner (buf.cpp), appended to the list or
// text they are kept in until write_output_head prints them.
void add_c_define(std::string& text, const char* name, const char* value);   // "#define  name value\n"
void add_m4_define(std::vector<std::string>& defs, const char* name, const char* value);   // null value: ""
void add_m4_undefine(std::vector<std::string>& defs, const char* name);

struct Specification;
void add_action(Specification& spec, const char* new_text);
void action_define(Specification& spec, const char* defname, int value);   // "#define name value\n"
void mark_defs1(Specification& spec);    // end the definitions region
void mark_prolog(Specification& spec);   // end the prolog region

#endif
