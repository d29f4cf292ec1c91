/* report.h: the one output format of every benchmark tokenizer. */
#include <stdio.h>
#include <stdint.h>

/* Prints a count for each token kind, then the checksum in hex; callers must number their kinds in
   this order and supply ten counts. */
static const char *const kind_names[] = {"keyword", "ident",       "number",   "string", "char",
                                         "comment", "linecomment", "operator", "ws",     "other"};

static void report(const unsigned long *counts, uint32_t checksum)
{
    for (int k = 0; k < 10; k++)
        printf("%s %lu\n", kind_names[k], counts[k]);
    printf("checksum %08x\n", (unsigned) checksum);
}
