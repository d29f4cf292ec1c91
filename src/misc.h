// misc.h: string and character helpers (misc.cpp).
#ifndef SORN_MISC_H
#define SORN_MISC_H

#include "common.h"

// String and character helpers (misc.cpp).
int all_lower(const char* str);  // every byte an ASCII lower-case letter ("" is true)
int all_upper(const char* str);  // every byte an ASCII upper-case letter ("" is true)
unsigned char myesc(const unsigned char* array);           // value of the escape "\..." at array
int otoi(const unsigned char* str);                        // leading octal digits, 0 if none
int htoi(const unsigned char* str);                        // leading hexadecimal digits, 0 if none
int myctoi(const char* array);                             // leading decimal digits, 0 if none

#endif
