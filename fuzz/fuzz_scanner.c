/* fuzz_scanner.c: arbitrary input bytes through the scanners of one
 * specification, each in several table representations.
 *
 * Input format: the first byte picks a specification (modulo their number,
 * in the order of the build's table: the conformance cases, then the
 * seeded family of random specifications); the rest is the text, scanned
 * by every scanner of that specification.
 *
 * The scanners of one specification must print exactly the same text:
 * only the tables and the matching code differ.  A 7-bit scanner matches
 * no pattern with a byte above 127, so on text that holds one it is only
 * compared with the other 7-bit scanners.  A difference is reported with
 * both outputs and ends the run (abort), like a crash; sanitizer reports
 * come from the scanners themselves.
 *
 * A family member scans at most the first FAMILY_TEXT_MAX bytes of the
 * text.  Its random patterns often make a scanner look ahead to the end
 * of the text from every token and back up (".[^b]+[ \t]" on text without
 * a blank), which is quadratic in the text for any longest-match scanner,
 * and more with NULs in the text, each of which makes the scanner compute
 * its state again from the token's start; with nine scanners under the
 * sanitizers, 4 KiB of such text would take minutes.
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

enum { FAMILY_TEXT_MAX = 512 };

/* The specifications: where each one's scanners start in the table. */
static size_t group_start[257];
static size_t group_count;

static void find_groups(void)
{
    for (size_t i = 0; i < sorn_fuzz_scanner_count; ++i) {
        if (i > 0 && strcmp(sorn_fuzz_scanners[i].case_name, sorn_fuzz_scanners[i - 1].case_name) == 0)
            continue;
        if (group_count == 256) {
            fprintf(stderr, "fuzz_scanner: more specifications than one byte can pick\n");
            abort();
        }
        group_start[group_count++] = i;
    }
    group_start[group_count] = sorn_fuzz_scanner_count;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (group_count == 0)
        find_groups();
    const size_t group = data[0] % group_count;
    ++data;
    --size;
    if (size > FAMILY_TEXT_MAX && strncmp(sorn_fuzz_scanners[group_start[group]].case_name, "fam", 3) == 0)
        size = FAMILY_TEXT_MAX;
    int high_bytes = 0;
    for (size_t i = 0; i < size && !high_bytes; ++i)
        high_bytes = data[i] > 127;

    /* The first scanner of the group, and the first 7-bit one. */
    const struct sorn_fuzz_scanner* first = NULL;
    const struct sorn_fuzz_scanner* first_seven = NULL;
    struct output reference = {NULL, 0};
    struct output reference_seven = {NULL, 0};
    for (size_t i = group_start[group]; i < group_start[group + 1]; ++i) {
        const struct sorn_fuzz_scanner* s = &sorn_fuzz_scanners[i];
        struct output o = scan_into_memory(s, data, size);
        const struct sorn_fuzz_scanner** against = high_bytes && s->seven_bit ? &first_seven : &first;
        struct output* expected = against == &first ? &reference : &reference_seven;
        if (!*against) {
            *against = s;
            *expected = o;
            continue;
        }
        if (o.len != expected->len || memcmp(o.text, expected->text, o.len) != 0) {
            report_difference(*against, expected, s, &o);
            abort();
        }
        free(o.text);
    }
    free(reference.text);
    free(reference_seven.text);
    return 0;
}
