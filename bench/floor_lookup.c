/* floor_lookup.c: the first floor: one table lookup per input byte,
 * read through stdio in 64 KiB blocks. */
#include <stdint.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (!in)
        return 2;
    static unsigned char buf[1 << 16];
    uint32_t table[256], sum = 0;
    for (int i = 0; i < 256; i++)
        table[i] = (uint32_t) (i * 2654435761u);
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        for (size_t i = 0; i < n; i++)
            sum += table[buf[i]];
    printf("lookup %08x\n", (unsigned) sum);
    return 0;
}
