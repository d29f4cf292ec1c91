/* main.c: two scanners of words.l at once, one reading standard input,
 * one reading a string, through the interface declared in words.h. */
#include <stdio.h>
#include "words.h"

int main(void)
{
    struct counts from_stdin = {0, 0}, from_string = {0, 0};
    yyscan_t a, b;

    if (yylex_init_extra(&from_stdin, &a) != 0 || yylex_init_extra(&from_string, &b) != 0)
        return 1;
    yyset_in(stdin, a);
    yy_scan_string("one two three\nextraordinarily short\n", b);

    yylex(a);
    yylex(b);
    printf("stdin: %d words, the longest %d letters, %d lines\n",
           from_stdin.words, from_stdin.longest, yyget_lineno(a) - 1);
    printf("string: %d words, the longest %d letters, %d lines\n",
           from_string.words, from_string.longest, yyget_lineno(b) - 1);

    yylex_destroy(a);
    yylex_destroy(b);
    return 0;
}
