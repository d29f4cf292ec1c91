// run.h: the run as the driver sees it (main.cpp): what emission opened, the stage entry points.
#ifndef SORN_RUN_H
#define SORN_RUN_H

#include "common.h"

// ===========================================================================
// SECTION run state (main.cpp)
//
// The options themselves are the Settings record (settings.h).
// ===========================================================================

// What emission has opened and must close, and, after a failed run,
// remove (main.cpp).  Nothing is opened before begin_output; sornend and
// finish_run close the files and remove those of a failed run.  The header
// is written by the tee filter, so it is removed only after that process
// has been reaped.
struct Output {
    int outfile_created = 0;            // begin_output created the scanner file: a failed run deletes it
    int stdout_closed = 0;              // sornend closed standard output itself
    FILE* backing_up_file = nullptr;    // open backing-up report while backing_up_report is on
    FILE* skelfile = nullptr;           // open user skeleton (-S), or null for the built-in one
    FILE* tables_file = nullptr;        // open tables file (--tables-file)
    std::string tables_file_path;       // its name (tablesfilename is reset once it is open)
    bool filters_started = false;       // the filter chain was started: it writes the scanner
    bool header_started = false;        // the tee filter runs and writes headerfilename
    bool remove_header_after_reaping = false;   // a failed run's header goes once the tee has ended
    int sornend_called_before = -1;     // -1 until sornend's first call, which alone does the closing
    char outfile_path[2048] = {};       // holds the default output file name

    // What the compressed tables' writer counted, for the reports (-v, -b).
    int nummt = 0;                      // empty (zero-check) slots of yy_chk
    int tmpuses = 0;                    // yy_def entries that refer to a template
    bool compressed_backs_up = false;   // compressed tables were written: the scanner always backs up

    std::string tables_set_name;        // the tables file's set name (settings.tablesname points into it)
    std::string graph_path;             // --graph: the file the DOT text goes to (graph_prepare)
    std::string graph_text;             // --graph: the DOT text, written by graph_finish

    // The skeleton macros emission defines (begin_output), written at the
    // head after those of the options.
    std::vector<std::string> m4_defines;
};
extern Output output;

class Emitter;
struct Automata;
struct Specification;

// The run: main calls sorn_main, which calls these in order.  Every way out
// is a thrown sorn_exit that sorn_main catches.
int sorn_main(int argc, char* argv[]);   // the whole run; returns the exit status 0 or 1
// The stages of the run, from the command line to the closing duties
// (sorninit, readin, build_automata, begin_output, make_tables, sornend); returns the
// exit status with the filter chain still to be ended (sorn_main's
// finish_run; the in-process fuzz target, which runs no filters, calls
// this alone).
int generate(int argc, char* argv[]);
void sorninit(int argc, char* argv[]);   // defaults, buffers, command line, counters, arrays
void readin(Settings& settings, Specification& spec);   // parse, then everything before DFA construction
void set_up_initial_allocations();       // initial capacities of every growable array
void check_options();                    // called by the parser at the end of section 1
// The start of emission (after build_automata): opens the outputs, starts the filter
// chain and writes the head through `emitter`.
void begin_output(Settings& settings, const Specification& spec, const Automata& automata, Output& output,
                  Emitter& emitter);
[[noreturn]] void sornend(int exit_status);   // closing duties once, then throw
char* basename2(char* path, int strip_ext);   // the part after the last '/'

#endif
