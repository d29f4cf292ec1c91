/* sqltok.re: the benchmark's SQL tokenizer as a scanner of a different
 * generator (a direct-coded one), for comparison: the same rules as
 * sqltok.l, counted the same way. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { KEYWORD, IDENT, NUMBER, STRING, CHARCONST, COMMENT, LINECOMMENT, OPERATOR, WS, OTHER, NKINDS };
static unsigned long counts[NKINDS];
static uint32_t checksum;

#include "report.h"

#define TOKEN(kind) do { counts[kind]++; checksum = checksum * 31u + (uint32_t) ((kind) * 1000 + (int) (YYCURSOR - tok)); } while (0)

static void scan(const unsigned char *YYCURSOR, const unsigned char *YYLIMIT)
{
    const unsigned char *YYMARKER = YYCURSOR;
    for (;;) {
        const unsigned char *tok = YYCURSOR;
        /*!re2c
            re2c:define:YYCTYPE = "unsigned char";
            re2c:yyfill:enable = 0;
            re2c:eof = 0;

            $ { return; }
            "SELECT"|"FROM"|"WHERE"|"AND"|"OR"|"NOT"|"INSERT"|"INTO"|"VALUES"|"UPDATE"|"SET"|"DELETE"|"CREATE"|"TABLE"|"INDEX"|"ON"|"JOIN"|"LEFT"|"INNER"|"GROUP"|"BY"|"ORDER"|"HAVING"|"LIMIT"|"AS"|"NULL"|"IS"|"IN"|"LIKE"|"BETWEEN"|"CASE"|"WHEN"|"THEN"|"ELSE"|"END" { TOKEN(KEYWORD); continue; }
            [A-Za-z_][A-Za-z0-9_$]*         { TOKEN(IDENT); continue; }
            [0-9]+ ("." [0-9]+)? ([eE][-+]?[0-9]+)? { TOKEN(NUMBER); continue; }
            ['] ([^'\x00] | ['][''])* [']   { TOKEN(STRING); continue; }
            ["] [^"\n\x00]* ["]             { TOKEN(CHARCONST); continue; }
            "/*" ([^*\x00] | "*"+ [^*/\x00])* "*"+ "/" { TOKEN(COMMENT); continue; }
            "--" [^\n\x00]*                 { TOKEN(LINECOMMENT); continue; }
            "<>"|"<="|">="|"!="|"||"|"::"   { TOKEN(OPERATOR); continue; }
            [-+*/%=<>(),;.]                 { TOKEN(OPERATOR); continue; }
            [ \t\r\n]+                      { TOKEN(WS); continue; }
            *                               { TOKEN(OTHER); continue; }
        */
    }
}

int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (!in)
        return 2;
    size_t cap = 1 << 20, n = 0, got;
    unsigned char *buf = malloc(cap + 1);
    while (buf && (got = fread(buf + n, 1, cap - n, in)) > 0) {
        n += got;
        if (n == cap)
            buf = realloc(buf, (cap *= 2) + 1);
    }
    if (!buf)
        return 3;
    buf[n] = 0;   /* the sentinel */
    scan(buf, buf + n);
    report(counts, checksum);
    free(buf);
    return 0;
}
