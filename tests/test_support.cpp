// test_support.cpp: process running and scanner building for the tests.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is read to build the child's environment and
// replaced in the child before the exec.
extern char** environ;

namespace {

// The child wrote through a duplicate of this descriptor and so moved the shared offset, hence the
// rewind. A read error ends the loop like end of file does, and the text read so far is returned.
std::string slurp_fd(int fd)
{
    std::string text;
    char chunk[65536];
    ::lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

// An unlinked temporary file, closed when the holder goes away.
struct TempFd {
    int fd = -1;
    TempFd()
    {
        // mkstemp() fills in the X's in place, so the name must be a writable array. Once
        // unlinked, the file lives only as long as its descriptors, even if the test program
        // crashes.
        char name[] = "/tmp/sorn-test-io-XXXXXX";
        fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        ::unlink(name);
    }
    ~TempFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice.
    TempFd(const TempFd&) = delete;
    TempFd& operator=(const TempFd&) = delete;
};

// Applies changes to a copy of the current environment. "A=1" replaces or adds A, while "A=" and
// plain "A" both remove it, so a variable cannot be set to an empty value this way.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        // The comparison includes the "=", so changing PATH leaves a variable such as PATH_EXTRA
        // alone.
        env.erase(std::remove_if(
                      env.begin(), env.end(),
                      [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; }),
                  env.end());
        if (change.size() > name.size() + 1)
            env.push_back(change);
    }
    return env;
}

// Matches by prefix, so "-o" also finds "-oscan.c". "--tables-file" is not taken for "-t", because
// its second character is a dash.
bool has_arg(const std::vector<std::string>& args, const std::string& prefix)
{
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return a.compare(0, prefix.size(), prefix) == 0; });
}

}  // namespace

// Runs argv[0] with its three standard streams on temporary files. Files are used instead of pipes
// because a full pipe could block the child while the parent is still waiting for it.
RunResult run_command(const std::vector<std::string>& argv, const std::string& stdin_text,
                      const std::string& dir, const std::vector<std::string>& env)
{
    RunResult result;
    result.dir = dir;
    TempFd in, out, err;
    if (::write(in.fd, stdin_text.data(), stdin_text.size()) != static_cast<ssize_t>(stdin_text.size()))
        throw std::runtime_error("cannot write standard input");
    ::lseek(in.fd, 0, SEEK_SET);

    std::vector<std::string> env_strings = merged_environment(env);
    // These pointers lead into env_strings, which must not change until the exec. The null at the
    // end is what execvp() and environ require. The argument array below follows the same rule.
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The child leaves through _exit(), never by returning: normal exit processing would flush
    // output buffers copied from the parent and run destructors such as the one that deletes the
    // temporary directories.
    if (pid == 0) {
        ::dup2(in.fd, 0);
        ::dup2(out.fd, 1);
        ::dup2(err.fd, 2);
        // 126 and 127 follow the shell's habit: 126 here for a directory that cannot be entered,
        // 127 below for a program that cannot be started.
        if (!dir.empty() && ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        // execvp() has no environment argument and takes it from this variable, so a changed PATH
        // also affects the search for the program.
        environ = envp.data();
        ::execvp(argp[0], argp.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argp[0], std::strerror(errno));
        ::_exit(127);
    }
    int wstatus = 0;
    // A signal can interrupt the wait before the child has ended, so that case is retried.
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is folded into the same number: signal 9 gives 137.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    result.out = slurp_fd(out.fd);
    result.err = slurp_fd(err.fd);
    return result;
}

namespace {

// The temporary directories of one test program.  They are removed when the
// program ends, unless a test failed (the failure messages name them) or
// SORN_KEEP_TEST_DIRS is set.
struct TempDirs {
    std::mutex lock;                 // tests may make directories from several threads
    std::vector<std::string> dirs;
    ~TempDirs()
    {
        if (std::getenv("SORN_KEEP_TEST_DIRS") || ::testing::UnitTest::GetInstance()->Failed())
            return;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        for (const std::string& d : dirs)
            std::filesystem::remove_all(d, ec);
    }
};

TempDirs& temp_dirs()
{
    // Built on first use, which the language makes safe across threads, and destroyed at program
    // exit, when the removal takes place.
    static TempDirs all;
    return all;
}

}  // namespace

std::string make_temp_dir()
{
    char name[] = "/tmp/sorn-test-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    TempDirs& all = temp_dirs();
    // mkdtemp() already gives each caller its own directory, so only the shared list needs the
    // lock.
    std::lock_guard<std::mutex> hold(all.lock);
    all.dirs.push_back(name);
    return name;
}

// A file that cannot be opened gives an empty string, not an error, so callers that care must
// check for it.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open leaves the stream in a failed state too, so this one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A final newline does not add an empty line: "a\nb\n" gives two entries, "a\n\nb" three, and an
// empty text none.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

RunResult run_sorn(const std::vector<std::string>& args, const std::string& stdin_text,
                   const std::string& dir, const std::vector<std::string>& env)
{
    std::vector<std::string> argv{SORN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // An empty dir gets a fresh temporary directory, which the caller can find in the result's
    // dir.
    return run_command(argv, stdin_text, dir.empty() ? make_temp_dir() : dir, env);
}

std::string ScannerRun::describe() const
{
    std::ostringstream text;
    auto one = [&](const char* what, const RunResult& r) {
        text << "--- " << what << ": status " << r.status << "\n";
        if (!r.out.empty())
            text << "stdout:\n" << r.out.substr(0, 4000) << "\n";
        if (!r.err.empty())
            text << "stderr:\n" << r.err.substr(0, 4000) << "\n";
    };
    one("sorn", gen);
    one("compile", compile);
    one("run", run);
    text << "(in " << gen.dir << ")\n";
    return text.str();
}

// Generates, compiles and runs in one directory, stopping at the first stage that fails. Later
// results then keep their initial values, so callers should check the stages in order.
ScannerRun build_and_run_scanner(const std::string& spec, const std::vector<std::string>& sorn_args,
                                 const std::string& input, const ScannerOptions& options)
{
    ScannerRun r;
    const bool cxx = options.cplusplus || has_arg(sorn_args, "-+") || has_arg(sorn_args, "--c++");
    const std::string dir = options.dir.empty() ? make_temp_dir() : options.dir;
    if (!options.generated)
        write_file(dir + "/scan.l", spec);

    std::vector<std::string> args = sorn_args;
    // If the caller names the output, the default source name would be wrong, so it is left off
    // the compile line below and the caller has to supply the source through extra_sources.
    const bool names_output = has_arg(args, "-o") || has_arg(args, "--outfile") || has_arg(args, "-t");
    const std::string source = cxx ? "scan.cc" : "scan.c";
    if (!names_output)
        args.insert(args.begin(), "-o" + source);
    args.push_back("scan.l");
    // With options.generated the scanner source must already be in dir. The status is set by hand
    // so that the check below lets the build go on.
    if (options.generated)
        r.gen.status = 0;
    else
        r.gen = run_sorn(args, "", dir);
    if (r.gen.status != 0)
        return r;

    std::vector<std::string> cc{options.compiler.empty() ? (cxx ? "c++" : "cc") : options.compiler};
    cc.insert(cc.end(), {"-g", "-Wall", "-Wextra"});
    if (options.warnings_are_errors)
        cc.push_back("-Werror");
    cc.push_back("-I" SORN_SOURCE_DIR "/src");
    cc.insert(cc.end(), options.cflags.begin(), options.cflags.end());
    // The empty string stands for "no source" and is removed at once, since the compiler would
    // treat an empty argument as a file name.
    cc.push_back(names_output ? std::string() : source);
    if (cc.back().empty())
        cc.pop_back();
    cc.insert(cc.end(), options.extra_sources.begin(), options.extra_sources.end());
    cc.insert(cc.end(), {"-o", "scanner"});
    r.compile = run_command(cc, "", dir);
    if (r.compile.status != 0)
        return r;

    // A scanner that loops (for example on an empty match) must not hang the suite.
    std::vector<std::string> run{"timeout", "120", dir + "/scanner"};
    // timeout exits with 124 when the limit passes, so a hung scanner shows up as that status.
    run.insert(run.end(), options.run_args.begin(), options.run_args.end());
    r.run = run_command(run, input, dir);
    return r;
}

std::vector<std::string> corpus_case_names()
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(SORN_TEST_DIR "/cases")) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // The length test skips a file called just ".l". Sorting afterwards gives a stable
            // order, as readdir() promises none, and a missing directory yields an empty list.
            if (n.size() > 2 && n.compare(n.size() - 2, 2, ".l") == 0)
                names.push_back(n.substr(0, n.size() - 2));
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> corpus_skipped_modes(const std::string& spec)
{
    std::vector<std::string> skipped;
    static const std::regex skip_line(R"(/\*\s*conformance-skip:([^*]*)\*/)");
    for (std::sregex_iterator it(spec.begin(), spec.end(), skip_line), end; it != end; ++it) {
        std::istringstream words((*it)[1].str());
        std::string w;
        while (words >> w)
            skipped.push_back(w);
    }
    return skipped;
}

// The text is appended to a spec after its second "%%", so it starts on a new line. Exit status 2
// means the scanner could not be set up and 3 that its tables did not load, which keeps both apart
// from a normal end.
std::string corpus_driver(CorpusDriver kind)
{
    switch (kind) {
    case CorpusDriver::C: return "\nint main(void) { yylex(); return 0; }\n";
    case CorpusDriver::Reentrant:
        return "\nint main(void)\n{\n\tyyscan_t scanner;\n\tif (yylex_init(&scanner) != 0)\n\t\treturn 2;\n"
               "\tyylex(scanner);\n\tyylex_destroy(scanner);\n\treturn 0;\n}\n";
    case CorpusDriver::BisonBridge:
        return "\nint main(void)\n{\n\tyyscan_t scanner;\n\tYYSTYPE value;\n"
               "\tif (yylex_init(&scanner) != 0)\n\t\treturn 2;\n"
               "\tyylex(&value, scanner);\n\tyylex_destroy(scanner);\n\treturn 0;\n}\n";
    case CorpusDriver::CPlusPlus:
        return "\nint main()\n{\n\tyySornLexer lexer;\n\tlexer.yylex();\n\treturn 0;\n}\n";
    case CorpusDriver::TablesLoaded:
        // The tables file is opened by a relative name, which works because the scanner runs in
        // the directory where it was generated.
        return "\nint main(void)\n{\n\tFILE* tables = fopen(\"scan.tables\", \"rb\");\n"
               "\tif (!tables || yytables_fload(tables) != 0)\n\t\treturn 3;\n\tfclose(tables);\n"
               "\tyylex();\n\tyylex_destroy();\n\treturn 0;\n}\n";
    }
    return "";
}
