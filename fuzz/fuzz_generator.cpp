// fuzz_generator.cpp: arbitrary specification text through the generator,
// in process, from the command line to the finished scanner text.
//
// Input format: the first byte picks one of the option sets below (modulo
// their number); the remaining bytes are the specification.  A seed is
// therefore one selector byte followed by a .l file.  To replay an input
// with the program itself: take the options of its set, then
//     tail -c +2 INPUT | sorn -t --preproc=0 OPTIONS -
//
// Every run is a whole generator run, as sorn_main does it, with two
// differences: the output filters are switched off (--preproc=0, so no m4
// and no child processes) and the scanner goes to standard output (-t),
// which the target points at /dev/null once.  State that outlives a run
// (the symbol tables, the input scanner, the
// parser's '.' classes) is reset here before each run; sorninit resets the
// rest.  The specification is read from memory as standard input ("-"),
// so a run costs no file of its own.  The runs happen in a private
// temporary directory, so the files a
// specification may ask for (%option outfile, tables-file, backup) land
// there.  Specifications whose %option lines hold a '/' are skipped: a file
// name with a directory could reach outside that directory.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sorndef.h"
#include "tables.h"

namespace {

// The option sets a selector byte chooses from: the table representations,
// the kinds of scanner, and the options that switch on extra passes.
const std::vector<std::vector<std::string>> option_sets = {
    {},
    {"-Cf"},
    {"-CF"},
    {"-Cm"},
    {"-Cfe"},
    {"-CFe"},
    {"-Ca"},
    {"-Cem"},
    {"-f"},
    {"-B"},
    {"-I"},
    {"-R"},
    {"-R", "--bison-bridge"},
    {"-+"},
    {"-l"},
    {"-s"},
    {"-i"},
    {"-b"},
    {"-T"},
    {"-v", "-p", "-p"},
    {"-d"},
    {"--tables-file=fuzz.tables"},
    {"--tables-file=fuzz.tables", "--tables-verify"},
    {"-Pfz", "--yylineno"},
};

// Option sets left out (SORN_FUZZ_SKIP_SETS="6,11": their indexes), so
// that a known fault in one of them does not hide the others.
std::vector<bool> skipped_sets(option_sets.size(), false);

// The private directory every run works in, and the directory libFuzzer
// works in (its corpus and artifact paths may be relative to it).
std::string work_dir;
int home_dir_fd = -1;

// A line that starts with "%o" in either case is an %option line.
bool option_line_names_a_directory(const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        std::size_t end = i;
        while (end < size && data[end] != '\n')
            ++end;
        if (end - i >= 2 && data[i] == '%' && (data[i + 1] == 'o' || data[i + 1] == 'O') &&
            std::find(data + i, data + end, '/') != data + end)
            return true;
        i = end + 1;
    }
    return false;
}

// Files a run may leave open, and standard output back on /dev/null if
// the run moved it onto a file of its own.  A failed run has closed its
// tables file itself; a successful one leaves it to the process exit.
void close_run_files(Output& output, int status)
{
    if (output.tables_file && status == EXIT_STATUS_SUCCESS)
        std::fclose(output.tables_file);
    output.tables_file = nullptr;
    if (output.backing_up_file) {
        std::fclose(output.backing_up_file);
        output.backing_up_file = nullptr;
    }
    if (output.skelfile) {
        std::fclose(output.skelfile);
        output.skelfile = nullptr;
    }
    if (output.outfile_created || output.stdout_closed) {
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
    } else {
        std::fflush(stdout);
    }
}

// One generator run over standard input with the chosen options: sorn_main
// without its final wait for filter processes (there are none).
void run_generator(const std::vector<std::string>& options)
{
    // The bound keeps an input whose automaton is merely large (a few
    // repeats of `.` can ask for hundreds of thousands of states) from
    // passing the time limit; it ends such a run through its error path.
    std::vector<std::string> args = {"sorn", "-t", "--preproc=0", "--max-dfa-states=5000"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    RunRecords run;   // the run's records, fresh for every run
    const int status = generate(run, static_cast<int>(args.size()), argv.data());
    close_run_files(run.output, status);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/sorn-fuzz-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    work_dir = dir;
    home_dir_fd = ::open(".", O_RDONLY | O_DIRECTORY);
    if (home_dir_fd < 0)
        std::abort();
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd < 0 || ::dup2(null_fd, 1) < 0)
        std::abort();
    ::close(null_fd);
    ::unsetenv("POSIXLY_CORRECT");
    if (const char* skip = std::getenv("SORN_FUZZ_SKIP_SETS")) {
        for (char* end = nullptr;; skip = end + 1) {
            unsigned long n = std::strtoul(skip, &end, 10);
            if (end != skip && n < skipped_sets.size())
                skipped_sets[n] = true;
            if (*end != ',')
                break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t set = data[0] % option_sets.size();
    if (skipped_sets[set])
        return -1;
    const std::vector<std::string>& options = option_sets[set];
    ++data;
    --size;
    if (option_line_names_a_directory(data, size))
        return -1;

    if (::chdir(work_dir.c_str()) != 0)
        std::abort();
    // The specification is read from memory: standard input, which the
    // generator reads for "-", is this run's bytes.
    FILE* spec = size ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!spec)
        std::abort();
    FILE* saved_stdin = stdin;
    stdin = spec;
    run_generator(options);
    stdin = saved_stdin;
    std::fclose(spec);
    if (::fchdir(home_dir_fd) != 0)
        std::abort();
    return 0;
}
