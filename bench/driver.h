/* driver.h: main() of the sorn tokenizers: scans the file named by the
 * first argument (or standard input) with the scanner as generated (C,
 * reentrant C with BENCH_REENTRANT, or the C++ class) and prints the
 * report. */
#ifdef __cplusplus
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    std::ifstream file;
    if (argc > 1) {
        file.open(argv[1], std::ios::in | std::ios::binary);
        if (!file)
            return 2;
    }
    yySornLexer lexer(argc > 1 ? &file : &std::cin);
    lexer.yylex();
    report(counts, checksum);
    return 0;
}
#else
int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (!in)
        return 2;
#ifdef BENCH_REENTRANT
    yyscan_t scanner;
    yylex_init(&scanner);
    yyset_in(in, scanner);
    yylex(scanner);
    yylex_destroy(scanner);
#else
    yyin = in;
    yylex();
#endif
    report(counts, checksum);
    return 0;
}
#endif
