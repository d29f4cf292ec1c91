// scan_support.h: what the input scanner's actions (scan.l) reach.
//
// The scanner generated from scan.l is reentrant; its extra record is a
// ScanReader, which holds the text being read and the flags its states
// keep between tokens.  The actions call the functions of namespace act
// (scan.cpp) for everything that touches the rest of the generator: the
// action buffer, the definitions and start conditions, the option
// settings, the scan flags and the messages.  The lexer_* functions are
// the other direction: the few things scan.cpp asks of the generated
// scanner, defined in scan.l's last section.
#ifndef SORN_SCAN_SUPPORT_H
#define SORN_SCAN_SUPPORT_H

#include "tokens.h"

#include <cstddef>
#include <string>
#include <vector>

#include <libintl.h>
#ifndef _
#define _(String) gettext(String)
#endif

// The reading state of one run: the scanner's extra record.
struct ScanReader {
    void* scanner = nullptr;       // the generated scanner's handle

    // The text being scanned: the unread part of the current file, with
    // text pushed back in front of it ({name} expansions).  The scanner
    // reads it in place (two NULs end it); `remaining` counts the
    // characters from the read position to its end, which stays the end
    // of the file whatever is pushed back or given back.
    std::vector<char> buffer;
    std::string source;            // the current file as it was read
    bool loaded = false;           // the current file has been read into buffer
    std::size_t remaining = 0;
    const char* text = nullptr;    // the current token, `length` characters
    std::size_t length = 0;
    std::size_t token_remaining = 0;   // `remaining` where the current token began
    int token_origin = -1;         // file offset of the current token, -1: none

    // Pushed-back text holds the characters from `tail` + 1 to `tail` +
    // `length` counted from the end; for diagnostics they stand at
    // `origin`.  An expansion of a definition stays open while the read
    // position is inside its text.
    struct Pushed {
        std::size_t tail;
        std::size_t length;
        int origin;
    };
    struct Expansion {
        std::string name;
        std::size_t tail;
    };
    std::vector<Pushed> pushed;        // innermost last
    std::vector<Expansion> expansions;  // innermost last

    // The states' flags.
    bool indented_code = false;    // the code block came from an indented line
    int defs_code_next_line = 0;   // the line that follows the last copied code line
    int bracelevel = 0;            // brace depth of the code being copied
    bool didadef = false;          // a definition text was seen on this line
    bool option_sense = false;     // sense of the next option keyword
    bool doing_rule_action = false;   // the action being copied belongs to a rule
    bool doing_codeblock = false;  // a %{ %} block between rules is being copied
    int brace_depth = 0;           // brace depth inside %top
    int brace_start_line = 0;      // line of the %top that opened the block
    int opener_offset = -1;        // file offset of the '"', '[' or '{' last opened in a pattern
    std::string user_code;         // the user-code section as it is read
};

// The generated scanner, as scan.cpp drives it (scan.l).
void* lexer_create(ScanReader* reader);
void lexer_destroy(void* scanner);
int lexer_next(void* scanner);                 // the next token, 0 at the end
int lexer_state(void* scanner);                // the current start condition
void lexer_keep(ScanReader& r, std::size_t n);  // yyless(n)
// Scans size bytes at base from now on (the last two are NUL); the
// beginning-of-line state carries over when keep_bol is set, else a line
// begins.
void lexer_use_buffer(ScanReader& r, char* base, std::size_t size, bool keep_bol);

// The start conditions scan.cpp tells apart (scan.l numbers them).
bool lexer_in_pattern_state(int state);

namespace act {

// No token: the scanner goes on.
constexpr int SCAN_ON = -1;
// An unrecognised %option word: the rest of its line is skipped.
constexpr int BAD_OPTION = -2;

// Token bookkeeping, before every action, and after yyless.
void begin_token(ScanReader& r, const char* text, std::size_t length);
void keep_token(ScanReader& r, std::size_t n);

// Input.
void push_back(ScanReader& r, const std::string& text);
int next_file();                       // 0: the next input file is current
[[noreturn]] void fatal(const char* msg);   // the scanner cannot go on

// Lines and sections.
void new_line();                       // the line count goes on by one
int line();
void set_line_from(const char* digits);
void set_file_name(const char* text, std::size_t length);   // a quoted name
void line_directive();                 // a #line for the current input line
void top_line_directive();
int end_of_definitions(ScanReader& r);
void end_of_prolog(ScanReader& r);
void end_of_input();                   // no section follows
int end_of_rules();
void add_user_code(ScanReader& r, const char* text, std::size_t length, bool counts_lines);
void end_of_user_code(ScanReader& r);

// Copied text.
void copy(const char* text);           // to the action buffer
void collect_top(const char* text);    // to the %top text
void action_word(const char* text, bool reject_word);   // REJECT, yymore
bool end_action_line(ScanReader& r);   // true: the action has ended

// Messages.
void error(const char* msg);
void error_with(const char* msg, const char* arg);
void error_at_opener(const ScanReader& r, const char* msg);
void bad_character(const char* text);
void unmatched_top_brace(const ScanReader& r);

// Definitions section.
void set_array(bool on);
void name_token(const char* text, std::size_t length, const char* too_long_msg);
void definition_name(const char* text, std::size_t length);
void definition_text(const char* text, std::size_t length);
// A word of an %option line: a keyword (SCAN_ON, or the token of a value
// keyword), a "no" (SCAN_ON) or a bad word (BAD_OPTION, reported).  Only
// the part that is one of these is kept.
int option_word(ScanReader& r, const char* text, std::size_t length);
int option_value(const char* text, std::size_t length);
void bad_option(const char* text);

// Patterns.
bool skip_ws();
bool compat_mode();
bool rule_open();                      // a rule's pattern is being read
void end_rule_pattern();
void set_continued(bool on);           // the rule ended with '|'
void push_flags();
void pop_flags();
void set_flag(char flag, bool on);
bool expand_name(ScanReader& r, const char* text, std::size_t length);   // true: anchored
int pattern_byte(const char* text);
int escape_token(const char* text);
enum class Utf8Rule { character, escaped_character, code_point, property };
int utf8_token(ScanReader& r, Utf8Rule rule, bool in_string);
int repeat_count(const char* text);
int bad_class_expression(const char* text);

}   // namespace act

#endif
