/* fuzz_scanner.c: arbitrary input bytes through scanners generated from
 * the conformance cases, each case in several table representations.
 *
 * Every input is scanned by every scanner.  The scanners of one case must
 * print exactly the same text: they are the same specification, only the
 * tables and the matching code differ.  A difference is reported with both
 * outputs and ends the run (abort), like a crash; sanitizer reports come
 * from the scanners themselves.
 *
 * The table of scanners (fuzz_scanner_table.c) is written by the build.
 */
#define _POSIX_C_SOURCE 200809L
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_scanner.h"

/* One scanner's output on the current input. */
struct output {
    char* text;
    size_t len;
};

static struct output scan_into_memory(const struct sorn_fuzz_scanner* s, const uint8_t* data, size_t size)
{
    struct output o = {NULL, 0};
    FILE* out = open_memstream(&o.text, &o.len);
    if (!out)
        abort();
    s->scan(data, size, out);
    if (fclose(out) != 0)
        abort();
    return o;
}

static void report_difference(const struct sorn_fuzz_scanner* a, const struct output* oa,
                              const struct sorn_fuzz_scanner* b, const struct output* ob)
{
    fprintf(stderr, "case %s: output of %s differs from %s\n", a->case_name, b->mode, a->mode);
    fprintf(stderr, "--- %s (%zu bytes)\n", a->mode, oa->len);
    fwrite(oa->text, 1, oa->len, stderr);
    fprintf(stderr, "\n--- %s (%zu bytes)\n", b->mode, ob->len);
    fwrite(ob->text, 1, ob->len, stderr);
    fprintf(stderr, "\n---\n");
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t first = 0;   /* the first scanner of the current case */
    struct output reference = {NULL, 0};
    for (size_t i = 0; i < sorn_fuzz_scanner_count; ++i) {
        const struct sorn_fuzz_scanner* s = &sorn_fuzz_scanners[i];
        if (i == 0 || strcmp(s->case_name, sorn_fuzz_scanners[first].case_name) != 0) {
            free(reference.text);
            first = i;
            reference = scan_into_memory(s, data, size);
            continue;
        }
        struct output o = scan_into_memory(s, data, size);
        if (o.len != reference.len || memcmp(o.text, reference.text, o.len) != 0) {
            report_difference(&sorn_fuzz_scanners[first], &reference, s, &o);
            abort();
        }
        free(o.text);
    }
    free(reference.text);
    return 0;
}
