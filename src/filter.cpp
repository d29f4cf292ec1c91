// filter.cpp: the output filter chain and its two internal stages.
//
// The chain is a linked list of stages.  filter_apply_chain forks the
// stages from the last to the first, each child reading the pipe that the
// next-upstream process writes, so that in the end the generator's own
// standard output feeds the first stage and the last stage writes the real
// output file.  A child never returns into the generator: whatever happens
// in it, including a sorn_exit thrown by an error report, ends in _exit.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sorndef.h"

// The side file of the table bodies: the emitter writes it and every stage
// reads it, the forked ones through the descriptor they inherit.
DataBypass data_bypass;

const char check_4_gnu_m4[] =
    "m4_dnl ifdef(`__gnu__', ,"
    "`errprint(Sorn requires GNU M4. Set the PATH or set the M4 environment variable to its path name.)"
    " m4exit(2)')\n";

namespace {

// The generator's own chain runs in this process (see start_local_chain):
// m4 is the only child, the tee and the #line repair are threads.
struct LocalStages {
    std::vector<std::thread> threads;
    std::atomic<bool> failed{false};      // a stage thread failed, or m4 could not start
    std::atomic<bool> abandoned{false};   // the run failed: the threads stop quietly
};

// An m4 started when the generator starts, so that its start-up overlaps
// the reading of the specification; the scanner's chain takes it.  When it
// could not be started (pid -1), that is reported only if the chain
// starts, as a failed start is reported then.
struct EarlyM4 {
    pid_t pid = -1;
    int input = -1;    // write end of its standard input
    int output = -1;   // read end of its standard output
    std::string program;
};

// The filter stages of this process and what they share with it.  This
// record stays at namespace scope: a forked stage inherits it as its parent
// left it (the records it runs, the output name of the header's chain),
// the first stage's SIGTERM handler reads the pids of the stages it
// started, the early m4 is started by main before any run begins, and the
// closing path (sornend, finish_run) stops and joins the stages that
// emission started deep inside the run.
struct ChainState {
    std::vector<std::unique_ptr<filter>> records;   // every filter record; none freed before the end
    // The stages this process started, so that a failed run can stop them
    // before they read the end of a half-written stream (m4 would complain
    // about it).  A plain array: the signal handler reads it.
    pid_t pids[16] = {};
    volatile int pid_count = 0;
    // Set by an internal stage once it has closed its standard output, so
    // the child wrapper does not touch the closed stream again.
    bool stdout_closed = false;
    // The name of the file the last stage of this chain writes: the header
    // for the chain the first stage starts for it, else the scanner.
    const char* output_name = nullptr;
    LocalStages local;
    EarlyM4 early_m4;
};
ChainState chain_state;

// Remembers a stage started by this process (as many as fit).
void remember_stage(pid_t pid)
{
    if (chain_state.pid_count < static_cast<int>(sizeof chain_state.pids / sizeof chain_state.pids[0]))
        chain_state.pids[chain_state.pid_count++] = pid;
}

bool is_local_chain(const filter* chain);
void start_local_chain(filter* chain);
void discard_early_m4();

// SIGTERM in the first stage: its own stages (the header's m4 and #line
// repair) go first, then the stage itself.
extern "C" void stop_own_stages(int)
{
    for (int i = 0; i < chain_state.pid_count; ++i)
        kill(chain_state.pids[i], SIGKILL);
    _exit(1);
}

filter* new_filter(filter* chain)
{
    chain_state.records.push_back(std::make_unique<filter>());
    filter* f = chain_state.records.back().get();
    f->filter_func = nullptr;
    f->extra = nullptr;
    f->argc = 0;
    f->argv = nullptr;
    f->next = nullptr;
    if (chain) {
        while (chain->next)
            chain = chain->next;
        chain->next = f;
    }
    return f;
}

// The child's side of one stage: attach the pipe to standard input, then
// run the filter function or exec the program.  Never returns.
[[noreturn]] void run_child(filter* chain, int pipes[2])
{
    int status = 0;
    chain_state.pid_count = 0;   // the parent's stages are not this one's to stop
    try {
        close(pipes[1]);
        std::clearerr(stdin);
        if (dup2(pipes[0], 0) == -1)
            sornfatal(_("dup2(pipes[0],0)"));
        close(pipes[0]);
        std::fseek(stdin, 0, SEEK_CUR);

        if (chain->filter_func) {
            if (chain->filter_func(chain) == -1)
                sornfatal(_("filter_func failed"));
            status = 0;
        } else {
            // A program stage whose reader has gone ends quietly, as
            // programs do; the stage that failed has said why.
            std::signal(SIGPIPE, SIG_DFL);
            execvp(chain->argv[0], const_cast<char* const*>(chain->argv));
            lerrsf_fatal(_("exec of %s failed"), chain->argv[0]);
        }
    } catch (const sorn_exit& e) {
        status = e.status;
    } catch (...) {
        status = 1;
    }
    if (!chain_state.stdout_closed)
        std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// Flushes and closes an output stream of a stage, reporting a write or
// close error against `name` with the system's reason.  A pipe whose
// reader has gone (EPIPE) fails the stage without a message: the stage
// downstream failed and has reported it.
void close_stage_output(FILE* stream, const char* name)
{
    if (chain_state.local.abandoned) {
        std::fclose(stream);
        throw sorn_exit{EXIT_STATUS_FAILURE};
    }
    errno = 0;
    std::fflush(stream);
    int error = errno;
    const bool failed = std::ferror(stream) != 0;
    bool is_stdout = stream == stdout;
    errno = 0;
    int rc = std::fclose(stream);
    if (rc != 0 && !failed)
        error = errno;
    if (is_stdout)
        chain_state.stdout_closed = true;
    if ((failed || rc != 0) && error == EPIPE)
        throw sorn_exit{EXIT_STATUS_FAILURE};
    if (failed)
        lerrsf_errno(_("error writing output file %s"), name, error ? error : EIO);
    if (rc != 0)
        lerrsf_errno(_("error closing output file %s"), name, error ? error : EIO);
}

// The lines that open every m4 stream after the check line: comments off,
// default quotes, then the [[ ]] quotes the generated text uses.
void write_m4_prologue(FILE* stream)
{
    std::fputs(check_4_gnu_m4, stream);
    std::fputs("m4_changecom`'m4_dnl\n", stream);
    std::fputs("m4_changequote`'m4_dnl\n", stream);
    std::fputs("m4_changequote([[,]])[[]]m4_dnl\n", stream);
    std::fputs("m4_define([[M4_YY_NOOP]])[[]]m4_dnl\n", stream);
}

// The run's settings, which the chain's internal stages carry as their extra data.
const Settings& chain_settings(const filter* chain) { return *static_cast<const Settings*>(chain->extra); }

const char* scanner_stream_name(const Settings& settings)
{
    return settings.outfilename ? settings.outfilename : "<stdout>";
}

const char* header_stream_name(const Settings& settings)
{
    return settings.headerfilename ? settings.headerfilename : "<stdout>";
}

// The bypass is safe only when m4's output reaches the #line repair stage,
// which puts the bodies back: the whole chain, not a truncated one.
bool chain_restores_bodies(const filter* chain)
{
    bool m4_seen = false;
    for (; chain; chain = chain->next) {
        if (!chain->filter_func)
            m4_seen = true;
        else if (chain->filter_func == filter_fix_linedirs)
            return m4_seen;
    }
    return false;
}

// The marker that starts every placeholder of the run: "\x02", then a word
// of eight random letters and digits, a letter first.  A placeholder is
// the marker, a letter for its kind, digits, '_' and letters, and "\x03":
// m4 reads the control characters as text and the rest as one word that
// names no macro, so it copies the placeholder wherever it stands, at a
// word's cost (m4 takes each character of punctuation or digits as a token
// of its own, at about twice the cost per byte).  The marker is random so
// that no text a run writes holds it by chance.
std::string run_marker()
{
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        const auto now =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        bits = now ^ (static_cast<std::uint64_t>(getpid()) * 0x9e3779b97f4a7c15u);
    }
    static const char letters_digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string marker(1, '\x02');
    marker += letters_digits[bits % 26];
    bits /= 26;
    for (int i = 1; i < 8; ++i, bits /= 36)
        marker += letters_digits[bits % 36];
    return marker;
}

// Opens the side file of the table bodies before the first stage is
// forked, so that every stage inherits it.  Without a side file (no
// temporary directory, say) the bodies simply go through m4.
//
// User text needs no side file: its placeholder carries the text itself,
// so it goes beside m4 whenever the repair stage runs.
void open_data_bypass(const filter* chain)
{
    if (data_bypass.fd >= 0 || data_bypass.user_text || !chain_restores_bodies(chain))
        return;
    data_bypass.marker = run_marker();
    data_bypass.user_text = true;
    FILE* side = std::tmpfile();
    if (!side)
        return;
    data_bypass.fd = fcntl(fileno(side), F_DUPFD_CLOEXEC, 0);   // not inherited by m4
    std::fclose(side);
    if (data_bypass.fd < 0)
        return;
    data_bypass.written = 0;
    data_bypass.pending.assign(65536, '\0');
    data_bypass.used = 0;
}

}  // namespace

// Writes the pending body text to the side file and its placeholder to
// standard output.  Should the side file fail, the text goes to standard
// output itself and the bypass ends: the output is the same either way.
void data_bypass_flush()
{
    const char* text = data_bypass.pending.data();
    const std::size_t size = data_bypass.used;
    if (size == 0)
        return;
    data_bypass.used = 0;
    const long long offset = data_bypass.written;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(data_bypass.fd, text + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    data_bypass.written += static_cast<long long>(done);
    if (done < size) {
        // Nothing of a failed chunk is referred to; later text goes direct.
        data_bypass.fd = -1;
        std::fwrite(text, 1, size, stdout);
    } else {
        std::fprintf(stdout, "%st%lld_%zu\x03", data_bypass.marker.c_str(), offset, size);
    }
}

const char m4_hash_size_option[] = "-H509";

const char* m4_program()
{
    const char* m4 = std::getenv("M4");
    return m4 ? m4 : SORN_M4_PATH;
}

filter* filter_create_ext(filter* chain, const char* cmd, ...)
{
    filter* f = new_filter(chain);
    int max_args = 8;
    f->argv_storage.assign(static_cast<std::size_t>(max_args) + 1, nullptr);
    f->argv_storage[static_cast<std::size_t>(f->argc++)] = cmd;

    va_list ap;
    va_start(ap, cmd);
    while (const char* s = va_arg(ap, const char*)) {
        if (f->argc >= max_args) {
            max_args += 8;
            f->argv_storage.resize(static_cast<std::size_t>(max_args) + 1, nullptr);
        }
        f->argv_storage[static_cast<std::size_t>(f->argc++)] = s;
    }
    va_end(ap);
    f->argv_storage[static_cast<std::size_t>(f->argc)] = nullptr;
    f->argv = f->argv_storage.data();
    return f;
}

filter* filter_create_int(filter* chain, int (*filter_func)(filter*), void* extra)
{
    filter* f = new_filter(chain);
    f->filter_func = filter_func;
    f->extra = extra;
    return f;
}

int filter_truncate(filter* chain, int max_len)
{
    if (!chain)
        return 0;
    int len = 1;
    while (chain->next && len < max_len) {
        chain = chain->next;
        ++len;
    }
    chain->next = nullptr;
    return len;
}

// A failed run: the stages stop before the end of the half-written stream
// reaches them.  The first stage stops its own stages itself.
void filter_abandon_chain()
{
    chain_state.local.abandoned = true;
    for (int i = 0; i < chain_state.pid_count; ++i)
        kill(chain_state.pids[i], SIGTERM);
    chain_state.pid_count = 0;
}

void filter_start_output_chain(filter* chain)
{
    if (!chain)
        return;
    open_data_bypass(chain);
    if (is_local_chain(chain)) {
        start_local_chain(chain);
        return;
    }
    discard_early_m4();   // forked stages must not hold its pipes
    filter_apply_chain(chain);
}

// Starts the stages from the last to the first; each finds its downstream
// already running on the current standard output.  On return the caller's
// standard output writes into `chain`.
int filter_apply_chain(filter* chain)
{
    if (!chain)
        return 1;
    filter_apply_chain(chain->next);

    // Nothing buffered may be duplicated into the child.
    std::fflush(stdout);
    std::fflush(stderr);

    int pipes[2];
    if (pipe(pipes) == -1)
        sornerror(_("pipe failed"));
    pid_t pid = fork();
    if (pid == -1)
        sornerror(_("fork failed"));
    if (pid == 0)
        run_child(chain, pipes);
    remember_stage(pid);

    close(pipes[0]);
    if (dup2(pipes[1], 1) == -1)
        sornfatal(_("dup2(pipes[1],1)"));
    close(pipes[1]);
    std::fseek(stdout, 0, SEEK_CUR);

    // A stage that dies (m4 that cannot be started, say) must not kill the
    // generator with SIGPIPE: the write fails instead, and the run ends
    // with an error when the stages are reaped.
    std::signal(SIGPIPE, SIG_IGN);
    return 1;
}

namespace {

// The lines of the header's m4 stream before and after the text.
void write_header_prologue(FILE* to_h, const Settings& settings)
{
    write_m4_prologue(to_h);
    std::fputs("m4_define( [[M4_YY_IN_HEADER]],[[]])m4_dnl\n", to_h);
    const std::string guard = user_text_for_m4(settings.prefix);   // never an m4 name
    std::fprintf(to_h, "#ifndef %sHEADER_H\n", guard.c_str());
    std::fprintf(to_h, "#define %sHEADER_H 1\n", guard.c_str());
    std::fprintf(to_h, "#define %sIN_HEADER 1\n\n", guard.c_str());
    std::fprintf(to_h, "m4_define( [[M4_YY_OUTFILE_NAME]],[[%s]])m4_dnl\n",
                 user_text_for_m4(directive_file_name(header_stream_name(settings))).c_str());
}

void write_header_epilogue(FILE* to_h, const Settings& settings)
{
    std::fputs("\n", to_h);
    if (settings.gen_line_dirs)
        std::fputs("#line 4000 \"M4_YY_OUTFILE_NAME\"\n", to_h);
    std::fprintf(to_h, "#undef %sIN_HEADER\n", user_text_for_m4(settings.prefix).c_str());
    std::fprintf(to_h, "#endif /* %sHEADER_H */\n", user_text_for_m4(settings.prefix).c_str());
    std::fputs("m4_undefine( [[M4_YY_IN_HEADER]])m4_dnl\n", to_h);
}

void write_scanner_prologue(FILE* to_c, const Settings& settings)
{
    write_m4_prologue(to_c);
    std::fprintf(to_c, "m4_define( [[M4_YY_OUTFILE_NAME]],[[%s]])m4_dnl\n",
                 user_text_for_m4(directive_file_name(scanner_stream_name(settings))).c_str());
}

// Copies `in` to the scanner's m4 stream and, when to_h is not null, to the
// header's, each between its own opening and closing lines, and closes both
// streams (the header's first), also when closing the header's fails.
void tee_text(FILE* in, FILE* to_c, FILE* to_h, const Settings& settings)
{
    if (to_h)
        write_header_prologue(to_h, settings);
    write_scanner_prologue(to_c, settings);

    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf - 1, in)) > 0) {
        std::fwrite(buf, 1, n, to_c);
        if (to_h)
            std::fwrite(buf, 1, n, to_h);
    }

    if (to_h) {
        write_header_epilogue(to_h, settings);
        try {
            close_stage_output(to_h, settings.headerfilename);
        } catch (...) {
            std::fclose(to_c);
            throw;
        }
    }
    close_stage_output(to_c, scanner_stream_name(settings));
}

}  // namespace

// The first stage.  Opens the scanner's m4 stream (a copy of standard
// output) with its prologue; with a header file wanted, also starts a
// second m4 and #line repair writing the header, and feeds them the same
// text behind a prologue that defines M4_YY_IN_HEADER.  It never returns:
// once its input ends and its header stages are reaped, it ends the stage's
// process by throwing sorn_exit (status 1 when a header stage failed).
int filter_tee_header(filter* chain)
{
    const Settings& settings = chain_settings(chain);
    const char* header = settings.headerfilename;
    std::signal(SIGTERM, stop_own_stages);

    int to_cfd = dup(1);
    if (to_cfd == -1)
        sornfatal(_("dup(1) failed"));
    FILE* to_c = fdopen(to_cfd, "w");
    if (!to_c)
        sornfatal(_("dup(1) failed"));
    FILE* to_h = nullptr;

    if (header) {
        if (!std::freopen(header, "w", stdout))
            lerrsf_errno(_("could not create %s"), header, errno);
        chain_state.output_name = header;
        filter_apply_chain(chain->next);
        chain_state.output_name = nullptr;
        to_h = stdout;
    }
    tee_text(stdin, to_c, to_h, settings);

    // The header's m4 and repair stage are this process's children.  A
    // failure there means a broken header, so it fails this stage too.
    int status = 0;
    int failed = 0;
    while (wait(&status) > 0)
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed = 1;
    throw sorn_exit{failed ? EXIT_STATUS_FAILURE : EXIT_STATUS_SUCCESS};
}

namespace {

// Reads one whole input line (with its newline, if any) from `in` in
// pieces of at most 511 characters; false at end of input.
bool read_line(FILE* in, std::string& line)
{
    char buf[512];
    line.clear();
    while (std::fgets(buf, sizeof buf, in)) {
        line += buf;
        if (!line.empty() && line.back() == '\n')
            return true;
    }
    return !line.empty();
}

// A line of nothing but white space.  ASCII lines are checked here, the
// rest by the pattern, whose classes follow the locale.
bool is_blank_line(const std::string& line)
{
    for (unsigned char c : line) {
        if (c >= 0x80)
            return regexec(&line_regexes().blank_line, line.c_str(), 0, nullptr, 0) == 0;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    }
    return true;
}

// Matches "^#line ([[:digit:]]+) \"(.*)\"" against `line` as regexec
// would, filling m[2] with the file name.  ASCII lines are matched here
// (the directives of every rule's action make them many); others, whose
// characters follow the locale, by the pattern.
bool match_linedir(const std::string& line, regmatch_t m[3])
{
    if (line.compare(0, 6, "#line ") != 0)
        return false;
    for (unsigned char c : line)
        if (c >= 0x80)
            return regexec(&line_regexes().linedir, line.c_str(), 3, m, 0) == 0;
    std::size_t i = 6;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == 6 || line.compare(i, 2, " \"") != 0)
        return false;
    const std::size_t name = i + 2;
    const std::size_t close = line.rfind('"');
    if (close == std::string::npos || close < name)
        return false;
    m[0].rm_so = 0;
    m[0].rm_eo = static_cast<regoff_t>(close + 1);
    m[1].rm_so = 6;
    m[1].rm_eo = static_cast<regoff_t>(i);
    m[2].rm_so = static_cast<regoff_t>(name);
    m[2].rm_eo = static_cast<regoff_t>(close);
    return true;
}

// What the repair stage needs of the bypass, taken when it starts: the
// generator may give up the side file later, and the chunks written until
// then must still be put back.
struct BypassView {
    int fd;
    std::string marker;
};

// Reads `len` bytes at `offset` of the side file.
std::string read_chunk(int fd, long long offset, std::size_t len)
{
    std::string chunk(len, '\0');
    std::size_t done = 0;
    while (done < len) {
        ssize_t n =
            pread(fd, &chunk[done], len - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            sornfatal(_("could not read the table text back"));
        done += static_cast<std::size_t>(n);
    }
    return chunk;
}

// One byte range of an expanded line that holds user text.
using Range = std::pair<std::size_t, std::size_t>;

// The text of a user-text placeholder whose encoded bytes start at p, or
// false when p does not hold one; `end` is set past its "\x03".
bool decode_user_text(const char* p, std::string& text, const char*& end)
{
    text.clear();
    for (; p[0] >= 'a' && p[0] <= 'p' && p[1] >= 'a' && p[1] <= 'p'; p += 2)
        text += static_cast<char>(((p[0] - 'a') << 4) | (p[1] - 'a'));
    if (*p != '\x03')
        return false;
    end = p + 1;
    return true;
}

// When the marker at `at` of `src` starts a placeholder of user text:
// appends src[from, at) and the text to `expanded`, notes the text's range
// in `user` and moves `from` past the placeholder.
bool take_user_text(const std::string& src, std::size_t at, std::size_t marker_size, std::size_t& from,
                    std::string& expanded, std::vector<Range>& user, std::string& text)
{
    const char* p = src.c_str() + at + marker_size;
    const char* stop;
    if (*p != 'u' || !decode_user_text(p + 1, text, stop))
        return false;
    expanded.append(src, from, at - from);
    user.emplace_back(expanded.size(), expanded.size() + text.size());
    expanded += text;
    from = static_cast<std::size_t>(stop - src.c_str());
    return true;
}

// Appends a chunk of the side file to `expanded`, each placeholder of user
// text in it (the generator's lines take theirs along) replaced by the
// text, whose range is noted in `user`.
void append_chunk(const std::string& chunk, const std::string& marker, std::string& expanded,
                  std::vector<Range>& user)
{
    std::string text;
    std::size_t from = 0;
    for (std::size_t at = chunk.find(marker); at != std::string::npos; at = chunk.find(marker, at))
        at = take_user_text(chunk, at, marker.size(), from, expanded, user, text) ? from : at + marker.size();
    expanded.append(chunk, from, std::string::npos);
}

// Replaces each placeholder of the run in `line` by its text (table text
// from the side file, user text from the placeholder itself) and notes the
// ranges of user text; true when there was one.  Anything that only looks
// like a placeholder stays.
bool expand_placeholders(std::string& line, std::vector<Range>& user, const BypassView& bypass)
{
    const std::string& marker = bypass.marker;
    user.clear();
    if (marker.empty())
        return false;
    std::size_t at = line.find(marker);
    if (at == std::string::npos)
        return false;
    std::string expanded, text;
    std::size_t from = 0;
    for (; at != std::string::npos; at = line.find(marker, at)) {
        const char* p = line.c_str() + at + marker.size();
        char* end;
        if (*p == 'u') {
            const bool taken = take_user_text(line, at, marker.size(), from, expanded, user, text);
            at = taken ? from : at + marker.size();
            continue;
        }
        if (*p == 'k') {
            text.clear();
            const std::size_t spec = skeleton_span_text(p + 1, text);
            if (spec == 0) {
                at += marker.size();
                continue;
            }
            expanded.append(line, from, at - from);
            expanded += text;
            from = static_cast<std::size_t>(p + 1 + spec - line.c_str());
            at = from;
            continue;
        }
        if (bypass.fd < 0) {
            at += marker.size();
            continue;
        }
        if (*p != 't') {
            at += marker.size();
            continue;
        }
        ++p;
        errno = 0;
        long long offset = std::strtoll(p, &end, 10);
        bool ok = end != p && *end == '_' && errno == 0 && offset >= 0;
        const char* q = end + 1;
        unsigned long long len = ok ? std::strtoull(q, &end, 10) : 0;
        ok = ok && end != q && *end == '\x03' && errno == 0;
        if (!ok) {
            at += marker.size();
            continue;
        }
        expanded.append(line, from, at - from);
        append_chunk(read_chunk(bypass.fd, offset, static_cast<std::size_t>(len)), marker, expanded, user);
        from = static_cast<std::size_t>(end + 1 - line.c_str());
        at = from;
    }
    expanded.append(line, from, std::string::npos);
    line.swap(expanded);
    return true;
}

// Gives every #line directive that names the output file the number of
// the line that follows it in the written file, and squeezes runs of blank
// lines in generated text (not in copied user code, which begins at a
// directive into the specification).  Table text that went beside m4 is
// put back first, in the place of its placeholder.  Reads `in` to its end,
// writes `out` and closes it, reporting a failure against `out_name`.
void repair_stream(FILE* in, FILE* out, const char* out_name, const BypassView& bypass,
                   const Settings& settings)
{
    int lineno = 1;               // number of the next output line
    bool in_gen = true;           // copying generated text
    bool last_was_blank = false;
    regmatch_t m[3];

    // One output line, with its newline when it has one.  A line that holds
    // user text is written as it is: only a directive that the generator
    // wrote (the line starts with generated text) is renumbered, and blank
    // lines are squeezed only in generated text.
    auto put_line = [&](std::string& line, bool has_user, bool starts_user) {
        if (!starts_user && line[0] == '#' && match_linedir(line, m)) {
            std::unique_ptr<char[]> fname = regmatch_dup(&m[2], line.c_str());
            // The names of the output files are written escaped already.
            if (fname && (fname.get() == directive_file_name(scanner_stream_name(settings)) ||
                          fname.get() == directive_file_name(header_stream_name(settings)))) {
                std::string escaped = fname.get();
                escaped.resize(std::min<std::size_t>(escaped.size(), 2047));
                char rewritten[512];
                int n = std::snprintf(rewritten, sizeof rewritten, "#line %d \"%s\"\n", lineno + 1,
                                      escaped.c_str());
                if (n >= static_cast<int>(sizeof rewritten))
                    rewritten[sizeof rewritten - 2] = '\n';   // a cut line still ends
                line = rewritten;
                in_gen = true;
            } else {
                in_gen = false;
            }
            last_was_blank = false;
        } else if (has_user) {
            last_was_blank = false;
        } else if (in_gen && is_blank_line(line)) {
            if (last_was_blank)
                return;
            last_was_blank = true;
        } else {
            last_was_blank = false;
        }
        std::fwrite(line.data(), 1, line.size(), out);
        ++lineno;
    };

    std::string line, piece;
    std::vector<Range> user;
    while (read_line(in, line)) {
        if (!expand_placeholders(line, user, bypass)) {
            put_line(line, false, false);
            continue;
        }
        // The expanded text holds many lines.
        std::size_t start = 0;
        auto r = user.begin();
        while (start < line.size()) {
            std::size_t nl = line.find('\n', start);
            std::size_t stop = nl == std::string::npos ? line.size() : nl + 1;
            while (r != user.end() && r->second <= start)
                ++r;
            const bool has_user = r != user.end() && r->first < stop;
            const bool starts_user = has_user && r->first <= start;
            piece.assign(line, start, stop - start);
            put_line(piece, has_user, starts_user);
            start = stop;
        }
    }

    close_stage_output(out, out_name);
}

}  // namespace

// The last stage, in a process of its own: standard input to standard output.
int filter_fix_linedirs(filter* chain)
{
    if (!chain)
        return 0;
    const Settings& settings = chain_settings(chain);
    repair_stream(stdin, stdout,
                  chain_state.output_name ? chain_state.output_name : scanner_stream_name(settings),
                  BypassView{data_bypass.fd, data_bypass.marker}, settings);
    return 0;
}

// ---------------------------------------------------------------------------
// The generator's chain in this process.
//
// Forked stages cost the run two extra processes, each copying the
// generator's address space.  For the full chain (tee, m4, #line repair)
// the generator instead starts only m4 and runs the other stages as
// threads over the same pipes: the text, the messages and the statuses are
// those of the forked stages.  A stage thread never ends the run itself:
// its error is reported, the stage fails, and finish_run fails the run
// after joining it (filter_join_stages).
// ---------------------------------------------------------------------------

thread_local bool filter_stage_thread = false;

namespace {

// The full chain: the tee, one program, the repair stage, nothing after.
bool is_local_chain(const filter* chain)
{
    return chain->filter_func == filter_tee_header && chain->next && !chain->next->filter_func &&
           chain->next->next && chain->next->next->filter_func == filter_fix_linedirs &&
           !chain->next->next->next;
}

// `fd`, moved above the standard descriptors (one of which it takes when
// the generator runs with it closed); -1 when it cannot be moved.
int keep_above_standard_fds(int fd)
{
    if (fd >= 3)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// A pipe whose ends are not inherited by programs, neither of them 0, 1 or 2.
void make_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) == -1)
        sornerror(_("pipe failed"));
    for (int i = 0; i < 2; ++i)
        if ((fds[i] = keep_above_standard_fds(fds[i])) == -1)
            sornerror(_("pipe failed"));
}

// Reports an error as a stage does: the message, without ending the run.
template <typename Report>
void report_stage_error(Report report)
{
    const bool was = filter_stage_thread;
    filter_stage_thread = true;
    try {
        report();
    } catch (const sorn_exit&) {
    }
    filter_stage_thread = was;
    chain_state.local.failed = true;
}

// Runs a stage's body on a thread of its own; a failure fails the stage.
template <typename Body>
void start_stage_thread(Body body)
{
    try {
        chain_state.local.threads.emplace_back([body] {
            filter_stage_thread = true;
            try {
                body();
            } catch (...) {
                chain_state.local.failed = true;
            }
        });
    } catch (const std::system_error&) {
        sornerror(_("fork failed"));   // the same shortage of resources as a failed fork
    }
}

// Starts `program` reading in_fd and writing out_fd, as a forked stage
// would exec it: the pipes on its standard input and output, SIGPIPE at its
// default.  Its pid, or -1 when it cannot be started.
pid_t spawn_program_quietly(const filter* program, int in_fd, int out_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program->argv[0], &actions, &attr,
                                const_cast<char* const*>(program->argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The same, reported as a forked stage reports a program it cannot start;
// false then.
bool spawn_program(const filter* program, int in_fd, int out_fd)
{
    const pid_t pid = spawn_program_quietly(program, in_fd, out_fd);
    if (pid == -1) {
        report_stage_error([program] { lerrsf_fatal(_("exec of %s failed"), program->argv[0]); });
        return false;
    }
    remember_stage(pid);
    return true;
}

bool early_m4_serves(const filter* program)
{
    const EarlyM4& early_m4 = chain_state.early_m4;
    return !early_m4.program.empty() && program->argc == 3 && early_m4.program == program->argv[0] &&
           std::strcmp(program->argv[1], "-P") == 0 &&
           std::strcmp(program->argv[2], m4_hash_size_option) == 0;
}

// One m4 and its repair stage, writing `out` (reported as `out_name`); the
// write end of m4's input, or of a pipe whose reader is gone when m4 cannot
// start (the stage has failed then, and whoever writes gets EPIPE, as with
// a forked stage).
int start_m4_and_repair(const filter* program, FILE* out, const char* out_name, bool may_take_early,
                        const Settings& settings)
{
    int to_m4[2], from_m4[2];
    bool started;
    if (may_take_early && early_m4_serves(program)) {
        EarlyM4& early_m4 = chain_state.early_m4;
        to_m4[1] = early_m4.input;
        from_m4[0] = early_m4.output;
        started = early_m4.pid != -1;
        if (started)
            remember_stage(early_m4.pid);
        if (!started) {
            report_stage_error([program] { lerrsf_fatal(_("exec of %s failed"), program->argv[0]); });
            make_pipe(from_m4);
            close(from_m4[1]);
            make_pipe(to_m4);
            close(to_m4[0]);
        }
        early_m4 = EarlyM4{};
    } else {
        make_pipe(to_m4);
        make_pipe(from_m4);
        started = spawn_program(program, to_m4[0], from_m4[1]);
        close(to_m4[0]);
        close(from_m4[1]);
    }
    if (!started) {
        close(from_m4[0]);
        std::fclose(out);
        return to_m4[1];
    }
    FILE* in = fdopen(from_m4[0], "r");
    if (!in)
        sornfatal(_("dup(1) failed"));
    const BypassView bypass{data_bypass.fd, data_bypass.marker};
    const Settings* run_settings = &settings;
    start_stage_thread([in, out, out_name, bypass, run_settings] {
        struct CloseInput {
            FILE* in;
            ~CloseInput() { std::fclose(in); }   // m4 must never wait on a stage that is gone
        } closer{in};
        repair_stream(in, out, out_name, bypass, *run_settings);
    });
    return to_m4[1];
}

// An early m4 that no chain took has read nothing: it is stopped at once
// (the run need not wait for its start-up to end) and reaped.
void discard_early_m4()
{
    EarlyM4& early_m4 = chain_state.early_m4;
    if (early_m4.program.empty())
        return;
    if (early_m4.pid != -1) {
        close(early_m4.input);
        close(early_m4.output);
        kill(early_m4.pid, SIGKILL);
        int status;
        while (waitpid(early_m4.pid, &status, 0) == -1 && errno == EINTR) {
        }
    }
    early_m4 = EarlyM4{};
}

// Starts the chain: on return, standard output writes into it.
void start_local_chain(filter* chain)
{
    const filter* program = chain->next;
    const Settings& settings = chain_settings(chain);
    const char* header = settings.headerfilename;
    chain_state.local.failed = false;
    chain_state.local.abandoned = false;

    // Nothing buffered may reach the stages twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // A stage that fails (m4 that cannot be started, say) must not kill the
    // generator with SIGPIPE: the write fails instead, and the run ends
    // with an error when the stages are joined.
    std::signal(SIGPIPE, SIG_IGN);

    // The scanner: the file standard output is open on (or standard output
    // itself with -t), written by the repair thread.
    int out_fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
    FILE* out = out_fd == -1 ? nullptr : fdopen(out_fd, "w");
    if (!out)
        sornfatal(_("dup(1) failed"));
    const int to_m4 = start_m4_and_repair(program, out, scanner_stream_name(settings), true, settings);
    discard_early_m4();

    int into_chain = to_m4;
    if (header) {
        // The header: its own m4 and repair thread, and a tee thread that
        // copies the generator's text to both m4 streams.
        int tee_input[2];
        make_pipe(tee_input);
        into_chain = tee_input[1];
        FILE* h = std::fopen(header, "we");
        if (!h) {
            // The tee fails at once: the scanner's m4 reads nothing, and the
            // generator's writes find no reader.
            const int error = errno;
            report_stage_error([header, error] { lerrsf_errno(_("could not create %s"), header, error); });
            close(tee_input[0]);
            close(to_m4);
        } else {
            const int to_header_m4 = start_m4_and_repair(program, h, header, false, settings);
            FILE* tee_in = fdopen(tee_input[0], "r");
            FILE* to_c = fdopen(to_m4, "w");
            FILE* to_h = fdopen(to_header_m4, "w");
            if (!tee_in || !to_c || !to_h)
                sornfatal(_("dup(1) failed"));
            const Settings* run_settings = &settings;
            start_stage_thread([tee_in, to_c, to_h, run_settings] {
                struct CloseInput {
                    FILE* in;
                    ~CloseInput() { std::fclose(in); }
                } closer{tee_in};
                tee_text(tee_in, to_c, to_h, *run_settings);
            });
        }
    }

    if (dup2(into_chain, 1) == -1)
        sornfatal(_("dup2(pipes[1],1)"));
    close(into_chain);
    std::fseek(stdout, 0, SEEK_CUR);
    if (!header)
        write_scanner_prologue(stdout, settings);
}

}  // namespace

void filter_start_m4_early()
{
    int to_m4[2], from_m4[2];
    if (pipe2(to_m4, O_CLOEXEC) == -1)
        return;
    if (pipe2(from_m4, O_CLOEXEC) == -1) {
        close(to_m4[0]);
        close(to_m4[1]);
        return;
    }
    EarlyM4& early_m4 = chain_state.early_m4;
    early_m4.program = m4_program();
    const char* argv[] = {early_m4.program.c_str(), "-P", m4_hash_size_option, nullptr};
    filter program;
    program.argc = 3;
    program.argv = argv;
    early_m4.pid = spawn_program_quietly(&program, to_m4[0], from_m4[1]);
    close(to_m4[0]);
    close(from_m4[1]);
    if (early_m4.pid == -1) {
        close(to_m4[1]);
        close(from_m4[0]);
        return;
    }
    early_m4.input = keep_above_standard_fds(to_m4[1]);
    early_m4.output = keep_above_standard_fds(from_m4[0]);
}

bool filter_join_stages()
{
    discard_early_m4();
    LocalStages& local = chain_state.local;
    for (std::thread& t : local.threads)
        t.join();
    local.threads.clear();
    local.abandoned = false;
    return local.failed.exchange(false);
}
