// emit.h: output primitives and the skeleton reader (misc.cpp).
#ifndef SORN_EMIT_H
#define SORN_EMIT_H

#include "common.h"
#include "spec.h"

// Output primitives (misc.cpp): everything goes to standard output.
extern int datapos;              // values (or columns) on the current array-body line
extern int dataline;             // body lines since the last blank separator line
extern int indent_level;         // depth of emitted code lines, one tab per level

void out(const char* str);
void outc(int c);
void outn(const char* str);
void out_dec(const char* fmt, int n);
void out_hex(const char* fmt, unsigned int x);
void out_str(const char* fmt, const char* str);
void out_str_dec(const char* fmt, const char* str, int n);
void out_m4_define(const char* def, const char* val);   // val may be null
// Generated text is written with the primitives above, which never let two
// square brackets meet ("a[b[i]]" is written "a[b[i] ]"): m4 would take
// them as a quote.  m4 constructs themselves are written with out_m4.
void out_m4(const char* str);    // str and a newline, as it is
// User text, byte for byte: as an inert placeholder that the #line repair
// stage replaces by the text, or, when no repair stage runs, with m4's quote
// strings escaped.
void out_user(const char* text, std::size_t len, FILE* stream = stdout);
inline void out_user(const std::string& text) { out_user(text.data(), text.size()); }
std::string user_text_for_m4(const std::string& text);   // the text out_user writes
std::string m4_escaped(const std::string& text);          // "[[" and "]]" escaped for m4
void mkdata(int value);          // one value of a numeric array body, ten to a line
void mk2data(int value);         // same as mkdata
void dataflush();                // end the current body line
void dataend();                  // close the body with "    } ;"
void transition_struct_out(int element_v, int element_n);
void do_indent();
void indent_up();                // ++indent_level
void indent_down();              // --indent_level
void indent_puts(const char* str);
void indent_put2s(const char* fmt, const char* arg);
// Writes "#line N \"file\"" to output_file, or into the action buffer when
// output_file is null.  do_infile: name the input file at linenum; else the
// output-file placeholder at line 0.
void line_directive_out(FILE* output_file, int do_infile);
// A file name as the text between the quotes of a #line directive.
std::string directive_file_name(const char* name);
void top_line_directive();       // the #line of a %top block, into top_buf

// Skeleton reader (misc.cpp): copies the next section, up to a stop-point.
extern int skel_ind;             // next line of the built-in skeleton
void skelout();
void sko_push(int dc);
void sko_peek(int* dc);
void sko_pop(int* dc);
void chomp(char* str);           // strip trailing CR and LF in place

#endif
