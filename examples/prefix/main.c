/* main.c: two scanners in one program.  Their prefixes keep their names
 * apart; each header declares one scanner's interface. */
#include <stdio.h>
#include <stdlib.h>
#include "numbers.h"
#include "names.h"

int main(void)
{
    long sum = 0;
    while (numlex() != 0)
        sum += strtol(numtext, NULL, 10);
    printf("sum of the numbers: %ld\n", sum);

    name_scan_string("Ada 1815, Alan 1912");
    while (namelex() != 0)
        printf("name: %s\n", nametext);
    return 0;
}
