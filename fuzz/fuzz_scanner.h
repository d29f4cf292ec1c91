/* fuzz_scanner.h: the table of generated scanners the scanner fuzz targets
 * run, grouped by specification (the build writes the table). */
#ifndef SORN_FUZZ_SCANNER_H
#define SORN_FUZZ_SCANNER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct sorn_fuzz_scanner {
    const char* case_name;   /* the specification: tests/cases/NAME.l, or famN.l of the build */
    const char* mode;        /* the sorn options it was generated with */
    int (*scan)(const uint8_t* data, size_t size, FILE* out);   /* 1 after a fatal error */
    int seven_bit;           /* its tables cover the bytes below 128 only */
};

extern const struct sorn_fuzz_scanner sorn_fuzz_scanners[];
extern const size_t sorn_fuzz_scanner_count;

#endif
