/* hand.c: a hand-written switch-based C tokenizer, the benchmark's
 * reference: the same tokens and the same longest-match decisions as
 * ctok.l, counted the same way. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Reads the whole input into one growing buffer, then walks it once; each step of scan() consumes
// at least one byte and hands a token's kind and length to token(). That function updates the
// shared counts and checksum, which main passes to report() after the scan. The enumerators index
// counts, so NKINDS has to stay last and their order has to match the names in report.h.
enum { KEYWORD, IDENT, NUMBER, STRING, CHARCONST, COMMENT, LINECOMMENT, OPERATOR, WS, OTHER, NKINDS };
static unsigned long counts[NKINDS];
static uint32_t checksum;

#include "report.h"

static void token(int kind, size_t len)
{
    counts[kind]++;
    // Unsigned arithmetic wraps, and the multiplication makes the result depend on token order:
    // from 0, an IDENT of length 3 gives 1003, then a one-byte WS gives 1003 * 31 + 8001 = 39094.
    checksum = checksum * 31u + (uint32_t) (kind * 1000 + (int) len);
}

// clang-format off
static const char *const keywords[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return",
    "short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void",
    "volatile", "while"};
// clang-format on

static int is_keyword(const unsigned char *s, size_t len)
{
    // These bounds are the shortest and longest keyword lengths ("do", "continue"); a keyword
    // outside them would need them widened.
    if (len < 2 || len > 8)
        return 0;
    for (size_t k = 0; k < sizeof keywords / sizeof keywords[0]; k++)
        if (strlen(keywords[k]) == len && memcmp(keywords[k], s, len) == 0)
            return 1;
    return 0;
}

static int is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static int is_digit(int c) { return c >= '0' && c <= '9'; }
static int is_alnum(int c) { return is_alpha(c) || is_digit(c); }
static int is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/* Length of a quoted token starting at s (quote q), or 0 when it does not
 * close before a newline or the end; `min` is the least number of elements. */
static size_t quoted(const unsigned char *s, const unsigned char *end, int q, int min)
{
    const unsigned char *p = s + 1;
    int elements = 0;
    while (p < end && *p != '\n') {
        // The length includes both quotes. An empty '' has 0 elements, so with min 1 it yields 0.
        if (*p == q)
            return elements >= min ? (size_t) (p + 1 - s) : 0;
        if (*p == '\\') {
            if (p + 1 >= end || p[1] == '\n')
                return 0;
            // An escape counts as one element and its second byte is never tested as a quote, so
            // '\'' has length 4.
            p += 2;
        } else {
            p++;
        }
        elements++;
    }
    return 0;
}

static void scan(const unsigned char *s, const unsigned char *end)
{
    while (s < end) {
        const unsigned char *p = s;
        int c = *s;
        size_t len;
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n'))
                p++;
            token(WS, (size_t) (p - s));
            break;
        case '"':
            if ((len = quoted(s, end, '"', 0)) != 0) {
                token(STRING, len);
                p = s + len;
            } else {
                // Only the quote itself is consumed; the bytes after it are scanned again as
                // ordinary tokens.
                token(OTHER, 1);
                p = s + 1;
            }
            break;
        case '\'':
            if ((len = quoted(s, end, '\'', 1)) != 0) {
                token(CHARCONST, len);
                p = s + len;
            } else {
                token(OTHER, 1);
                p = s + 1;
            }
            break;
        case '/':
            if (p + 1 < end && p[1] == '*') {
                const unsigned char *q = p + 2;
                while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                    q++;
                // An unclosed comment drops to the one-byte operator below.
                if (q + 1 < end) {
                    token(COMMENT, (size_t) (q + 2 - s));
                    p = q + 2;
                    break;
                }
            } else if (p + 1 < end && p[1] == '/') {
                // The newline is left for the next WS token.
                while (p < end && *p != '\n')
                    p++;
                token(LINECOMMENT, (size_t) (p - s));
                break;
            }
            token(OPERATOR, 1);
            p = s + 1;
            break;
        default:
            if (is_alpha(c)) {
                while (p < end && is_alnum(*p))
                    p++;
                len = (size_t) (p - s);
                token(is_keyword(s, len) ? KEYWORD : IDENT, len);
            } else if (is_digit(c)) {
                // Without a hex digit after the x, "0x" becomes NUMBER "0" and then an identifier.
                if (c == '0' && p + 2 < end && (p[1] == 'x' || p[1] == 'X') && is_xdigit(p[2])) {
                    p += 2;
                    while (p < end && is_xdigit(*p))
                        p++;
                } else {
                    while (p < end && is_digit(*p))
                        p++;
                    // The dot joins only when a digit follows: "1.5" is one token, "1." is two.
                    if (p + 1 < end && *p == '.' && is_digit(p[1])) {
                        p++;
                        while (p < end && is_digit(*p))
                            p++;
                    }
                }
                token(NUMBER, (size_t) (p - s));
            } else {
                // Operator pairs laid end to end; stepping by two keeps a match from straddling
                // neighbours.
                static const char two[] = "==!=<=>=&&||++--->+=-=<<>>";
                int n = 0;
                if (p + 1 < end)
                    for (const char *t = two; *t; t += 2)
                        if (t[0] == c && t[1] == p[1]) {
                            n = 2;
                            break;
                        }
                // strchr also finds the terminator, so a NUL byte must be excluded to count as
                // OTHER.
                if (n == 0 && c != 0 && strchr("-+*/%=<>!&|^~?:;,.(){}[]", c))
                    n = 1;
                token(n ? OPERATOR : OTHER, n ? (size_t) n : 1);
                p = s + (n ? n : 1);
            }
            break;
        }
        s = p;
    }
}

int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "rb") : stdin;
    if (!in)
        return 2;
    size_t cap = 1 << 20, n = 0;
    unsigned char *buf = malloc(cap);
    size_t got;
    while (buf && (got = fread(buf + n, 1, cap - n, in)) > 0) {
        n += got;
        // Growing as soon as the buffer is full keeps the next fread request above zero, which
        // would otherwise look like end of input.
        if (n == cap)
            buf = realloc(buf, cap *= 2);
    }
    if (!buf)
        return 3;
    scan(buf, buf + n);
    report(counts, checksum);
    free(buf);
    return 0;
}
