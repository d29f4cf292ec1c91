// test_support.h: running the built sorn, and the scanners it generates,
// from tests.
//
// run_sorn starts the program as a user would (arguments, standard input,
// a working directory) and captures everything it says.  build_and_run_scanner
// goes the whole way: specification -> scanner source -> compiled program ->
// output on a given input.
#ifndef SORN_TEST_SUPPORT_H
#define SORN_TEST_SUPPORT_H

#include <string>
#include <vector>

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;        // standard output
    std::string err;        // standard error
    std::string dir;        // working directory the command ran in
};

// Runs `argv` (argv[0] is looked up in PATH unless it contains a '/') in
// `dir` with `stdin_text` on standard input.  `env` entries "NAME=value"
// are added to the environment; "NAME=" with nothing after it removes NAME.
RunResult run_command(const std::vector<std::string>& argv, const std::string& stdin_text = "",
                      const std::string& dir = "", const std::vector<std::string>& env = {});

// Runs the built sorn with `args`.  With an empty `dir` a fresh temporary
// directory is made; its path is in RunResult::dir.
RunResult run_sorn(const std::vector<std::string>& args, const std::string& stdin_text = "",
                   const std::string& dir = "", const std::vector<std::string>& env = {});

std::string make_temp_dir();
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);   // without the line ends

struct ScannerOptions {
    bool cplusplus = false;                 // compile as C++ (implied by "-+")
    std::string compiler;                   // empty: cc, or c++ for C++
    std::vector<std::string> cflags;        // extra compiler flags
    std::vector<std::string> extra_sources; // more files (paths or names in dir) to compile in
    std::vector<std::string> run_args;      // arguments for the scanner program
    std::string dir;                        // working directory; empty: fresh
    bool warnings_are_errors = true;        // compile with -Wall -Wextra -Werror
    bool generated = false;                 // the scanner source is already in dir: no sorn run
};

struct ScannerRun {
    RunResult gen;       // sorn
    RunResult compile;   // the compiler
    RunResult run;       // the scanner program on the input
    bool ok() const { return gen.status == 0 && compile.status == 0 && run.status == 0; }
    std::string describe() const;   // all three results, for failure messages
};

// Writes `spec` to scan.l, runs sorn with `sorn_args` and "-o scan.c"
// (or scan.cc for C++) unless the arguments name an output themselves,
// compiles the result, and runs it with `input` on standard input.
// Steps after a failed step are not run (their status stays -1).
ScannerRun build_and_run_scanner(const std::string& spec, const std::vector<std::string>& sorn_args,
                                 const std::string& input, const ScannerOptions& options = {});

// The conformance corpus in tests/cases: the case names (NAME.l, sorted),
// and the modes a case opts out of with a comment in its definitions
// section, "/* conformance-skip: -f -F */".
std::vector<std::string> corpus_case_names();
std::vector<std::string> corpus_skipped_modes(const std::string& spec);
// The main program appended to a corpus case: it runs the scanner on
// standard input the way the kind of scanner is driven.
enum class CorpusDriver { C, Reentrant, BisonBridge, CPlusPlus, TablesLoaded };
std::string corpus_driver(CorpusDriver kind);

#endif
