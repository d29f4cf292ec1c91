// scanopt.h: a small table-driven command-line option scanner.
//
// The caller describes its options in a table of optspec_t rows; the
// scanner walks the argument vector and, on each call of scanopt(), returns
// the r_val of the next option with its argument, 0 when the options have
// ended, or a negative error code after printing a message.  It accepts
// short options (grouped: "-tv"), long options ("--name", "--name=value"),
// unambiguous prefixes of long options and the end marker "--".  Options
// may follow operands: the scanner passes over operands and, as it goes,
// moves them behind the options it has read, so that when the options end
// every operand stands, in its order, from the returned index on ("--"
// ends the options; what follows it is an operand whatever it looks like).
//
// Entry points: scanopt_init, scanopt, scanopt_destroy.  The scanner knows
// nothing of the generator's settings.
#ifndef SORN_SCANOPT_H
#define SORN_SCANOPT_H

#include <memory>
#include <vector>

// One row of an option table.  The table ends with an all-zero row.
struct optspec_t {
    const char* opt_fmt;   // as in help texts: "-x", "-x ARG", "-x[LETTERS]", "--name[=ARG]", ...
    int r_val;             // value returned for the option; equal values are synonyms; > 0
    const char* desc;      // description, may be null
};

// Flags of scanopt_init.
constexpr int SCANOPT_NO_ERR_MSG = 0x01;   // print no error messages

// Negative results of scanopt.
enum scanopt_err_t {
    SCANOPT_ERR_OPT_UNRECOGNIZED = -1,   // no row matches
    SCANOPT_ERR_OPT_AMBIGUOUS = -2,      // a long-option prefix matches several options
    SCANOPT_ERR_ARG_NOT_FOUND = -3,      // a required argument is missing
    SCANOPT_ERR_ARG_NOT_ALLOWED = -4,    // "--name=value" for an option that takes none
};

// What the scanner derived from one table row.
struct scanopt_aux {
    int flags;      // ARG_NONE 1, ARG_REQ 2, ARG_OPT 4, IS_LONG 8
    int namelen;    // length of the option's name (1 for short options)
    int printlen;   // length of opt_fmt
};

// The scanner state.  Callers treat it as opaque.
struct scanopt_t {
    const optspec_t* options = nullptr;   // the caller's table (not copied)
    std::vector<scanopt_aux> aux;         // one entry per row
    int optc = 0;                         // rows before the terminator
    int argc = 0;                         // argument count
    char** argv = nullptr;                // argument vector (not copied)
    int index = 1;                        // argument being scanned
    int subscript = 0;                    // place in a group of short options; 0 at an argument's start
    int first_operand = 1;                // operands passed over: argv[first_operand..last_operand)
    int last_operand = 1;
    char no_err_msg = 0;                  // messages suppressed
    char has_long = 0;                    // the table holds a long option
    char has_short = 0;                   // the table holds a short option
};

// Builds a scanner over `options` and the argument vector; null when a row
// of the table is malformed (its text does not start with '-' and name an
// option, or its r_val is not positive).
std::unique_ptr<scanopt_t> scanopt_init(const optspec_t* options, int argc, char** argv, int flags);

// The next option: its r_val (> 0), 0 at the end of the options, or a
// negative scanopt_err_t.  *arg receives the argument or null, *optindex the
// index of the argument examined (after the end: of the first operand).
// The argument vector is reordered as the operands are passed over.
// Either pointer may be null.
int scanopt(scanopt_t* svoid, char** arg, int* optindex);

// Releases the scanner (not the caller's table or vector); returns 0.
int scanopt_destroy(std::unique_ptr<scanopt_t>& svoid);

#endif
