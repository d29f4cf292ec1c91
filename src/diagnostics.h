// diagnostics.h: messages, carets and internal errors (misc.cpp).
#ifndef SORN_DIAGNOSTICS_H
#define SORN_DIAGNOSTICS_H

#include "common.h"

// ===========================================================================
// SECTION diagnostics, buffers and output primitives (misc.cpp, buf.cpp,
// options.cpp, scanopt.cpp)
//
// Every message, every piece of collected text and every byte of generated
// output goes through the functions declared here.  Message texts are
// looked up in the catalogue (_()) by the caller; the functions format into
// 2048-byte buffers and cut longer results.
// ===========================================================================

// Where located messages point: the input file and line being read, kept
// by the reader (reader.h) while it reads; after reading it stays at the
// end of the rules section.  While a Reader reads, `reader` is it, and a
// caret can show its text.
struct Reader;
struct InputPosition {
    std::string file;                // name of the file being read ("<stdin>"); empty before the first
    int line = 0;                    // line being read, from 1 in every file
    const Reader* reader = nullptr;  // the reading in progress, else null
};

// Diagnostics (misc.cpp).  Run-level errors print "%s: %s\n" with the
// program name; located messages print "%s:%d: %s\n" with the name of the
// input being read (diagnostics.position).

// What the messages of a run follow and remember.
struct Diagnostics {
    // The run's settings (program name, nowarn, caret style); null: the defaults.
    const Settings* settings = nullptr;
    InputPosition position;          // the place located messages name
    // Offset in the current file that a located message is about, -1 = none.
    int error_spot = -1;
    // A syntax error was reported; readin fails the run after the parse.
    int syntaxerror = 0;
    int stderr_is_tty = -1;               // whether carets go to a terminal, asked once a run; -1 not yet
};
// The diagnostics of the run in progress, the one record of a run that
// stays global.  Messages are reported from every stage and deep inside
// each (the character-class and NFA builders' warnings, the parser's
// error recovery, the option effects), most of them from places that hold
// no other record of the run: a parameter threaded through all of them for
// the messages alone would hide the data the stages really pass on.
// sorninit starts it afresh and points it at the run's settings; the
// run's records take their settings back when they end.
extern Diagnostics diagnostics;

[[noreturn]] void sornerror(const char* msg);                    // report, then throw sorn_error
[[noreturn]] void sornfatal(const char* msg);                    // report, fail without closing duties
[[noreturn]] void lerrif(const char* msg, int arg);              // format msg with arg, sornerror
[[noreturn]] void lerrsf(const char* msg, const char* arg);      // format msg with arg, sornerror
[[noreturn]] void lerrsf_fatal(const char* msg, const char* arg);// format msg with arg, sornfatal
[[noreturn]] void lerrsf_errno(const char* msg, const char* file, int error);   // lerrsf, "file: reason"
void line_pinpoint(const char* str, int line);                   // "file:line: str"
void pinpoint_message(const char* str);                          // line_pinpoint at the input line
void format_pinpoint_message(const char* msg, const char* arg);
void synerr(const char* str);                                    // syntaxerror = 1, pinpoint_message
void format_synerr(const char* msg, const char* arg);
void line_warning(const char* str, int line);                    // "warning, str" unless nowarn
void warn(const char* str);                                      // line_warning at the input line
void format_warn(const char* msg, const char* arg);

// Carets.  A located message about a pattern can show the specification
// line it is about with a caret under the column where the problem starts,
// below its usual first line.  While an ErrorSpot lives, located messages
// are about the given offset in the current input file; a syntax error
// without one is about the token being scanned (scan_error_offset).
// diagnostics_style (a setting) says when the caret is shown.

class ErrorSpot {
public:
    explicit ErrorSpot(int offset);   // -1: no place
    ~ErrorSpot();
    ErrorSpot(const ErrorSpot&) = delete;
    ErrorSpot& operator=(const ErrorSpot&) = delete;

private:
    int saved_;                       // the spot in force before this one
};

// The internal-error report: "prog: fatal internal error at MODULE:LINE MSG",
// then throw EXIT_STATUS_FAILURE.  Use the macro so that the check's place is named.
[[noreturn]] void internal_error_report(const char* file, int line, const char* msg);
#define internal_error_at(msg) internal_error_report(__FILE__, __LINE__, (msg))

#endif
