/* main.c: counts the tokens of standard input, using the scanner's
 * header file that the generator() writes beside tally.c. */
#include <stdio.h>
#include "tokens.h"
#include "tally.h"

int main(void)
{
    int counts[4] = {0, 0, 0, 0};
    int token;
    while ((token = yylex()) != END)
        counts[token]++;
    printf("%d words, %d numbers, %d others\n", counts[WORD], counts[NUMBER], counts[OTHER]);
    return 0;
}
