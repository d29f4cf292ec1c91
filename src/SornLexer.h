// SornLexer.h: the classes of the C++ scanners that sorn generates (-+).
//
// A C++ scanner is a class, yySornLexer, whose member functions the
// generated file defines; with a prefix (-P foo) the class is named after
// it, fooSornLexer.  Every scanner class derives from SornLexer, which holds
// what all of them share (the token text and length, the line number, the
// debug flag) and the virtual interface, so that a program can drive any
// of its scanners through a SornLexer pointer.
//
// Including this header declares SornLexer once and then one scanner
// class: the one the macro yySornLexer names, or yySornLexer itself when
// the macro is not defined.  A program with differently prefixed scanners
// includes it once per scanner:
//
//     #define yySornLexer fooSornLexer
//     #include <SornLexer.h>
//     #undef yySornLexer
//     #define yySornLexer barSornLexer
//     #include <SornLexer.h>
//     #undef yySornLexer
//
// The default class yySornLexer is declared only once however often the
// header is included; a class named through the macro is declared at every
// inclusion, so each prefix must be included only once per translation unit.

#ifndef SORN_LEXER_BASE_DECLARED
#define SORN_LEXER_BASE_DECLARED

#include <cstddef>
#include <iostream>

// The null pointer, as nullptr where the language has it.
#if __cplusplus >= 201103L
#define YY_SORN_NULL nullptr
#else
#define YY_SORN_NULL 0
#endif

extern "C++" {

struct yy_buffer_state;
typedef struct yy_buffer_state* YY_BUFFER_STATE;
typedef size_t yy_size_t;
typedef int yy_state_type;

// The part every scanner class shares.
class SornLexer
{
public:
    virtual ~SornLexer() { }

    const char* YYText() const { return yytext; }   // the current token
    yy_size_t YYLeng() const { return yyleng; }      // its length

    virtual void yy_switch_to_buffer( YY_BUFFER_STATE new_buffer ) = 0;
    virtual YY_BUFFER_STATE yy_create_buffer( std::istream* s, int size ) = 0;
    virtual void yy_delete_buffer( YY_BUFFER_STATE b ) = 0;
    virtual void yyrestart( std::istream* s ) = 0;

    // The next token, or 0 at the end of the input.
    virtual int yylex() = 0;

    // Scan new_in (and write to new_out, when given) from its start.
    int yylex( std::istream* new_in, std::ostream* new_out = YY_SORN_NULL )
    {
        switch_streams( new_in, new_out );
        return yylex();
    }

    // Read new_in from its start (when given); write to new_out (when given).
    virtual void switch_streams( std::istream* new_in = YY_SORN_NULL, std::ostream* new_out = YY_SORN_NULL ) = 0;

    int lineno() const { return yylineno; }
    int debug() const { return yy_sorn_debug; }
    void set_debug( int flag ) { yy_sorn_debug = flag; }

protected:
    SornLexer() : yytext( YY_SORN_NULL ), yyleng( 0 ), yylineno( 1 ), yy_sorn_debug( 0 ) { }

    char* yytext;        // the current token, NUL-terminated in the buffer
    yy_size_t yyleng;    // its length
    int yylineno;        // line count (kept with the yylineno option)
    int yy_sorn_debug;   // non-zero: trace every match (scanners made with -d)

private:
    SornLexer( const SornLexer& );              // scanners are not copied
    SornLexer& operator=( const SornLexer& );
};

}  // extern "C++"

#endif  // SORN_LEXER_BASE_DECLARED

#if defined(yySornLexer) || !defined(SORN_LEXER_DEFAULT_DECLARED)
#ifndef yySornLexer
#define SORN_LEXER_DEFAULT_DECLARED
#endif

// Marks the members that implement SornLexer's interface.
#ifndef YY_SORN_OVERRIDE
#if __cplusplus >= 201103L
#define YY_SORN_OVERRIDE override
#else
#define YY_SORN_OVERRIDE
#endif
#endif

extern "C++" {

// One generated scanner.  Its members behave like the functions and state
// of a C scanner of the same names.
class yySornLexer : public SornLexer
{
public:
    // Scan arg_yyin and write to arg_yyout; null means the standard streams.
    yySornLexer( std::istream* arg_yyin = YY_SORN_NULL, std::ostream* arg_yyout = YY_SORN_NULL );
    virtual ~yySornLexer() YY_SORN_OVERRIDE;

    void yy_switch_to_buffer( YY_BUFFER_STATE new_buffer ) YY_SORN_OVERRIDE;
    YY_BUFFER_STATE yy_create_buffer( std::istream* s, int size ) YY_SORN_OVERRIDE;
    void yy_delete_buffer( YY_BUFFER_STATE b ) YY_SORN_OVERRIDE;
    void yyrestart( std::istream* s ) YY_SORN_OVERRIDE;

    void yypush_buffer_state( YY_BUFFER_STATE new_buffer );
    void yypop_buffer_state();

    using SornLexer::yylex;
    virtual int yylex() YY_SORN_OVERRIDE;
    virtual void switch_streams( std::istream* new_in, std::ostream* new_out = YY_SORN_NULL ) YY_SORN_OVERRIDE;

    // Called at the end of each input: non-zero ends the scan.  Defined by
    // the user, or by the scanner with the noyywrap option.
    virtual int yywrap();

protected:
    // Input, output and errors; override them to change how the scanner
    // reads, writes or fails.
    virtual int LexerInput( char* buf, int max_size );
    virtual void LexerOutput( const char* buf, int size );
    virtual void LexerError( const char* msg );

    void yyunput( int c, char* buf_ptr );
    int yyinput();

    void yy_load_buffer_state();
    void yy_init_buffer( YY_BUFFER_STATE b, std::istream* s );
    void yy_flush_buffer( YY_BUFFER_STATE b );
    void yy_ensure_buffer();          // a current buffer, made on yyin if needed
    void yy_set_no_buffer();          // the placeholder for a deleted or popped last buffer
    void yy_delete_buffer_stack();    // every buffer and the stack
    void yy_less( long long n );      // yyless()

    void yy_push_state( int new_state );
    void yy_pop_state();
    int yy_top_state();

    yy_state_type yy_get_previous_state();
    yy_state_type yy_try_NUL_trans( yy_state_type current_state );
    int yy_get_next_buffer();

    std::istream* yyin;            // input source
    std::ostream* yyout;           // output sink

    char yy_hold_char;             // the character under the NUL ending yytext
    yy_size_t yy_n_chars;          // characters in the current buffer
    char* yy_c_buf_p;              // scan position
    int yy_init;                   // 0 before the first yylex(), 2 while it must find a buffer, else 1
    int yy_start;                  // start state: 1 + 2 * start condition
    int yy_did_buffer_switch_on_eof;   // yywrap() switched buffers

    size_t yy_buffer_stack_top;    // index of the current buffer
    size_t yy_buffer_stack_max;    // capacity of the buffer stack
    YY_BUFFER_STATE* yy_buffer_stack;
    YY_BUFFER_STATE yy_no_buffer;  // stands in the stack while there is no buffer
    int yyensure_buffer_stack();

    int yy_start_stack_ptr;        // start-condition stack: entries in use
    int yy_start_stack_depth;      // its capacity
    int* yy_start_stack;

    // Backing up: the last accepting state and where it was reached.
    yy_state_type yy_last_accepting_state;
    char* yy_last_accepting_cpos;

    // REJECT and variable trailing context.
    yy_state_type* yy_state_buf;   // one state per character of the token
    yy_size_t yy_state_buf_max;    // its entries
    yy_state_type* yy_state_ptr;
    char* yy_full_match;
    int* yy_full_state;
    int yy_full_lp;
    int yy_lp;
    int yy_looking_for_trail_begin;

    // yymore().
    int yy_more_flag;
    yy_size_t yy_more_len;
    int yy_more_offset;
    int yy_prev_more_offset;

    // A token that ran into the end of the data: its length then, the
    // state reached, and its last accepting position (plus one) and state.
    yy_size_t yy_resume_len;
    yy_state_type yy_resume_state;
    yy_size_t yy_resume_accept;
    yy_state_type yy_resume_accept_state;
};

}  // extern "C++"

#endif
