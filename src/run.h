// run.h: the run as the driver sees it (main.cpp): the run's records, what
// emission opened, the stage entry points.
#ifndef SORN_RUN_H
#define SORN_RUN_H

#include "common.h"
#include "dfa.h"
#include "spec.h"

// ===========================================================================
// SECTION run state (main.cpp)
//
// The options themselves are the Settings record (settings.h).
// ===========================================================================

// What emission has opened and must close, and, after a failed run,
// remove (main.cpp).  Nothing is opened before begin_output; close_run and
// finish_run close the files and remove those of a failed run.  The header
// is written by the tee filter, so it is removed only after that process
// has been reaped.
struct Output {
    int outfile_created = 0;            // begin_output created the scanner file: a failed run deletes it
    int stdout_closed = 0;              // close_run closed standard output itself
    FILE* backing_up_file = nullptr;    // open backing-up report while backing_up_report is on
    FILE* skelfile = nullptr;           // open user skeleton (-S), or null for the built-in one
    FILE* tables_file = nullptr;        // open tables file (--tables-file)
    std::string tables_file_path;       // its name (tablesfilename is reset once it is open)
    bool filters_started = false;       // the filter chain was started: it writes the scanner
    bool header_started = false;        // the tee filter runs and writes headerfilename
    bool remove_header_after_reaping = false;   // a failed run's header goes once the tee has ended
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

// The records of one run: sorn_main owns them (the fuzz target and the
// tests make their own) and hands each stage the ones it reads or fills.
// Messages follow the settings of the run that sorninit started; records
// that end take their settings back from them.
struct RunRecords {
    RunRecords() = default;
    ~RunRecords();
    RunRecords(const RunRecords&) = delete;
    RunRecords& operator=(const RunRecords&) = delete;

    Settings settings;       // every option (settings.h)
    Specification spec;      // what reading makes (spec.h)
    Automata automata;       // the DFA and its packed tables (dfa.h)
    Output output;           // what emission opened
};

class Emitter;
struct Reader;

// The run: main calls sorn_main, which calls these in order.  Every early
// way out is a thrown sorn_exit (sorn_error after an error report) that
// generate catches.
int sorn_main(int argc, char* argv[]);   // the whole run; returns the exit status 0 or 1
// The stages of the run, from the command line to the closing duties
// (sorninit, readin, build_automata, begin_output, make_tables, close_run); returns the
// exit status with the filter chain still to be ended (sorn_main's
// finish_run; the in-process fuzz target, which runs no filters, calls
// this alone).
int generate(RunRecords& run, int argc, char* argv[]);
// Defaults, buffers, the command line, the counters and the arrays.
void sorninit(RunRecords& run, int argc, char* argv[]);
// Parse, then everything before DFA construction; the user's skeleton,
// opened while reading, goes to output.
void readin(Settings& settings, Specification& spec, Output& output);
// Initial capacities of every growable array.
void set_up_initial_allocations(const Settings& settings, Specification& spec, Automata& automata);
// Called by the parser at the end of section 1: the option checks, the
// equivalence lists, the user's skeleton (-S) opened into skelfile.
void check_options(Settings& settings, Specification& spec, FILE*& skelfile);
// The start of emission (after build_automata): opens the outputs, starts the filter
// chain and writes the head through `emitter`.
void begin_output(Settings& settings, const Specification& spec, const Automata& automata, Output& output,
                  Emitter& emitter);
int close_run(RunRecords& run, int exit_status);   // the closing duties; returns the exit status
char* basename2(char* path, int strip_ext);   // the part after the last '/'

#endif
