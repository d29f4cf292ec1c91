/* floor_dfa.c: the second floor: a plain state = table[state][byte]
 * walk over the input, the least work a table-driven scanner can do. */
#include <stdint.h>
#include <stdio.h>

enum { NSTATES = 8 };

int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (!in)
        return 2;
    static unsigned char buf[1 << 16];
    static uint8_t table[NSTATES][256];
    for (int s = 0; s < NSTATES; s++)
        for (int c = 0; c < 256; c++)
            table[s][c] = (uint8_t) ((s * 7 + c * 13 + (c == ' ')) % NSTATES);
    unsigned state = 0;
    unsigned long visits = 0;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        for (size_t i = 0; i < n; i++) {
            state = table[state][buf[i]];
            visits += state == 0;
        }
    printf("dfa %lu\n", visits);
    return 0;
}
