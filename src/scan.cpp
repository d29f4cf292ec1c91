// scan.cpp: the input scanner's entry points and the code its actions call.
//
// sornscan() reads the specification and hands the rule parser one token
// per call.  The matching is done by the scanner generated from scan.l
// (src/scan_generated.cpp), a reentrant scanner whose extra record, a
// Reader, holds the reading state; its actions call the functions of
// namespace act below, which reach the rest of the generator (the action
// buffer, the definitions, the option settings, the scan flags, the
// messages).
//
// The input of one file is read whole and scanned in place; text is
// pushed back in front of the unread part ({name} expansion), and "keep n"
// (yyless) gives the end of a token back.  At the end of a file yywrap()
// moves on to the next input file, and scanning goes on in the same start
// condition, so the files form one continuous text.
//
// Entry points: sornscan, read_user_code, set_input_file, yywrap, and the
// source positions for diagnostics (scan_token_offset, scan_error_offset).
// Escape sequences are evaluated by myesc (misc.cpp).  In UTF-8 mode
// (--utf8) the pattern states also read multi-byte characters, \u escapes
// and \p{...} property classes (utf8_pattern.h says what they become).
#include "sorndef.h"
#include "options.h"
#include "scan_support.h"
#include "utf8_pattern.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t MAX_NAME = 2048;   // size of nmstr and of the definition text buffer
constexpr const char* YY_BREAK = "\tYY_BREAK\n";

// The current input cannot be read: its name and the system's reason.
[[noreturn]] void report_unreadable_input(int error)
{
    const std::string& file = diagnostics.position.file;
    lerrsf_errno(_("can't read %s"), file.empty() ? "<stdin>" : file.c_str(), error);
}

// Reads the whole of the input stream and makes it the scanner's text.  Specifications
// are small, and a whole file in memory lets every rule look as far ahead
// as it needs.
void load(Reader& r)
{
    r.loaded = true;
    r.source.clear();
    r.pushed.clear();
    r.expansions.clear();
    if (r.input) {
        char chunk[8192];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, r.input)) > 0)
            r.source.append(chunk, n);
        if (std::ferror(r.input))
            report_unreadable_input(errno);
    }
    if (!r.scanner)
        lexer_create(&r);
    std::vector<char> fresh(r.source.begin(), r.source.end());
    fresh.resize(fresh.size() + 2, '\0');
    // The scanner lets go of the old text only here.
    lexer_use_buffer(r, fresh.data(), fresh.size(), false);
    r.buffer.swap(fresh);
    r.remaining = r.source.size();
}

// Puts text in front of the unread input; returns the count of unread
// characters before it.  The pushed characters stand where the current
// token began.  The scanner reads on from the pushed text: in place when
// the consumed text before the read position leaves room, else from a
// new copy of the rest.
std::size_t push_text(Reader& r, const std::string& text)
{
    const std::size_t before = r.remaining;
    const std::size_t length = text.size();
    const std::size_t content = r.buffer.size() - 2;
    const std::size_t at = content - before;   // the read position
    r.pushed.push_back({before, length, r.token_origin});
    r.remaining += length;
    if (length <= at) {
        std::memcpy(r.buffer.data() + (at - length), text.data(), length);
        lexer_use_buffer(r, r.buffer.data() + (at - length), content - (at - length) + 2, true);
        return before;
    }
    // Scanning from the read position first makes the rest whole (the
    // scanner ends each token with a NUL it takes back only then).
    lexer_use_buffer(r, r.buffer.data() + at, content - at + 2, true);
    std::vector<char> fresh;
    fresh.reserve(length + content - at + 2);
    fresh.insert(fresh.end(), text.begin(), text.end());
    fresh.insert(fresh.end(), r.buffer.begin() + static_cast<std::ptrdiff_t>(at), r.buffer.end());
    lexer_use_buffer(r, fresh.data(), fresh.size(), true);
    r.buffer.swap(fresh);
    return before;
}

// Whether the current token, a reference to `name`, lies inside an open
// expansion of `name`.  Expansions the token starts after are closed first.
bool expanding(Reader& r, const std::string& name)
{
    const std::size_t at = r.token_remaining;
    while (!r.expansions.empty() && r.expansions.back().tail >= at)
        r.expansions.pop_back();
    for (const Reader::Expansion& e : r.expansions)
        if (e.name == name)
            return true;
    return false;
}

bool compat(const Reader& r) { return r.settings.lex_compat || r.settings.posix_compat; }

// Reports a name or text that does not fit its 2048-byte buffer; the run
// fails at once.
[[noreturn]] void too_long(const char* msg, const char* arg = nullptr)
{
    if (arg)
        format_synerr(msg, arg);
    else
        synerr(msg);
    throw sorn_error{};
}

// ---------------------------------------------------------------------------
// Characters of a pattern.  In UTF-8 mode a character is a code point: a
// multi-byte sequence is one TOK_CHAR, \u gives one by number, \p{...} is
// a property class, and a byte above 127 that begins no well-formed
// sequence is an error.  A byte escape (\xC3, \303) still means that byte.
// ---------------------------------------------------------------------------
void malformed_utf8(unsigned char byte)
{
    char msg[80];
    std::snprintf(msg, sizeof msg, _("malformed UTF-8 in a pattern: byte \\x%02X"), byte);
    synerr(msg);
}

// \u{hex}, \uXXXX, \UXXXXXXXX (and \U{hex}); the scanner matched the
// letter in either case and four or eight digits after either.
int unicode_escape(Reader& r)
{
    std::string digits;
    if (r.text[2] == '{') {
        digits.assign(r.text + 3, r.length - 4);
    } else if (r.text[1] == 'u') {
        lexer_keep(r, 6);   // \u takes four digits; more are characters of their own
        digits.assign(r.text + 2, r.length - 2);
    } else if (r.length == 10) {
        digits.assign(r.text + 2, r.length - 2);
    } else {
        format_synerr(_("%s: \\U takes eight hexadecimal digits"), r.text);
        r.yylval = 0xFFFD;
        return TOK_CHAR;
    }
    const unsigned long value =
        digits.size() <= 8 ? std::strtoul(digits.c_str(), nullptr, 16) : MAX_CODE_POINT + 1UL;
    if (!is_scalar_value(static_cast<code_point>(value)) || value > MAX_CODE_POINT) {
        format_synerr(_("%s is not a Unicode scalar value"), r.text);
        r.yylval = 0xFFFD;
        return TOK_CHAR;
    }
    r.yylval = static_cast<int>(value);
    return TOK_CHAR;
}

// \p{name} or \P{name}: a class of UTF-8 mode, or an error (with the
// empty class, so that parsing goes on).  A string holds characters only.
int property_token(Reader& r, bool in_string)
{
    if (in_string) {
        format_synerr(_("a property class cannot stand in a string: %s"), r.text);
        r.yylval = 0xFFFD;
        return TOK_CHAR;
    }
    const std::string name(r.text + 3, r.length - 4);
    r.yylval = uclass_property(r.spec.uclasses, name, r.text[1] == 'P');
    if (r.yylval == 0) {
        format_synerr(_("unknown Unicode property %s"), r.text);
        r.yylval = uclass_new(r.spec.uclasses);
    }
    return TOK_PROPERTY;
}

}   // namespace

// ===========================================================================
// What the actions call.
// ===========================================================================
namespace act {

void begin_token(Reader& r, const char* text, std::size_t length)
{
    const std::size_t at = r.remaining;
    r.token_remaining = at;
    // Pushed text wholly before the token is gone.
    while (!r.pushed.empty() && r.pushed.back().tail >= at)
        r.pushed.pop_back();
    int origin = at > 0 && at <= r.source.size() ? static_cast<int>(r.source.size() - at) : -1;
    for (auto p = r.pushed.rbegin(); p != r.pushed.rend(); ++p)
        if (p->tail < at && at <= p->tail + p->length) {
            origin = p->origin;
            break;
        }
    r.token_origin = origin;
    r.text = text;
    r.length = length;
    r.remaining -= length;
}

void keep_token(Reader& r, std::size_t n)
{
    r.remaining += r.length - n;
    r.length = n;
}

void push_back(Reader& r, const std::string& text) { push_text(r, text); }

int next_file(Reader& r)
{
    if (yywrap(r) != 0)
        return 1;
    load(r);
    return 0;
}

// A fatal error of the generated scanner: its message, and the status of a
// jammed scanner.
// (Every start condition has a rule for any character, so the scanner
// never jams; this is for memory it cannot get.)
[[noreturn]] void fatal(const char* msg)
{
    std::fputs(msg, stderr);
    std::fputc('\n', stderr);
    throw sorn_exit{EXIT_STATUS_JAMMED};
}

void new_line(Reader&) { ++diagnostics.position.line; }
int line(Reader&) { return diagnostics.position.line; }
void set_line_from(Reader&, const char* digits) { diagnostics.position.line = myctoi(digits); }
void set_file_name(Reader&, const char* text, std::size_t length)
{
    diagnostics.position.file.assign(text + 1, length - 2);
}
void line_directive(Reader& r) { line_directive_out(r.settings, r.spec); }
void top_line_directive(Reader& r) { ::top_line_directive(r.settings, r.spec); }

// The end of the definitions section: close the definitions region, put a
// line directive for the %% line at the head of the prolog.
int end_of_definitions(Reader& r)
{
    r.sectnum = 2;
    r.bracelevel = 0;
    mark_defs1(r.spec);
    line_directive_out(r.settings, r.spec);
    return TOK_SECTION_END;
}

void end_of_prolog(Reader& r) { mark_prolog(r.spec); }
void end_of_input(Reader& r) { r.sectnum = 0; }

// The end of the rules section.
int end_of_rules(Reader& r)
{
    r.sectnum = 3;
    return 0;
}

void add_user_code(Reader& r, const char* text, std::size_t length, bool counts_lines)
{
    r.user_code.append(text, length);
    if (counts_lines && length > 0 && text[length - 1] == '\n')
        ++diagnostics.position.line;
}

void end_of_user_code(Reader& r) { r.sectnum = 0; }

void copy(Reader& r, const char* text) { add_user_action(r.spec, text); }
void collect_top(Reader& r, const char* text) { add_user_top(r.spec, text); }

// The REJECT and yymore checks: the scanner finds the words without regard
// to case; only the exact spelling counts.
void action_word(Reader& r, const char* text, bool reject_word)
{
    copy(r, text);
    if (reject_word && all_upper(text))
        r.spec.reject = true;
    else if (!reject_word && all_lower(text))
        r.spec.yymore_used = true;
}

// The line end of an action or code block: at brace level 0 it ends the
// action, and a rule's action is closed with the end of its case.
bool end_action_line(Reader& r)
{
    ++diagnostics.position.line;
    copy(r, std::string(r.text, r.length).c_str());
    if (r.bracelevel != 0)
        return false;
    if (r.doing_rule_action)
        add_action(r.spec, YY_BREAK);
    r.doing_rule_action = false;
    r.doing_codeblock = false;
    return true;
}

void error(Reader&, const char* msg) { synerr(msg); }
void error_with(Reader&, const char* msg, const char* arg) { format_synerr(msg, arg); }

// An unfinished string, class or repeat count: the error points at its
// opening character, where the construct the user left open begins.
void error_at_opener(const Reader& r, const char* msg)
{
    ErrorSpot at(r.opener_offset);
    synerr(msg);
}

void bad_character(Reader&, const char* text) { format_synerr(_("bad character: %s"), text); }

void unmatched_top_brace(const Reader& r)
{
    diagnostics.position.line = r.brace_start_line;
    synerr(_("Unmatched '{'"));
}

void set_array(Reader& r, bool on) { r.settings.yytext_is_array = on; }

// A name token (a start condition, in a declaration or a list).
void name_token(Reader& r, const char* text, std::size_t length, const char* too_long_msg)
{
    if (length >= MAX_NAME)
        too_long(too_long_msg);
    std::strcpy(r.nmstr, text);
}

void definition_name(Reader& r, const char* text, std::size_t length)
{
    if (length >= MAX_NAME)
        too_long(_("Definition name too long\n"));
    std::strcpy(r.nmstr, text);
}

// A definition's text, stored without its trailing blanks.
void definition_text(Reader& r, const char* text, std::size_t length)
{
    if (length >= MAX_NAME)
        too_long(_("Definition value for {%s} too long\n"), r.nmstr);
    std::string value(text);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    ndinstal(r.spec.symbols, r.nmstr, reinterpret_cast<const unsigned char*>(value.c_str()));
}

void bad_option(Reader&, const char* text) { format_synerr(_("unrecognized %%option: %s"), text); }

// A word of an %option line, as letters, digits, '_', '+' and '-' run.
// Of what it begins with, the longest wins: a keyword of the option list,
// "no" (which turns the sense), or a bad word (a letter followed by
// letters, '+' and '-', never starting with "no"; else its first
// character).  On equal lengths "no" comes first, then the keyword.
// Letters match in either case.
int option_word(Reader& r, const char* text, std::size_t length)
{
    const std::string word(text, length);
    auto lower = [&](std::size_t i) {
        return i < length ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[i]))) : '\0';
    };
    auto letter = [&](std::size_t i) { return lower(i) >= 'a' && lower(i) <= 'z'; };

    const std::size_t no = lower(0) == 'n' && lower(1) == 'o' ? 2 : 0;
    int keyword = -1;
    std::size_t keyword_length = 0;
    for (int k = 0; k < option_keyword_count(); ++k) {
        const std::size_t n = std::strlen(option_keyword(k));
        if (n > keyword_length && n <= length && strncasecmp(option_keyword(k), text, n) == 0) {
            keyword = k;
            keyword_length = n;
        }
    }
    std::size_t bad = 1;
    if (letter(0) && (lower(0) != 'n' || (letter(1) && lower(1) != 'o'))) {
        bad = lower(0) == 'n' ? 2 : 1;
        while (letter(bad) || lower(bad) == '+' || lower(bad) == '-')
            ++bad;
    }

    if (no >= keyword_length && no >= bad) {
        lexer_keep(r, no);
        r.option_sense = !r.option_sense;
        return SCAN_ON;
    }
    if (keyword_length >= bad) {
        lexer_keep(r, keyword_length);
        const int token = apply_option_keyword(r.settings, r.spec, keyword, r.option_sense);
        r.flags.set_global_case_ins(r.settings.caseins);
        return token ? token : SCAN_ON;
    }
    lexer_keep(r, bad);
    bad_option(r, r.text);
    return BAD_OPTION;
}

// A quoted option value.
int option_value(Reader& r, const char* text, std::size_t length)
{
    if (length - 2 >= MAX_NAME - 1)
        too_long(_("Option line too long\n"));
    std::strcpy(r.nmstr, std::string(text + 1, length - 2).c_str());
    return TOK_NAME;
}

bool skip_ws(Reader& r) { return r.flags.skip_ws(); }
bool compat_mode(Reader& r) { return compat(r); }
bool rule_open(Reader& r) { return r.in_rule; }
void end_rule_pattern(Reader& r) { r.in_rule = false; }
void set_continued(Reader& r, bool on) { r.continued_action = on; }
void push_flags(Reader& r) { r.flags.push(); }
void pop_flags(Reader& r) { r.flags.pop(); }

void set_flag(Reader& r, char flag, bool on)
{
    switch (flag) {
    case 'i': r.flags.set_case_ins(on); break;
    case 's': r.flags.set_dot_all(on); break;
    default: r.flags.set_skip_ws(on); break;
    }
}

// A {name} reference: the definition's text is pushed back into the input,
// in parentheses unless it must stay bare, and scanned again in the
// current state with the current flags.  True when the text begins with
// '^', which is then the line-start anchor.
bool expand_name(Reader& r, const char* text, std::size_t length)
{
    const char last = text[length - 1];
    const bool ends_in_space = last != '}';
    if (length >= MAX_NAME + 1)
        too_long(_("Input line too long\n"));
    std::string name(text + 1, length - 1);
    name.erase(name.find('}'));
    std::strcpy(r.nmstr, name.c_str());

    const unsigned char* found = ndlookup(r.spec.symbols, r.nmstr);
    if (!found) {
        format_synerr(_("undefined definition {%s}"), r.nmstr);
        return false;
    }
    // A definition that refers to itself, directly or through others,
    // would expand without end.
    if (expanding(r, name)) {
        format_synerr(_("definition {%s} refers to itself"), r.nmstr);
        throw sorn_error{};
    }
    const std::string def(reinterpret_cast<const char*>(found));
    const bool anchored = !def.empty() && def.front() == '^';
    const bool bare = r.settings.lex_compat || anchored || (!def.empty() && def.back() == '$');
    std::string pushed = bare ? def : "(" + def + ")";
    if (ends_in_space)
        pushed += last;   // the character after the reference is read again
    const std::size_t tail = push_text(r, pushed) + (ends_in_space ? 1 : 0);
    r.expansions.push_back({name, tail});
    return bare && anchored;
}

// One byte of a pattern.
int pattern_byte(Reader& r, const char* text)
{
    const auto byte = static_cast<unsigned char>(text[0]);
    r.yylval = byte;
    if (r.settings.utf8_mode && byte >= 0x80) {
        malformed_utf8(byte);
        r.yylval = UTF8_RAW_BYTE + byte;
    }
    return TOK_CHAR;
}

// An escape sequence.
int escape_token(Reader& r, const char* text)
{
    const auto* esc = reinterpret_cast<const unsigned char*>(text);
    r.yylval = myesc(esc);
    if (!r.settings.utf8_mode)
        return TOK_CHAR;
    if (esc[1] >= 0x80) {
        malformed_utf8(esc[1]);
        r.yylval = UTF8_RAW_BYTE + esc[1];
    } else if (r.yylval >= 0x80) {
        r.yylval += UTF8_RAW_BYTE;   // a byte escape: the byte itself
    } else if (esc[1] != '\0' && std::strchr("uUpP", esc[1])) {
        format_synerr(_("incomplete escape %s in UTF-8 mode"), text);
    }
    return TOK_CHAR;
}

// A multi-byte sequence (plain or escaped), \u, \p.  Without UTF-8 mode
// the first byte, or the escape of the first character, is the token and
// the rest is scanned again, so every byte is a character as always.
int utf8_token(Reader& r, Utf8Rule rule, bool in_string)
{
    if (!r.settings.utf8_mode) {
        const bool plain = rule == Utf8Rule::character;
        lexer_keep(r, plain ? 1 : 2);
        r.yylval = plain ? static_cast<unsigned char>(r.text[0])
                         : myesc(reinterpret_cast<const unsigned char*>(r.text));
        return TOK_CHAR;
    }
    if (rule == Utf8Rule::code_point)
        return unicode_escape(r);
    if (rule == Utf8Rule::property)
        return property_token(r, in_string);
    const std::size_t skip = rule == Utf8Rule::escaped_character ? 1 : 0;   // the backslash
    code_point c = 0;
    utf8_decode(reinterpret_cast<const unsigned char*>(r.text) + skip, r.length - skip, c);
    r.yylval = static_cast<int>(c);
    return TOK_CHAR;
}

int repeat_count(Reader& r, const char* text)
{
    r.yylval = myctoi(text);
    return TOK_NUMBER;
}

int bad_class_expression(Reader&, const char* text)
{
    format_synerr(_("bad character class expression: %s"), text);
    return TOK_CLASS_ALNUM;
}

}   // namespace act

// ===========================================================================
// Entry points.
// ===========================================================================

Reader::Reader(Settings& settings, Specification& spec) : settings(settings), spec(spec)
{
    flags.set_global_case_ins(settings.caseins);
    diagnostics.position.reader = this;
}

Reader::~Reader()
{
    if (diagnostics.position.reader == this)
        diagnostics.position.reader = nullptr;
    lexer_destroy(scanner);
    if (input && input_is_ours)
        std::fclose(input);
    if (skelfile)
        std::fclose(skelfile);
}

// The scanner: runs rules until an action returns a token; at the end of
// the last input file, the current state's end-of-input action.
int sornscan(Reader& r)
{
    if (!r.posix_checked) {
        r.posix_checked = true;
        if (std::getenv("POSIXLY_CORRECT"))
            r.settings.posix_compat = true;
    }
    if (!r.loaded)
        load(r);
    return lexer_next(r.scanner);
}

// After the parse: the user-code section, if the rules ended with a "%%"
// line, read to the end of the input into the Specification.  Messages
// after reading go on naming the place where the rules section ended.
void read_user_code(Reader& r)
{
    if (r.sectnum != 3)
        return;
    Specification& spec = r.spec;
    spec.has_user_code = true;
    spec.user_code_file = diagnostics.position.file;
    spec.user_code_line = diagnostics.position.line;
    (void) sornscan(r);
    spec.user_code = std::move(r.user_code);
    r.user_code.clear();
    diagnostics.position.file = spec.user_code_file;
    diagnostics.position.line = spec.user_code_line;
}

void set_input_file(Reader& r, const char* file)
{
    if (r.input && r.input_is_ours)
        std::fclose(r.input);
    r.input_is_ours = false;
    if (file && std::strcmp(file, "-") != 0) {
        diagnostics.position.file = file;
        r.input = std::fopen(file, "r");
        if (!r.input) {
            // A missing file keeps its message of old; any other failure
            // names the system's reason.
            if (errno == ENOENT)
                lerrsf(_("can't open %s"), file);
            lerrsf_errno(_("can't open %s"), file, errno);
        }
        r.input_is_ours = true;
        // A directory opens but cannot be read: say so before any output.
        struct stat st;
        if (fstat(fileno(r.input), &st) == 0 && S_ISDIR(st.st_mode))
            report_unreadable_input(EISDIR);
    } else {
        r.input = stdin;
        diagnostics.position.file = "<stdin>";
    }
    diagnostics.position.line = 1;
    r.loaded = false;
    r.source.clear();
    r.pushed.clear();
    r.expansions.clear();
}

void open_first_input(Reader& r)
{
    set_input_file(r, r.settings.num_input_files > 0 ? r.settings.input_files[0] : nullptr);
}

// At the end of an input file: go on with the next one, if any.
int yywrap(Reader& r)
{
    if (--r.settings.num_input_files > 0) {
        ++r.settings.input_files;
        set_input_file(r, r.settings.input_files[0]);
        return 0;
    }
    return 1;
}

// Diagnostics ask where the current token stands in the current file.
int scan_token_offset(const Reader& r) { return r.token_origin; }

// The current token's offset while a pattern of the rules section is being
// scanned, else -1: messages about other text get no caret.
int scan_error_offset(const Reader& r)
{
    if (!r.scanner || !lexer_in_pattern_state(lexer_state(r.scanner)))
        return -1;
    return r.sectnum == 2 ? r.token_origin : -1;
}
