/* scanner_harness.h: wraps one generated scanner in an entry point that
 * scans a block of bytes and writes everything the scanner prints to a
 * given stream.
 *
 * Included by a small per-scanner file that first defines
 *   SORN_FUZZ_SCANNER    the generated scanner source, as a quoted path
 *   SORN_FUZZ_PREFIX     the -P prefix it was generated with
 *   SORN_FUZZ_ENTRY      the name of the entry point to define
 *   SORN_FUZZ_REENTRANT  (optional) the scanner was generated with -R
 *
 * The scanner's own printf and putchar calls and its ECHO all go to the
 * stream, so that the output of two representations of one specification
 * can be compared byte for byte.  A fatal scanner error (YY_FATAL_ERROR)
 * does not end the process: its message is appended to the output and the
 * scan is abandoned through a longjmp, after which yylex_destroy frees the
 * scanner.  The entry point returns 1 after a fatal error, 0 otherwise.
 */
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define SORN_FUZZ_PASTE2(a, b) a##b
#define SORN_FUZZ_PASTE(a, b) SORN_FUZZ_PASTE2(a, b)
#define SORN_FUZZ_NAME(suffix) SORN_FUZZ_PASTE(SORN_FUZZ_PREFIX, suffix)

static FILE* sorn_fuzz_out;
static jmp_buf sorn_fuzz_jmp;

static void sorn_fuzz_fatal(const char* msg)
{
    fprintf(sorn_fuzz_out, "<fatal: %s>", msg);
    longjmp(sorn_fuzz_jmp, 1);
}

#define YY_FATAL_ERROR(msg) sorn_fuzz_fatal(msg)
#define printf(...) fprintf(sorn_fuzz_out, __VA_ARGS__)
#define putchar(c) fputc((c), sorn_fuzz_out)

#include SORN_FUZZ_SCANNER

#undef printf
#undef putchar

int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out);

#ifdef SORN_FUZZ_REENTRANT
int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out)
{
    /* volatile: read again after the longjmp */
    yyscan_t volatile scanner = NULL;
    int volatile failed = 0;
    sorn_fuzz_out = out;
    if (SORN_FUZZ_NAME(lex_init)((yyscan_t*) &scanner) != 0)
        abort();
    SORN_FUZZ_NAME(set_out)(out, scanner);
    if (setjmp(sorn_fuzz_jmp) == 0) {
        SORN_FUZZ_NAME(_scan_bytes)((const char*) data, size, scanner);
        SORN_FUZZ_NAME(lex)(scanner);
    } else {
        failed = 1;
    }
    SORN_FUZZ_NAME(lex_destroy)(scanner);
    return failed;
}
#else
int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out)
{
    int volatile failed = 0;
    sorn_fuzz_out = out;
    SORN_FUZZ_NAME(out) = out;
    SORN_FUZZ_NAME(lineno) = 1;
    if (setjmp(sorn_fuzz_jmp) == 0) {
        SORN_FUZZ_NAME(_scan_bytes)((const char*) data, size);
        SORN_FUZZ_NAME(lex)();
    } else {
        failed = 1;
    }
    SORN_FUZZ_NAME(lex_destroy)();
    return failed;
}
#endif
