// yylex.cpp: the token wrapper between the input scanner and the rule
// parser.
//
// yylex() takes each token from sornscan, makes the end of the input
// sticky (once returned, it is returned again without scanning), turns an
// end of input inside the definitions section into a section end so that
// the parser can still finish that section, and with -T writes every token
// to standard error in a readable form, one rules-section line per line,
// each prefixed by the number the rule on it will get.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "reader.h"
#include "spec.h"
#include "utf8_pattern.h"

namespace {

// Characters that are operators in a pattern: as tokens they are traced
// bare, as literal TOK_CHARs with a backslash before them.
bool is_operator_char(int c)
{
    return c != 0 && c < 128 && std::strchr("\"$()*+,-./<>?[\\]^{|}", c) != nullptr;
}

// The fixed trace text of a token from the shared token list, or nullptr.
const char* fixed_trace_text(int toktype)
{
    for (const auto& info : sorn_tokens::table)
        if (info.code == toktype)
            return info.trace;
    return nullptr;
}

// Writes one token of the -T trace.  A line end or the section end starts
// a new rules-section line, whose rule number is written before its first
// token.
void trace_token(Reader& r, int toktype)
{
    const int yylval = r.yylval;
    if (r.beglin) {
        std::fprintf(stderr, "%d\t", r.spec.rules.num_rules + 1);
        r.beglin = false;
    }

    if (toktype == '\n' || toktype == TOK_SECTION_END) {
        std::fputs(toktype == '\n' ? "\n" : "%%\n", stderr);
        if (r.sectnum == 2)
            r.beglin = true;
        return;
    }
    if (toktype > 0 && toktype < 256) {
        if (is_operator_char(toktype)) {
            std::putc(toktype, stderr);
            return;
        }
    }

    switch (toktype) {
    case 0: std::fputs(_("End Marker\n"), stderr); return;
    case TOK_CHAR:
        if (r.settings.utf8_mode && yylval >= 0x80) {   // a code point, or a raw byte
            if (yylval >= UTF8_RAW_BYTE)
                std::fprintf(stderr, "\\x%02X", static_cast<unsigned int>(yylval - UTF8_RAW_BYTE));
            else
                std::fprintf(stderr, "\\u{%X}", static_cast<unsigned int>(yylval));
        } else if (is_operator_char(yylval))
            std::fprintf(stderr, "\\%c", yylval);
        else if (yylval >= 0 && yylval < 128 && std::isprint(yylval))
            std::putc(yylval, stderr);
        else
            std::fprintf(stderr, "\\%.3o", static_cast<unsigned int>(yylval));
        return;
    case TOK_NUMBER: std::fprintf(stderr, "%d", yylval); return;
    case TOK_NAME: std::fprintf(stderr, "'%s'", r.nmstr); return;
    case TOK_OPTION: std::fprintf(stderr, "%s ", std::string(r.text, r.length).c_str()); return;
    case TOK_PROPERTY: std::fputs(std::string(r.text, r.length).c_str(), stderr); return;
    default: break;
    }

    if (toktype >= TOK_OUTFILE && toktype <= TOK_CLASS_NOT_XDIGIT) {
        std::fputs(std::string(r.text, r.length).c_str(), stderr);
        return;
    }
    if (const char* text = fixed_trace_text(toktype)) {
        std::fputs(text, stderr);
        return;
    }
    std::fprintf(stderr, _("*Something Weird* - tok: %d val: %d\n"), toktype, yylval);
}

}   // namespace

// The next token for the parser.
int yylex(Reader& r)
{
    int toktype = r.eofseen ? 0 : sornscan(r);

    if (toktype == 0) {
        r.eofseen = true;
        if (r.sectnum == 1) {
            synerr(_("premature EOF"));
            r.sectnum = 2;
            toktype = TOK_SECTION_END;
        }
    }

    if (r.settings.trace)
        trace_token(r, toktype);

    return toktype;
}
