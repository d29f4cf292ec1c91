// common.h: constants, exit statuses and array growth shared by every area.
#ifndef SORN_COMMON_H
#define SORN_COMMON_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libintl.h>

#include "sornint.h"
#include "settings.h"
#include "tokens.h"

#define _(String) gettext(String)

// ---------------------------------------------------------------------------
// Special values shared by the automaton code.
// ---------------------------------------------------------------------------
constexpr int EPS_SYMBOL = 257;                 // transchar of an epsilon NFA state
constexpr int NO_TRANS = 0;                     // no state / no transition
constexpr int KIND_NORMAL = 1;                  // state_type / rule_type values
constexpr int KIND_TRAILING = 2;
constexpr int JAM_MARK = -32766;                // no default in compressed tables
constexpr int YY_TRAILING_HEAD_MASK = 0x4000;   // accepting number of a trailing-context head
constexpr int YY_TRAILING_MASK = 0x2000;        // accepting number of a variable-trail rule

// ---------------------------------------------------------------------------
// The ways out of a run (caught by generate, main.cpp).
//
// An ending other than the normal one throws sorn_exit with the exit
// status.  An error report (sornerror and the functions built on it)
// throws sorn_error: the run has failed, and the driver, which owns the
// run's records, still does its closing duties (the files of the failed
// run removed, the reports written).  Any other sorn_exit (--help, a fatal
// internal error, a command-line error) ends the run as it stands.  Being
// exceptions, both run destructors on the way out.  A filter stage never
// lets either escape: a forked child ends with _exit, a stage thread fails
// its stage.
// ---------------------------------------------------------------------------
constexpr int EXIT_STATUS_SUCCESS = 0;   // the run did what it was asked
constexpr int EXIT_STATUS_FAILURE = 1;   // an error was reported, or a filter stage failed
constexpr int EXIT_STATUS_JAMMED = 2;    // the input scanner found no rule (a fault of sorn)

struct sorn_exit {
    int status;   // one of the EXIT_STATUS_ values
};

struct sorn_error : sorn_exit {
    sorn_error() : sorn_exit{EXIT_STATUS_FAILURE} {}
};

// ---------------------------------------------------------------------------
// Array allocation (misc.cpp).
//
// The growable arrays are std::vectors whose size is their capacity; the
// owner raises its capacity variable by its fixed step, counts the growth in
// its own growths member (summed for -v) and calls reallocate_array for each
// of its arrays.  New elements are value-initialised (zero).
// ---------------------------------------------------------------------------

template <typename T>
void allocate_array(std::vector<T>& array, int size)
{
    array.assign(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

template <typename T>
void reallocate_array(std::vector<T>& array, int size)
{
    array.resize(static_cast<std::size_t>(size < 0 ? 0 : size), T{});
}

#endif
