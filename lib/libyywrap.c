/* libsorn: the traditional lex library's yywrap.  It ends the input at the
 * first end of file.  A program's own yywrap takes precedence. */
int yywrap(void);

int yywrap(void)
{
    return 1;
}
