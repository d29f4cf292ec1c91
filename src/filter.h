// filter.h: output filters and the #line repair's regular expressions (filter.cpp, regex.cpp).
#ifndef SORN_FILTER_H
#define SORN_FILTER_H

#include <memory>
#include <regex.h>

#include "common.h"

// ===========================================================================
// SECTION output filters (filter.cpp, regex.cpp)
//
// Everything written to standard output after check_options passes a chain
// of filter processes: the header tee, m4, the #line repair.  Each stage is
// a child connected by a pipe; internal stages are forked copies of the
// generator running a filter function, external ones are exec'd programs.
// ===========================================================================
struct filter {
    int (*filter_func)(filter*); // internal stage's function, null for an external one
    void* extra;                 // data for the function: the run's Settings for the tee and the repair
    int argc;                    // entries in argv (0 for internal stages)
    const char** argv;           // external: program, arguments, null; internal: null
    filter* next;                // following stage, null at the end
    std::vector<const char*> argv_storage;   // owns the argv array (capacity 8 + 1, grows by 8)
};

// Records live in a pool for the whole run.  Both append the new record to
// `chain` when it is not null and return the new record.
filter* filter_create_ext(filter* chain, const char* cmd, ...);   // args end with a null pointer
filter* filter_create_int(filter* chain, int (*filter_func)(filter*), void* extra);
int filter_truncate(filter* chain, int max_len);   // keep the first max_len (>= 1); the length
// Starts the generator's own chain, through which the run's output goes:
// with the side file of the table bodies when the chain puts them back,
// in this process when it is the whole chain (tee, m4, #line repair), as
// forked stages otherwise.  On return standard output feeds the first stage.
void filter_start_output_chain(filter* chain);
int filter_apply_chain(filter* chain);             // start forked stages; stdout feeds the first
void filter_abandon_chain();          // a failed run: stop the stages before they see its end
bool filter_join_stages();            // after stdout closes: joins the stage threads; true if one failed
void filter_start_m4_early();         // at process start: the scanner's m4, started while the input is read
// This thread runs a stage: an error ends the stage, not the run.  Each
// thread has its own, which only the stage threads set.
extern thread_local bool filter_stage_thread;
int filter_tee_header(filter* chain);              // stage 1: scanner and header m4 streams
int filter_fix_linedirs(filter* chain);            // last stage: true #line numbers, blank squeeze
const char* m4_program();        // $M4 when set, else the build-time path of m4
// m4's symbol table size: a few hundred names are ever defined, and the
// default table (65537 buckets, cleared at start) costs more to start than
// the lookups it saves.
extern const char m4_hash_size_option[];

extern const char check_4_gnu_m4[];   // first line of every stream fed to m4

// Table bodies beside m4.  The bodies written by the data primitives
// (mkdata, dataflush, dataend, transition_struct_out) hold nothing m4
// would change, yet they are most of a large scanner.  When the whole chain
// runs, the generator writes them to an unlinked side file and sends m4 only
// a placeholder (marker, offset, length); the #line repair stage puts the
// text back in its place.  The output is the same, byte for byte.
struct DataBypass {
    int fd = -1;                 // side file shared by all stages; -1: bypass off
    long long written = 0;       // bytes in the side file (the next chunk's offset)
    std::vector<char> pending;   // body text not yet in the side file: [0, used)
    std::size_t used = 0;        // bytes of pending in use; flushed at pending.size()
    std::string marker;          // "\x02" + a random word of eight letters and digits, unique to the run
    bool user_text = false;      // user text goes as placeholders (see out_user)
};
extern DataBypass data_bypass;
void data_bypass_flush();        // pending text to the side file, its placeholder to stdout
// The span of the built-in skeleton's text (its lines joined, each with
// its newline) that a placeholder names (at spec: the offset in four
// base-36 digits, the length in base 36, "\x03"),
// appended to `to`; the length of the spec, or 0 when it names none.
std::size_t skeleton_span_text(const char* spec, std::string& to);
const char* renamed_name(int i);   // the i-th public function that m4 renames, null past the last
bool is_skeleton_macro_name(std::string_view word);   // a name that can be an m4 macro in the stream
// The names the built-in skeleton m4_defines, null-terminated.
extern const char* const skel_macro_names[];
extern const long skel_offsets[];   // where each skeleton line starts in its joined text; its length last
extern const char skel_text[];      // the joined text: the lines, each with its newline

// Regular expressions of the #line repair (regex.cpp).
struct LineRegexes {
    regex_t linedir;              // "^#line ([[:digit:]]+) \"(.*)\"": 1 number, 2 file name
    regex_t blank_line;           // "^[[:space:]]*$"
};
// Both, compiled at the first call and unchanged afterwards.  They serve
// only lines that hold bytes above 127, which few runs write: either
// repair stage compiles them when it first needs them (the initialisation
// of a function's static is safe between threads).
const LineRegexes& line_regexes();
void sorn_regcomp(regex_t* preg, const char* regex, int cflags);   // sornfatal on failure
// Copy of the part of src matched by m; null when m is null or the group
// took no part in the match.
std::unique_ptr<char[]> regmatch_dup(regmatch_t* m, const char* src);

#endif
