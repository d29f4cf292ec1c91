// tokens.h: the token codes the input scanner hands to the rule parser.
// A header of its own so that the generated input scanner needs no more
// than these and its support functions (scan_support.h).
#ifndef SORN_TOKENS_H
#define SORN_TOKENS_H

// The tokens the input scanner hands to the rule parser.  Single characters
// (operators and punctuation) are their own character code; the rest are
// listed once here.  parse.y declares the same numbers with its %token lines,
// so the scanner needs only this header.  The third column is the fixed text
// the -T token trace shows for the token; nullptr where the trace shows a
// value (TOK_CHAR, TOK_NUMBER, TOK_NAME), the scanner's matched text
// (TOK_OPTION, the value keywords 267..272, the named classes 273..296) or
// the catch-all line for unexpected tokens.
// clang-format off
#define SORN_TOKENS(X)                                                           \
    X(TOK_CHAR,             258, nullptr)    /* yylval = character 0..255, */    \
                                             /* a code point in UTF-8 mode */    \
    X(TOK_NUMBER,           259, nullptr)    /* yylval = repeat count     */     \
    X(TOK_SECTION_END,      260, nullptr)    /* the first %%              */     \
    X(TOK_DECL_INCL,        261, "%s")       /* %s declaration            */     \
    X(TOK_DECL_EXCL,        262, "%x")       /* %x declaration            */     \
    X(TOK_NAME,             263, nullptr)    /* nmstr = the name          */     \
    X(TOK_EOF_RULE,         265, "<<EOF>>")  /* <<EOF>>                   */     \
    X(TOK_OPTION,           266, nullptr)    /* %option                   */     \
    X(TOK_OUTFILE,          267, nullptr)    /* value option keywords     */     \
    X(TOK_PREFIX,           268, nullptr)                                        \
    X(TOK_YYCLASS,          269, nullptr)                                        \
    X(TOK_HEADER,           270, nullptr)                                        \
    X(TOK_EXTRA_TYPE,       271, nullptr)                                        \
    X(TOK_TABLES_FILE,      272, nullptr)                                        \
    X(TOK_CLASS_ALNUM,      273, nullptr)    /* named classes             */     \
    X(TOK_CLASS_ALPHA,      274, nullptr)                                        \
    X(TOK_CLASS_BLANK,      275, nullptr)                                        \
    X(TOK_CLASS_CNTRL,      276, nullptr)                                        \
    X(TOK_CLASS_DIGIT,      277, nullptr)                                        \
    X(TOK_CLASS_GRAPH,      278, nullptr)                                        \
    X(TOK_CLASS_LOWER,      279, nullptr)                                        \
    X(TOK_CLASS_PRINT,      280, nullptr)                                        \
    X(TOK_CLASS_PUNCT,      281, nullptr)                                        \
    X(TOK_CLASS_SPACE,      282, nullptr)                                        \
    X(TOK_CLASS_UPPER,      283, nullptr)                                        \
    X(TOK_CLASS_XDIGIT,     284, nullptr)                                        \
    X(TOK_CLASS_NOT_ALNUM,  285, nullptr)    /* negated named classes     */     \
    X(TOK_CLASS_NOT_ALPHA,  286, nullptr)                                        \
    X(TOK_CLASS_NOT_BLANK,  287, nullptr)                                        \
    X(TOK_CLASS_NOT_CNTRL,  288, nullptr)                                        \
    X(TOK_CLASS_NOT_DIGIT,  289, nullptr)                                        \
    X(TOK_CLASS_NOT_GRAPH,  290, nullptr)                                        \
    X(TOK_CLASS_NOT_LOWER,  291, nullptr)                                        \
    X(TOK_CLASS_NOT_PRINT,  292, nullptr)                                        \
    X(TOK_CLASS_NOT_PUNCT,  293, nullptr)                                        \
    X(TOK_CLASS_NOT_SPACE,  294, nullptr)                                        \
    X(TOK_CLASS_NOT_UPPER,  295, nullptr)                                        \
    X(TOK_CLASS_NOT_XDIGIT, 296, nullptr)                                        \
    X(TOK_CLASS_UNION,      297, nullptr)    /* {+} between classes       */     \
    X(TOK_CLASS_DIFF,       298, nullptr)    /* {-} between classes       */     \
    X(TOK_SEQ_REPEAT_OPEN,  299, nullptr)    /* { } of a repeat, -l / -X  */     \
    X(TOK_SEQ_REPEAT_CLOSE, 300, nullptr)                                        \
    X(TOK_REPEAT_OPEN,      301, nullptr)    /* { } of a repeat otherwise */     \
    X(TOK_REPEAT_CLOSE,     302, nullptr)                                        \
    X(TOK_PROPERTY,         303, nullptr)    /* \p{...}: yylval = its class */
// clang-format on

// When bison's parse.h is included too, its enum already has these names
// with the same values; PARSE_TOKENS_FROM_BISON tells this header to skip
// its own copy.
#ifndef PARSE_TOKENS_FROM_BISON
enum sorn_token {
#define SORN_TOKEN_ENUM(name, code, text) name = code,
    SORN_TOKENS(SORN_TOKEN_ENUM)
#undef SORN_TOKEN_ENUM
};
#endif

namespace sorn_tokens {
struct token_info {
    int code;
    const char* name;
    const char* trace;   // fixed trace text, or nullptr
};
constexpr token_info table[] = {
#define SORN_TOKEN_INFO(name, code, text) {code, #name, text},
    SORN_TOKENS(SORN_TOKEN_INFO)
#undef SORN_TOKEN_INFO
};
constexpr int count = static_cast<int>(sizeof table / sizeof table[0]);
}   // namespace sorn_tokens
static_assert(sorn_tokens::count == 45, "token codes 258..303 without 264");
static_assert(sorn_tokens::table[0].code == 258, "TOK_CHAR is 258");
static_assert(sorn_tokens::table[sorn_tokens::count - 2].code == 302, "TOK_REPEAT_CLOSE is 302");
static_assert(sorn_tokens::table[14].code == 273 && sorn_tokens::table[26].code == 285,
              "the named class tokens are 273..296");

#endif
