/* libsorn: the traditional lex library's main.  It runs the scanner until
 * the scanner returns 0.  It lives in an object of its own, so a program
 * that defines main itself never pulls it in. */
extern int yylex(void);

int main(int argc, char *argv[])
{
    (void) argc;
    (void) argv;
    while (yylex() != 0)
        ;
    return 0;
}
