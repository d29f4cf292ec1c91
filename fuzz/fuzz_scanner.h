/* fuzz_scanner.h: the table of generated scanners the scanner fuzz target
 * runs, grouped by case (the build writes the table). */
#ifndef SORN_FUZZ_SCANNER_H
#define SORN_FUZZ_SCANNER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct sorn_fuzz_scanner {
    const char* case_name;   /* the specification, tests/cases/NAME.l */
    const char* mode;        /* the sorn options it was generated with */
    int (*scan)(const uint8_t* data, size_t size, FILE* out);   /* 1 after a fatal error */
};

extern const struct sorn_fuzz_scanner sorn_fuzz_scanners[];
extern const size_t sorn_fuzz_scanner_count;

#endif
