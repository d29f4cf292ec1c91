/* fuzz_tables.c: arbitrary bytes as the tables file of a generated scanner,
 * then a scan of the bytes after it.
 *
 * Input format: the first byte picks one of the scanners (modulo their
 * number, in the order of the build's table); the rest is the block the
 * scanner's entry point gets: its yytables_fload reads the tables file from
 * the start of the block and, when the file is accepted, the bytes after
 * it are scanned.  A seed is therefore one selector byte, a tables file
 * written by sorn for that scanner and an input text.
 *
 * The loader must refuse every file it cannot use through the scanner's
 * error path (here a longjmp out of YY_FATAL_ERROR); whatever it accepts
 * must scan without a sanitizer report, a hang or a crash.
 *
 * The table of scanners (fuzz_scanner_table.c) is written by the build.
 */
#define _POSIX_C_SOURCE 200809L
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_scanner.h"

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static FILE* out;
    if (!out && !(out = fopen("/dev/null", "w")))
        abort();
    const struct sorn_fuzz_scanner* s = &sorn_fuzz_scanners[data[0] % sorn_fuzz_scanner_count];
    s->scan(data + 1, size - 1, out);
    return 0;
}
