/* scanner_harness.h: wraps one generated scanner in an entry point that
 * scans a block of bytes and writes everything the scanner prints to a
 * given stream.
 *
 * Included by a small per-scanner file that first defines
 *   SORN_FUZZ_SCANNER    the generated scanner source, as a quoted path
 *   SORN_FUZZ_PREFIX     the -P prefix it was generated with
 *   SORN_FUZZ_ENTRY      the name of the entry point to define
 *   SORN_FUZZ_REENTRANT  (optional) the scanner was generated with -R
 *   SORN_FUZZ_TABLES     (optional) the scanner reads its tables from a
 *                        tables file: the block starts with the file, the
 *                        bytes after what the loader read are scanned
 *   SORN_FUZZ_EVERY_TOKEN  (optional) yylex is called again after an
 *                        action returns a token, until it returns 0 (at
 *                        most once per byte and a few times more: an
 *                        end-of-file rule may return a token every time)
 *
 * The scanner's own printf and putchar calls and its ECHO all go to the
 * stream, so that the output of two representations of one specification
 * can be compared byte for byte.  A fatal scanner error (YY_FATAL_ERROR)
 * does not end the process: its message is appended to the output and the
 * scan is abandoned through a longjmp, after which yylex_destroy frees the
 * scanner.  The entry point returns 1 after a fatal error (a file the
 * loader refuses included), 0 otherwise.
 */
#if defined SORN_FUZZ_TABLES && !defined _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200809L   /* fmemopen */
#endif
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

#ifdef SORN_FUZZ_TABLES
/* The tables file decides which action runs on which text, so it can send
 * the text an action pushes back (unput, yyless) to that same action for
 * ever, as patterns written that way would: a loop of the specification's
 * actions, not of the scanner.  The scan is bounded by a number of
 * actions far beyond what any input can need with the real tables. */
static size_t sorn_fuzz_actions_left;
#define YY_USER_ACTION \
    if (sorn_fuzz_actions_left-- == 0) \
        sorn_fuzz_fatal("the actions push back what they match");
#define SORN_FUZZ_BOUND_ACTIONS(size) (sorn_fuzz_actions_left = 64 * (size) + 1024)
#endif
#define printf(...) fprintf(sorn_fuzz_out, __VA_ARGS__)
#define putchar(c) fputc((c), sorn_fuzz_out)

#include SORN_FUZZ_SCANNER

#undef printf
#undef putchar

int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out);

#ifdef SORN_FUZZ_EVERY_TOKEN
#define SORN_FUZZ_CALLS(size) ((size) + 4)
#else
#define SORN_FUZZ_CALLS(size) 1
#endif

#ifdef SORN_FUZZ_TABLES
/* The tables file at the start of the block, loaded; the bytes left for
 * the scan.  Null when the file was refused. */
static FILE* sorn_fuzz_open_tables(const uint8_t* data, size_t size)
{
    /* fmemopen refuses an empty buffer: one byte of NUL stands in. */
    static const uint8_t empty[1] = {0};
    FILE* tables = fmemopen((void*) (size ? data : empty), size ? size : 1, "rb");
    if (!tables)
        abort();
    return tables;
}
#endif

#ifdef SORN_FUZZ_REENTRANT
int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out)
{
    /* volatile: read again after the longjmp */
    yyscan_t volatile scanner = NULL;
    int volatile failed = 0;
#ifdef SORN_FUZZ_TABLES
    FILE* volatile tables = sorn_fuzz_open_tables(data, size);
#endif
    sorn_fuzz_out = out;
    if (SORN_FUZZ_NAME(lex_init)((yyscan_t*) &scanner) != 0)
        abort();
    SORN_FUZZ_NAME(set_out)(out, scanner);
    if (setjmp(sorn_fuzz_jmp) == 0) {
#ifdef SORN_FUZZ_TABLES
        SORN_FUZZ_BOUND_ACTIONS(size);
        if (SORN_FUZZ_NAME(tables_fload)(tables, scanner) != 0) {
            failed = 1;
        } else {
            long used = ftell(tables);
            SORN_FUZZ_NAME(_scan_bytes)((const char*) data + used, size - (size_t) used, scanner);
            SORN_FUZZ_NAME(lex)(scanner);
        }
#else
        SORN_FUZZ_NAME(_scan_bytes)((const char*) data, size, scanner);
        for (size_t calls = SORN_FUZZ_CALLS(size); calls > 0 && SORN_FUZZ_NAME(lex)(scanner) != 0; --calls)
            ;
#endif
    } else {
        failed = 1;
    }
#ifdef SORN_FUZZ_TABLES
    SORN_FUZZ_NAME(tables_destroy)(scanner);
    fclose(tables);
#endif
    SORN_FUZZ_NAME(lex_destroy)(scanner);
    return failed;
}
#else
int SORN_FUZZ_ENTRY(const uint8_t* data, size_t size, FILE* out)
{
    int volatile failed = 0;
#ifdef SORN_FUZZ_TABLES
    FILE* volatile tables = sorn_fuzz_open_tables(data, size);
#endif
    sorn_fuzz_out = out;
    SORN_FUZZ_NAME(out) = out;
    SORN_FUZZ_NAME(lineno) = 1;
    if (setjmp(sorn_fuzz_jmp) == 0) {
#ifdef SORN_FUZZ_TABLES
        SORN_FUZZ_BOUND_ACTIONS(size);
        if (SORN_FUZZ_NAME(tables_fload)(tables) != 0) {
            failed = 1;
        } else {
            long used = ftell(tables);
            SORN_FUZZ_NAME(_scan_bytes)((const char*) data + used, size - (size_t) used);
            SORN_FUZZ_NAME(lex)();
        }
#else
        SORN_FUZZ_NAME(_scan_bytes)((const char*) data, size);
        for (size_t calls = SORN_FUZZ_CALLS(size); calls > 0 && SORN_FUZZ_NAME(lex)() != 0; --calls)
            ;
#endif
    } else {
        failed = 1;
    }
    SORN_FUZZ_NAME(lex_destroy)();
#ifdef SORN_FUZZ_TABLES
    SORN_FUZZ_NAME(tables_destroy)();
    fclose(tables);
#endif
    return failed;
}
#endif
