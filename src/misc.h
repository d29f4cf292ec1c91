// misc.h: string and character helpers (misc.cpp).
#ifndef SORN_MISC_H
#define SORN_MISC_H

#include "common.h"

// String and character helpers (misc.cpp).  The copies live in a pool
// owned by misc.cpp until the process ends; callers never free them.
char* copy_string(const char* str);                        // fresh copy (str must not be null)
unsigned char* copy_unsigned_string(const unsigned char* str);
int all_lower(const char* str);  // every byte an ASCII lower-case letter ("" is true)
int all_upper(const char* str);  // every byte an ASCII upper-case letter ("" is true)
unsigned char myesc(const unsigned char* array);           // value of the escape "\..." at array
int otoi(const unsigned char* str);                        // leading octal digits, 0 if none
int htoi(const unsigned char* str);                        // leading hexadecimal digits, 0 if none
int myctoi(const char* array);                             // leading decimal digits, 0 if none

#endif
