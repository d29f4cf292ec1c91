// buf.h: growable text buffers and the action buffer's appenders (buf.cpp, misc.cpp).
#ifndef SORN_BUF_H
#define SORN_BUF_H

#include <memory>

#include "common.h"

// Buf (buf.cpp): a growable array of fixed-size elements, used either as a
// NUL-terminated character string (elt_size 1) or as a list of strings it
// owns (elt_size sizeof(char*)).  Growth rounds the storage up to a 512-byte
// boundary.  Buf objects are not copied: elts points into their storage.
struct Buf {
    void* elts = nullptr;        // element storage, null before the first append
    int nelts = 0;               // elements in use (a string's NUL is not counted)
    std::size_t elt_size = 0;    // bytes per element
    int nmax = 0;                // capacity in elements

    std::vector<unsigned char> storage;               // nmax * elt_size bytes behind elts
    std::vector<std::unique_ptr<char[]>> owned;       // strings a string list owns

    Buf() = default;
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;

    // A character buffer's text ("" before the first append).
    const char* text() const { return elts ? static_cast<const char*>(elts) : ""; }
    // Element i of a string list.
    const char* string_at(int i) const { return static_cast<char* const*>(elts)[i]; }
};

extern Buf userdef_buf;          // chars: #define lines from -D, --main/--nomain, YY_INT_ALIGNED
extern Buf m4defs_buf;           // strings: m4 (un)definitions for the skeleton, in order

Buf* buf_init(Buf* buf, std::size_t elem_size);
Buf* buf_append(Buf* buf, const void* ptr, int n_elem);
Buf* buf_strnappend(Buf* buf, const char* str, int n);
Buf* buf_strappend(Buf* buf, const char* str);
Buf* buf_prints(Buf* buf, const char* fmt, const char* s);
Buf* buf_strdefine(Buf* buf, const char* str, const char* def);  // "#define  str def\n"
Buf* buf_linedir(Buf* buf, const char* filename, int lineno);
Buf* buf_m4_define(Buf* buf, const char* def, const char* val);
Buf* buf_m4_undefine(Buf* buf, const char* def);
void buf_print_strings(Buf* buf, FILE* out);

void add_action(const char* new_text);
void action_define(const char* defname, int value);   // "#define name value\n" into the buffer
void mark_defs1();               // end the definitions region
void mark_prolog();              // end the prolog region

#endif
