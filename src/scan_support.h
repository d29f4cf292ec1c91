// scan_support.h: what the input scanner's actions (scan.l) reach.
//
// The scanner generated from scan.l is reentrant; its extra record is the
// Reader (reader.h), which holds the text being read, the flags its states
// keep between tokens and the records reading fills.  The actions call the
// functions of namespace act (scan.cpp), each with the Reader, for
// everything that touches the rest of the generator: the action buffer,
// the definitions and start conditions, the option settings, the scan
// flags and the messages.  The lexer_* functions are
// the other direction: the few things scan.cpp asks of the generated
// scanner, defined in scan.l's last section.
#ifndef SORN_SCAN_SUPPORT_H
#define SORN_SCAN_SUPPORT_H

#include "reader.h"
#include "tokens.h"

#include <cstddef>
#include <string>
#include <vector>

#include <libintl.h>
#ifndef _
#define _(String) gettext(String)
#endif

// The generated scanner, as scan.cpp drives it (scan.l).
void* lexer_create(Reader* reader);
void lexer_destroy(void* scanner);
int lexer_next(void* scanner);                 // the next token, 0 at the end
int lexer_state(void* scanner);                // the current start condition
void lexer_keep(Reader& r, std::size_t n);  // yyless(n)
// Scans size bytes at base from now on (the last two are NUL); the
// beginning-of-line state carries over when keep_bol is set, else a line
// begins.
void lexer_use_buffer(Reader& r, char* base, std::size_t size, bool keep_bol);

// The start conditions scan.cpp tells apart (scan.l numbers them).
bool lexer_in_pattern_state(int state);

namespace act {

// No token: the scanner goes on.
constexpr int SCAN_ON = -1;
// An unrecognised %option word: the rest of its line is skipped.
constexpr int BAD_OPTION = -2;

// Token bookkeeping, before every action, and after yyless.
void begin_token(Reader& r, const char* text, std::size_t length);
void keep_token(Reader& r, std::size_t n);

// Input.
void push_back(Reader& r, const std::string& text);
int next_file(Reader& r);              // 0: the next input file is current
[[noreturn]] void fatal(const char* msg);   // the scanner cannot go on

// Lines and sections.
void new_line(Reader& r);              // the line count goes on by one
int line(Reader& r);
void set_line_from(Reader& r, const char* digits);
void set_file_name(Reader& r, const char* text, std::size_t length);   // a quoted name
void line_directive(Reader& r);        // a #line for the current input line
void top_line_directive(Reader& r);
int end_of_definitions(Reader& r);
void end_of_prolog(Reader& r);
void end_of_input(Reader& r);          // no section follows
int end_of_rules(Reader& r);
void add_user_code(Reader& r, const char* text, std::size_t length, bool counts_lines);
void end_of_user_code(Reader& r);

// Copied text.
void copy(Reader& r, const char* text);          // to the action buffer
void collect_top(Reader& r, const char* text);   // to the %top text
void action_word(Reader& r, const char* text, bool reject_word);   // REJECT, yymore
bool end_action_line(Reader& r);       // true: the action has ended

// Messages.
void error(Reader& r, const char* msg);
void error_with(Reader& r, const char* msg, const char* arg);
void error_at_opener(const Reader& r, const char* msg);
void bad_character(Reader& r, const char* text);
void unmatched_top_brace(const Reader& r);

// Definitions section.
void set_array(Reader& r, bool on);
void name_token(Reader& r, const char* text, std::size_t length, const char* too_long_msg);
void definition_name(Reader& r, const char* text, std::size_t length);
void definition_text(Reader& r, const char* text, std::size_t length);
// A word of an %option line: a keyword (SCAN_ON, or the token of a value
// keyword), a "no" (SCAN_ON) or a bad word (BAD_OPTION, reported).  Only
// the part that is one of these is kept.
int option_word(Reader& r, const char* text, std::size_t length);
int option_value(Reader& r, const char* text, std::size_t length);
void bad_option(Reader& r, const char* text);

// Patterns.
bool skip_ws(Reader& r);
bool compat_mode(Reader& r);
bool rule_open(Reader& r);             // a rule's pattern is being read
void end_rule_pattern(Reader& r);
void set_continued(Reader& r, bool on);   // the rule ended with '|'
void push_flags(Reader& r);
void pop_flags(Reader& r);
void set_flag(Reader& r, char flag, bool on);
bool expand_name(Reader& r, const char* text, std::size_t length);   // true: anchored
int pattern_byte(Reader& r, const char* text);
int escape_token(Reader& r, const char* text);
enum class Utf8Rule { character, escaped_character, code_point, property };
int utf8_token(Reader& r, Utf8Rule rule, bool in_string);
int repeat_count(Reader& r, const char* text);
int bad_class_expression(Reader& r, const char* text);

}   // namespace act

#endif
