// misc.cpp: diagnostics, the action buffer, the output primitives, the
// skeleton reader and the small string and character helpers.
//
// Everything here writes either to standard error (messages) or to
// standard output (generated text).  Standard output is the head of the
// output filter chain once check_options has started it; these functions
// never open, flush or close it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include <unistd.h>

#include "sorndef.h"
#include "emit.h"
#include "run.h"

Diagnostics diagnostics;

namespace {

constexpr std::size_t MAXLINE = 2048;   // size of every formatting buffer

// The name shown for the input in located messages.
const char* input_name() { return diagnostics.position.file.c_str(); }

// The settings messages follow: the run's, or the defaults before a run.
const Settings& message_settings()
{
    static const Settings defaults;
    return diagnostics.settings ? *diagnostics.settings : defaults;
}

// Whether located errors show their line and a caret: always, never, or
// when standard error is a terminal (asked once a run).
bool carets_wanted()
{
    const int style = message_settings().diagnostics_style;
    if (style != DIAG_AUTO)
        return style == DIAG_CARET;
    if (diagnostics.stderr_is_tty < 0)
        diagnostics.stderr_is_tty = isatty(STDERR_FILENO) != 0;
    return diagnostics.stderr_is_tty != 0;
}

// Bytes of a shown line that could upset a terminal are shown as '?'.
char shown_byte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f ? '?' : static_cast<char>(c); }

// Below a located message: the source line holding `offset`, with the line
// number and the column (counted in bytes from 1) in the margin, and a
// caret under the column.  Tabs are copied into the caret line so that the
// caret lines up whatever the tab width; a very long line is shown as a
// window around the column.
void show_caret(int line, int offset)
{
    if (!carets_wanted())
        return;
    if (!diagnostics.position.reader)
        return;
    const std::string& src = diagnostics.position.reader->source;
    const auto at = static_cast<std::size_t>(offset);
    // A token at a line end or at the end of the input is reported at the
    // line after it; there is no character of that line to point at.
    if (at >= src.size() || src[at] == '\n' || src[at] == '\r')
        return;
    std::size_t begin = at == 0 ? 0 : src.rfind('\n', at - 1);
    begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    std::size_t end = src.find('\n', at);
    if (end == std::string::npos)
        end = src.size();
    if (end > at && src[end - 1] == '\r')
        --end;

    constexpr std::size_t window = 100;
    std::size_t from = begin, to = end;
    if (at - from > window)
        from = at - window;
    if (to - at > window)
        to = at + window;
    // A window edge inside a UTF-8 sequence moves to the sequence's start.
    while (from > begin && (static_cast<unsigned char>(src[from]) & 0xC0) == 0x80)
        --from;

    std::string text = from > begin ? "..." : "";
    std::string pad = from > begin ? "   " : "";
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        text += shown_byte(c);
        if (i < at && (c & 0xC0) != 0x80)
            pad += c == '\t' ? '\t' : ' ';
    }
    if (to < end)
        text += "...";

    char margin[48];
    std::snprintf(margin, sizeof margin, "%d:%d", line, static_cast<int>(at - begin + 1));
    const std::string blank(std::strlen(margin), ' ');
    std::fprintf(stderr, " %s | %s\n %s | %s^\n", margin, text.c_str(), blank.c_str(), pad.c_str());
}

}  // namespace

ErrorSpot::ErrorSpot(int offset) : saved_(diagnostics.error_spot) { diagnostics.error_spot = offset; }

ErrorSpot::~ErrorSpot() { diagnostics.error_spot = saved_; }

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

void sornerror(const char* msg)
{
    std::fprintf(stderr, "%s: %s\n", message_settings().program_name, msg);
    throw sorn_error{};
}

void sornfatal(const char* msg)
{
    std::fprintf(stderr, _("%s: fatal internal error, %s\n"), message_settings().program_name, msg);
    throw sorn_exit{EXIT_STATUS_FAILURE};
}

void lerrif(const char* msg, int arg)
{
    char errmsg[MAXLINE];
    std::snprintf(errmsg, sizeof errmsg, msg, arg);
    sornerror(errmsg);
}

void lerrsf(const char* msg, const char* arg)
{
    char errmsg[MAXLINE];
    std::snprintf(errmsg, sizeof errmsg - 1, msg, arg);
    sornerror(errmsg);
}

void lerrsf_errno(const char* msg, const char* file, int error)
{
    const std::string what = std::string(file) + ": " + std::strerror(error);
    lerrsf(msg, what.c_str());
}

void lerrsf_fatal(const char* msg, const char* arg)
{
    char errmsg[MAXLINE];
    std::snprintf(errmsg, sizeof errmsg - 1, msg, arg);
    sornfatal(errmsg);
}

void internal_error_report(const char* file, int line, const char* msg)
{
    const char* module = std::strrchr(file, '/');
    module = module ? module + 1 : file;
    std::fprintf(stderr, _("%s: fatal internal error at %s:%d %s\n"), message_settings().program_name, module,
                 line, msg);
    throw sorn_exit{EXIT_STATUS_FAILURE};
}

void line_pinpoint(const char* str, int line)
{
    std::fprintf(stderr, "%s:%d: %s\n", input_name(), line, str);
    if (diagnostics.error_spot >= 0)
        show_caret(line, diagnostics.error_spot);
}

void pinpoint_message(const char* str) { line_pinpoint(str, diagnostics.position.line); }

void format_pinpoint_message(const char* msg, const char* arg)
{
    char errmsg[MAXLINE];
    std::snprintf(errmsg, sizeof errmsg, msg, arg);
    pinpoint_message(errmsg);
}

// A syntax error points at the token being scanned when no place was
// named for it.
void synerr(const char* str)
{
    diagnostics.syntaxerror = 1;
    ErrorSpot at(diagnostics.error_spot >= 0   ? diagnostics.error_spot
                 : diagnostics.position.reader ? scan_error_offset(*diagnostics.position.reader)
                                               : -1);
    pinpoint_message(str);
}

void format_synerr(const char* msg, const char* arg)
{
    char errmsg[MAXLINE];
    std::snprintf(errmsg, sizeof errmsg, msg, arg);
    synerr(errmsg);
}

void line_warning(const char* str, int line)
{
    if (message_settings().nowarn)
        return;
    char warning[MAXLINE];
    std::snprintf(warning, sizeof warning, "warning, %.2038s", str);
    line_pinpoint(warning, line);
}

void warn(const char* str) { line_warning(str, diagnostics.position.line); }

void format_warn(const char* msg, const char* arg)
{
    char warning[MAXLINE];
    std::snprintf(warning, sizeof warning, msg, arg);
    warn(warning);
}

// ---------------------------------------------------------------------------
// The action buffer
// ---------------------------------------------------------------------------

// Appends new_text.  Growth keeps at least ten bytes free past the text, so
// that mark_defs1 and mark_prolog can add their two bytes unchecked.
void add_action(Specification& spec, const char* new_text)
{
    int len = static_cast<int>(std::strlen(new_text));
    if (spec.action_size <= 0 || static_cast<int>(spec.action_array.size()) < spec.action_size) {
        // Not yet set up by sorninit (only in isolated use): start as it does.
        if (spec.action_size <= 0)
            spec.action_size = 2048;
        reallocate_array(spec.action_array, spec.action_size);
    }
    while (static_cast<long long>(len) + spec.action_index >= spec.action_size - 10) {
        long long doubled = 2LL * spec.action_size;
        if (doubled > INT_MAX)
            spec.action_size += spec.action_size / 8;
        else
            spec.action_size = static_cast<int>(doubled);
        reallocate_array(spec.action_array, spec.action_size);
    }
    std::memcpy(&spec.action_array[static_cast<std::size_t>(spec.action_index)], new_text,
                static_cast<std::size_t>(len) + 1);
    spec.action_index += len;
}

void action_define(Specification& spec, const char* defname, int value)
{
    if (std::strlen(defname) > MAXLINE / 2) {
        format_pinpoint_message(_("name \"%s\" ridiculously long"), defname);
        return;
    }
    char buf[MAXLINE];
    std::snprintf(buf, sizeof buf, "#define %s %d\n", defname, value);
    add_action(spec, buf);
}

// Ends the definitions region: its NUL, then the prolog and the actions
// both start (empty) right after it.
void mark_defs1(Specification& spec)
{
    spec.defs1_offset = 0;
    spec.action_array[static_cast<std::size_t>(spec.action_index++)] = '\0';
    spec.action_offset = spec.prolog_offset = spec.action_index;
    spec.action_array[static_cast<std::size_t>(spec.action_index)] = '\0';
}

// Ends the prolog region; the actions start right after its NUL.
void mark_prolog(Specification& spec)
{
    spec.action_array[static_cast<std::size_t>(spec.action_index++)] = '\0';
    spec.action_offset = spec.action_index;
    spec.action_array[static_cast<std::size_t>(spec.action_index)] = '\0';
}

// ---------------------------------------------------------------------------
// Output primitives
// ---------------------------------------------------------------------------

Emitter::Emitter(const Settings& settings, Output& output)
    : settings(settings), output(output), skeleton_reading(std::make_unique<SkeletonReading>())
{}

Emitter::~Emitter() = default;

namespace {

// Table text of the data primitives goes to the pending chunk of the bypass
// when it is on (see DataBypass), else straight to standard output.
void data_text(const char* text, std::size_t len)
{
    if (data_bypass.fd >= 0) {
        if (data_bypass.used + len > data_bypass.pending.size()) {
            data_bypass_flush();
            if (len > data_bypass.pending.size()) {   // longer than a chunk: never from here
                std::fwrite(text, 1, len, stdout);
                return;
            }
        }
        std::memcpy(data_bypass.pending.data() + data_bypass.used, text, len);
        data_bypass.used += len;
    } else {
        std::fwrite(text, 1, len, stdout);
    }
}

// data_text for the short pieces of mkdata and transition_struct_out, whose
// buffers hold at least `piece_room` bytes: a fixed-size copy is a few
// moves, where a copy of `len` bytes would be a call.
constexpr std::size_t piece_room = 32;

void data_piece(const char* text, std::size_t len)
{
    std::vector<char>& pending = data_bypass.pending;
    if (data_bypass.fd >= 0 && len <= piece_room && data_bypass.used + piece_room <= pending.size()) {
        std::memcpy(pending.data() + data_bypass.used, text, piece_room);
        data_bypass.used += len;
    } else {
        data_text(text, len);
    }
}

// Text that m4 passes through unchanged wherever it stands: no names, no
// quotes, no macro syntax.
bool m4_inert(const char* str, std::size_t len)
{
    for (const char* const end = str + len; str != end; ++str)
        if (!std::strchr(" \t\n{},;0123456789-", *str) || *str == '\0')
            return false;
    return true;
}

}  // namespace

// The length below which a chunk of the bypass goes to m4 as text.
constexpr std::size_t short_chunk = 64;

// A chunk of the bypass goes to the side file and its placeholder to m4.
// The text after it is at a clean point when the chunk started at one and
// its text ends a line.
void Emitter::end_data()
{
    const std::size_t used = data_bypass.used;
    if (used == 0)
        return;
    clean = chunk_clean && data_bypass.pending[used - 1] == '\n';
    // A short chunk goes to m4 itself: m4 reads a placeholder at the cost of
    // a dozen characters of C, and the side file costs a write and a read
    // back for each chunk (an action's "case" lines, between the
    // directives that name the input file, would be thousands of them).
    if (used < short_chunk) {
        std::fwrite(data_bypass.pending.data(), 1, used, stdout);
        data_bypass.used = 0;
        return;
    }
    data_bypass_flush();
}

// Before text of the data primitives: the unfinished generated line goes
// first, and a new chunk notes whether it starts at a clean point.
void Emitter::begin_data()
{
    if (!line_text.empty())
        flush_line();
    if (data_bypass.used == 0)
        chunk_clean = clean;
}

namespace {

// printf("%*d", width, value) for the data primitives, into `out`; returns
// the length.  Digits are written from the right into a field of blanks.
int format_dec(char* out, int width, int value)
{
    char digits[16];
    char* p = digits + sizeof digits;
    unsigned int u = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (value < 0)
        *--p = '-';
    const int n = static_cast<int>(digits + sizeof digits - p);
    const int pad = width > n ? width - n : 0;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, p, static_cast<std::size_t>(n));
    return pad + n;
}

}  // namespace

// Generated text, with a blank between any two equal square brackets:
// m4's quotes are "[[" and "]]", and C reads "a[b[i] ]" as "a[b[i]]".  The
// text is gathered a line at a time; each whole line goes out as it ends
// (write_generated).
void Emitter::put_generated(const char* str, std::size_t len)
{
    if (len == 0)
        return;
    const char* from = str;
    const char* const end = str + len;
    const std::size_t before = line_text.size();
    if ((*str == '[' || *str == ']') && last_generated == *str)
        line_text += ' ';
    for (const char* p = str; p + 1 < end; ++p) {
        if ((p[0] == '[' || p[0] == ']') && p[1] == p[0]) {
            line_text.append(from, static_cast<std::size_t>(p + 1 - from));
            line_text += ' ';
            from = p + 1;
        }
    }
    line_text.append(from, static_cast<std::size_t>(end - from));
    last_generated = end[-1];
    std::size_t nl = line_text.find('\n', before);
    if (nl == std::string::npos)
        return;
    std::size_t start = 0;
    for (; nl != std::string::npos; nl = line_text.find('\n', start)) {
        write_generated(line_text.data() + start, nl + 1 - start, true);
        start = nl + 1;
    }
    if (start == line_text.size())
        line_text.clear();
    else
        line_text.erase(0, start);
}

// The unfinished generated line, before other text.
void Emitter::flush_line()
{
    write_generated(line_text.data(), line_text.size(), false);
    line_text.clear();
}

void Emitter::flush_text()
{
    if (!line_text.empty())
        flush_line();
    end_data();
}

// A piece of generated text (a whole line with its newline, or the start
// of one that other text follows): a short inert piece joins a pending
// chunk (a full table's "    {" and "    },"), a whole line that m4 would
// copy unchanged joins or starts one (may_go_beside), anything else goes
// to m4.
void Emitter::write_generated(const char* text, std::size_t len, bool whole_line)
{
    if (len == 0)
        return;
    if (data_bypass.used != 0 && m4_inert(text, len)) {
        data_text(text, len);
        return;
    }
    if (whole_line && may_go_beside(text, len)) {
        if (data_bypass.used == 0)
            chunk_clean = true;
        data_text(text, len);
        return;
    }
    write_to_m4(text, len);
}

void Emitter::put_generated(const char* str) { put_generated(str, std::strlen(str)); }

// printf into a string, for put_generated.
template <typename... Args>
void Emitter::put_formatted(const char* fmt, Args... args)
{
    char small[256];
    int n = std::snprintf(small, sizeof small, fmt, args...);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        put_generated(small, static_cast<std::size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), fmt, args...);
    put_generated(big.data(), static_cast<std::size_t>(n));
}

namespace {

// The placeholder of user text: the marker, "u", then each byte as two
// letters 'a' + nibble (the placeholder stays one word that names no
// macro, which m4 copies wherever it stands), then "\x03".
void append_placeholder(std::string& to, const char* text, std::size_t len)
{
    to.reserve(to.size() + data_bypass.marker.size() + 2 * len + 2);
    to += data_bypass.marker;
    to += 'u';
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        to += static_cast<char>('a' + (c >> 4));
        to += static_cast<char>('a' + (c & 0xf));
    }
    to += '\x03';
}

}  // namespace

void Emitter::out(const char* str) { put_generated(str); }

void Emitter::outc(int c)
{
    const char str[2] = {static_cast<char>(c), '\0'};
    if (c == '\0') {
        flush_text();
        std::fputc(c, stdout);
        clean = false;
        last_generated = '\0';
    } else {
        put_generated(str, 1);
    }
}

void Emitter::outn(const char* str)
{
    put_generated(str);
    put_generated("\n", 1);
}

void Emitter::out_dec(const char* fmt, int n) { put_formatted(fmt, n); }

void Emitter::out_hex(const char* fmt, unsigned int x) { put_formatted(fmt, x); }

void Emitter::out_str(const char* fmt, const char* str) { put_formatted(fmt, str); }

void Emitter::out_str_dec(const char* fmt, const char* str, int n) { put_formatted(fmt, str, n); }

void Emitter::out_m4_define(const char* def, const char* val)
{
    flush_text();
    const std::string text = std::string("m4_define( [[") + def + "]], [[" + (val ? val : "") + "]])m4_dnl\n";
    write_to_m4(text.data(), text.size());
    last_generated = '\0';
}

void Emitter::out_m4(const char* str)
{
    flush_text();
    std::string text = str;
    text += '\n';
    write_to_m4(text.data(), text.size());
    last_generated = '\0';
}

std::string m4_escaped(const std::string& text)
{
    static const char qstart[] = "[[]]M4_YY_NOOP[M4_YY_NOOP[M4_YY_NOOP[[]]";
    static const char qend[] = "[[]]M4_YY_NOOP]M4_YY_NOOP]M4_YY_NOOP[[]]";
    std::string r;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && text[i] == text[i + 1] && (text[i] == '[' || text[i] == ']')) {
            r += text[i] == '[' ? qstart : qend;
            ++i;
        } else {
            r += text[i];
        }
    }
    return r;
}

std::string user_text_for_m4(const std::string& text)
{
    if (!data_bypass.user_text)
        return m4_escaped(text);
    std::string placeholder;
    append_placeholder(placeholder, text.data(), text.size());
    return placeholder;
}

void out_user(const char* text, std::size_t len, FILE* stream)
{
    if (len == 0)
        return;
    std::string written;
    if (data_bypass.user_text)
        append_placeholder(written, text, len);
    else
        written = m4_escaped(std::string(text, len));
    std::fwrite(written.data(), 1, written.size(), stream);
}

void Emitter::out_user(const char* text, std::size_t len)
{
    if (len == 0)
        return;
    last_generated = '\0';
    if (follow_model && data_bypass.fd >= 0) {
        // The placeholder joins the generated line around it, which may go
        // beside m4 whole: the repair stage finds user text in a chunk too.
        append_placeholder(line_text, text, len);
        return;
    }
    flush_text();
    ::out_user(text, len, stdout);
    clean = false;
}

// ---------------------------------------------------------------------------
// User text in the buffers
// ---------------------------------------------------------------------------

void UserSpans::add(std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return;
    if (!ranges_.empty() && ranges_.back().second == begin)
        ranges_.back().second = end;
    else
        ranges_.emplace_back(begin, end);
}

void add_user_action(Specification& spec, const char* text)
{
    const std::size_t begin = static_cast<std::size_t>(spec.action_index);
    add_action(spec, text);
    spec.action_user_spans.add(begin, static_cast<std::size_t>(spec.action_index));
}

void add_user_top(Specification& spec, const char* text)
{
    const std::size_t begin = spec.top_code.size();
    spec.top_code += text;
    spec.top_user_spans.add(begin, spec.top_code.size());
}

// Writes text[from, to), the parts that `spans` marks as user text through
// out_user, the rest as generated text.
void Emitter::out_marked(const char* text, std::size_t from, std::size_t to, const UserSpans& spans)
{
    const auto& ranges = spans.ranges();
    auto r = std::lower_bound(
        ranges.begin(), ranges.end(), from,
        [](const std::pair<std::size_t, std::size_t>& range, std::size_t at) { return range.second <= at; });
    std::string generated;
    std::size_t at = from;
    for (; at < to; ++r) {
        const std::size_t user_begin = r == ranges.end() ? to : std::max(r->first, at);
        const std::size_t user_end = r == ranges.end() ? to : std::min(r->second, to);
        if (user_begin > at) {
            generated.assign(text + at, std::min(user_begin, to) - at);
            out(generated.c_str());
            at = std::min(user_begin, to);
        }
        if (r == ranges.end())
            break;
        if (user_end > at) {
            out_user(text + at, user_end - at);
            at = user_end;
        }
    }
}

void Emitter::out_action_region(const Specification& spec, int offset)
{
    const char* text = spec.action_array.data();
    const std::size_t from = static_cast<std::size_t>(offset);
    out_marked(text, from, from + std::strlen(text + from), spec.action_user_spans);
}

// One value of a numeric array body: ten values to a line, each in five
// columns, comma-separated; every line but the last ends with a comma.
// The text of one call (with a line end that dataflush would write) is
// built in one piece: it is the bulk of a large scanner.
void Emitter::mkdata(int value)
{
    if (!gentables())
        return;
    begin_data();
    char text[40];   // at most 17 bytes used; piece_room readable
    char* p = text;
    if (datapos >= 10) {
        *p++ = ',';
        *p++ = '\n';
        if (++dataline >= 10) {   // as dataflush
            *p++ = '\n';
            dataline = 0;
        }
        datapos = 0;
    }
    if (datapos == 0) {
        std::memcpy(p, "    ", 4);
        p += 4;
    } else {
        *p++ = ',';
    }
    ++datapos;
    if (value >= 0 && value < 100000) {   // "%5d" of five digits at most
        std::memcpy(p, "     ", 5);
        p += 5;
        char* digit = p;   // digits from the right end of the field
        unsigned int u = static_cast<unsigned int>(value);
        do {
            *--digit = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
    } else {
        p += format_dec(p, 5, value);
    }
    data_piece(text, static_cast<std::size_t>(p - text));
}

void Emitter::mk2data(int value) { mkdata(value); }

// Ends a body line; a blank line separates every ten lines.
void Emitter::dataflush()
{
    if (!gentables())
        return;
    begin_data();
    if (++dataline >= 10) {
        data_text("\n\n", 2);
        dataline = 0;
    } else {
        data_text("\n", 1);
    }
    datapos = 0;
}

void Emitter::dataend()
{
    if (gentables()) {
        if (datapos > 0)
            dataflush();
        begin_data();
        data_text("    } ;\n", 8);
    }
    dataline = 0;
    datapos = 0;
}

// One element of a transition-structure body: 14 columns each, five to a
// line; a blank line after every tenth line (dataline is not reset here).
void Emitter::transition_struct_out(int element_v, int element_n)
{
    if (!gentables())
        return;
    begin_data();
    char text[48];
    int len = 0;
    std::memcpy(text, " {", 2);
    len = 2;
    len += format_dec(text + len, 4, element_v);
    text[len++] = ',';
    len += format_dec(text + len, 4, element_n);
    std::memcpy(text + len, " },", 3);
    len += 3;
    datapos += 14;
    if (datapos >= 65) {
        text[len++] = '\n';
        if (++dataline % 10 == 0)
            text[len++] = '\n';
        datapos = 0;
    }
    data_piece(text, static_cast<std::size_t>(len));
}

// One tab per level: eight columns a level, a tab for each full eight.
void Emitter::do_indent()
{
    int i = indent_level * 8;
    while (i >= 8) {
        outc('\t');
        i -= 8;
    }
}

void Emitter::indent_up() { ++indent_level; }

void Emitter::indent_down() { --indent_level; }

void Emitter::indent_puts(const char* str)
{
    do_indent();
    outn(str);
}

void Emitter::indent_put2s(const char* fmt, const char* arg)
{
    do_indent();
    out_str(fmt, arg);
    outc('\n');
}

// A file name escaped as a C string literal needs it, so that the directive
// stays on one line and the compiler reads the name back: backslashes and
// double quotes escaped, a newline as \n, other control bytes in octal, and
// a '?' after another one escaped so that no trigraph forms.
std::string directive_file_name(const char* name)
{
    std::string text;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '"' || (c == '?' && p != name && p[-1] == '?')) {
            text += '\\';
            text += *p;
        } else if (c == '\n') {
            text += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                  static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7)),
                                  '\0'};
            text += octal;
        } else {
            text += *p;
        }
    }
    return text;
}

namespace {

// The file name of a directive as a 2048-byte buffer would hold the
// directive: cut at 2047.
std::string directive_name_cut(const std::string& head, const std::string& filename)
{
    std::string name = filename.substr(0, MAXLINE - 2);
    if (head.size() + name.size() + 2 > MAXLINE - 1)
        name.resize(head.size() < MAXLINE - 3 ? MAXLINE - 3 - head.size() : 0);
    return name;
}

// A #line directive's text up to the opening quote of its file name, and
// the name as it goes between the quotes: the input file at its current
// line (do_infile) or the output file's placeholder at 0.
std::pair<std::string, std::string> line_directive_parts(int do_infile)
{
    const std::string filename = directive_file_name(
        do_infile ? (diagnostics.position.file.empty() ? "<stdin>" : diagnostics.position.file.c_str())
                  : "M4_YY_OUTFILE_NAME");
    std::string head = "#line " + std::to_string(do_infile ? diagnostics.position.line : 0) + " \"";
    std::string name = directive_name_cut(head, filename);
    return {head, name};
}

}  // namespace

// A #line directive for the input file at its current line, into the action
// buffer; the file's name is the user's text.
void line_directive_out(const Settings& settings, Specification& spec)
{
    if (!settings.gen_line_dirs)
        return;
    const auto [head, name] = line_directive_parts(1);
    add_action(spec, head.c_str());
    add_user_action(spec, name.c_str());
    add_action(spec, "\"\n");
}

void Emitter::line_directive(int do_infile)
{
    if (!settings.gen_line_dirs)
        return;
    const auto [head, name] = line_directive_parts(do_infile);
    out(head.c_str());
    if (do_infile)
        out_user(name);
    else
        out(name.c_str());
    out("\"\n");
}

// The #line directive of a %top block, in the %top code: the body starts at the current line.
void top_line_directive(const Settings& settings, Specification& spec)
{
    if (!settings.gen_line_dirs)
        return;
    const std::string name = directive_file_name(
        diagnostics.position.file.empty() ? "<stdin>" : diagnostics.position.file.c_str());
    spec.top_code += "#line " + std::to_string(diagnostics.position.line) + " \"";
    add_user_top(spec, name.c_str());
    spec.top_code += "\"\n";
}

// ---------------------------------------------------------------------------
// The skeleton reader
// ---------------------------------------------------------------------------

// The control lines of the skeleton, by the prefix that names them.
enum class SkeletonDirective {
    push,
    pop,
    if_reentrant,
    if_not_reentrant,
    if_bison_bridge,
    if_not_bison_bridge,
    endif,
    if_tables,
    tables_yydmap,
    define_yytables,
    if_cxx_only,
    if_c_only,
    if_c_or_cxx,
    not_for_header,
    ok_for_header,
    comment,
    stop_point,
    unknown
};

namespace {

using Directive = SkeletonDirective;

bool starts_with(const char* line, const char* prefix_text)
{
    return std::strncmp(line, prefix_text, std::strlen(prefix_text)) == 0;
}

bool ends_with_backslash(const char* line)
{
    std::size_t n = std::strlen(line);
    return n > 0 && line[n - 1] == '\\';
}

Directive classify_directive(const char* line)
{
    static const struct {
        const char* prefix;
        Directive directive;
    } directives[] = {
        {"%push", Directive::push},
        {"%pop", Directive::pop},
        {"%if-reentrant", Directive::if_reentrant},
        {"%if-not-reentrant", Directive::if_not_reentrant},
        {"%if-bison-bridge", Directive::if_bison_bridge},
        {"%if-not-bison-bridge", Directive::if_not_bison_bridge},
        {"%endif", Directive::endif},
        {"%if-tables-serialization", Directive::if_tables},
        {"%tables-yydmap", Directive::tables_yydmap},
        {"%define-yytables", Directive::define_yytables},
        {"%if-c++-only", Directive::if_cxx_only},
        {"%if-c-only", Directive::if_c_only},
        {"%if-c-or-c++", Directive::if_c_or_cxx},
        {"%not-for-header", Directive::not_for_header},
        {"%ok-for-header", Directive::ok_for_header},
        {"%#", Directive::comment},
        {"%%", Directive::stop_point},
    };
    for (const auto& d : directives)
        if (starts_with(line, d.prefix))
            return d.directive;
    return Directive::unknown;
}

// The directive of every line of the built-in skeleton, classified once
// per process: a generator run in a loop (the fuzz target) would otherwise
// match every control line against every prefix on every run.
const std::vector<Directive>& built_in_directives()
{
    static const std::vector<Directive> built_in = [] {
        std::vector<Directive> d;
        for (int i = 0; skel[i]; ++i)
            d.push_back(skel[i][0] == '%' ? classify_directive(skel[i]) : Directive::unknown);
        return d;
    }();
    return built_in;
}

}  // namespace

// "%push"/"%pop" leave a placeholder line (a lone backslash inside a
// multi-line macro), under -d with the new copy state.
void Emitter::write_push_pop_placeholder(const char* line, int do_copy)
{
    if (settings.ddebug)
        out_str("/*(state = (%s) */", do_copy ? "true" : "false");
    out_str("%s\n", ends_with_backslash(line) ? "\\" : "");
}

// Reads the next skeleton line into `line` and names its directive (for a
// line that does not start with '%', unknown); false at the end.
bool Emitter::next_skeleton_line(char (&buf)[MAXLINE], const char*& line, Directive& directive)
{
    if (output.skelfile) {
        if (!std::fgets(buf, sizeof buf, output.skelfile))
            return false;
        chomp(buf);
        line = buf;
        directive = line[0] == '%' ? classify_directive(line) : Directive::unknown;
        return true;
    }
    if (!skel[skel_ind])
        return false;
    directive = built_in_directives()[static_cast<std::size_t>(skel_ind)];
    line = skel[skel_ind++];
    return true;
}

namespace {

// The number of text lines of the built-in skeleton in the run that starts
// at `line`; 0 when `line` is not the first of such a run.  Found once per
// process, from the skeleton, and read-only afterwards.
int built_in_text_run(int line)
{
    static const std::vector<int> run_at = [] {   // per line: the lines of its run, or 0
        std::vector<int> run_at;
        for (int i = 0; skel[i];) {
            if (skel[i][0] == '%') {
                run_at.push_back(0);
                ++i;
                continue;
            }
            int n = 0;
            while (skel[i + n] && skel[i + n][0] != '%')
                ++n;
            run_at.push_back(n);
            run_at.insert(run_at.end(), static_cast<std::size_t>(n - 1), 0);
            i += n;
        }
        run_at.push_back(0);   // the end
        return run_at;
    }();
    return run_at[static_cast<std::size_t>(line)];
}

// What %not-for-header and %ok-for-header write around text the header
// must not get.
const char not_for_header_open[] = "m4_ifdef( [[M4_YY_IN_HEADER]],,[[";
const char ok_for_header_close[] = "]])";

}  // namespace

// Applies one control line (not a stop-point); false when it matches no
// directive and is not a "%#" comment.
bool Emitter::do_directive(Directive directive, const char* line, int& do_copy)
{
    switch (directive) {
    case Directive::push:
        sko_push(do_copy);
        write_push_pop_placeholder(line, do_copy);
        break;
    case Directive::pop:
        sko_pop(&do_copy);
        write_push_pop_placeholder(line, do_copy);
        break;
    case Directive::if_reentrant:
        sko_push(do_copy);
        do_copy = do_copy && settings.reentrant;
        break;
    case Directive::if_not_reentrant:
        sko_push(do_copy);
        do_copy = do_copy && !settings.reentrant;
        break;
    case Directive::if_bison_bridge:
        sko_push(do_copy);
        do_copy = do_copy && settings.bison_bridge_lval;
        break;
    case Directive::if_not_bison_bridge:
        sko_push(do_copy);
        do_copy = do_copy && !settings.bison_bridge_lval;
        break;
    case Directive::endif: sko_pop(&do_copy); break;
    case Directive::if_tables:
        sko_push(do_copy);
        do_copy = do_copy && settings.tablesext;
        break;
    case Directive::tables_yydmap:
        if (settings.tablesext && !yydmap.empty())
            outn(yydmap.c_str());
        break;
    case Directive::define_yytables:
        out("#define YYTABLES_NAME \"");
        out_user(settings.tablesname ? settings.tablesname : "yytables");
        out("\"\n");
        if (settings.tablesext)
            gen_tables_shape();
        break;
    case Directive::if_cxx_only:
        sko_push(do_copy);
        do_copy = settings.C_plus_plus;
        break;
    case Directive::if_c_only:
        sko_push(do_copy);
        do_copy = !settings.C_plus_plus;
        break;
    case Directive::if_c_or_cxx:
        sko_push(do_copy);
        do_copy = 1;
        break;
    case Directive::not_for_header: out_m4(not_for_header_open); break;
    case Directive::ok_for_header: out_m4(ok_for_header_close); break;
    case Directive::comment: break;
    case Directive::stop_point:
    case Directive::unknown: return false;
    }
    return true;
}

void Emitter::sko_push(int dc) { sko_stack.push_back(dc); }

void Emitter::sko_pop(int* dc)
{
    if (sko_stack.empty())
        internal_error_at("popped too many times in skeleton.");
    if (dc)
        *dc = sko_stack.back();
    sko_stack.pop_back();
}

// ---------------------------------------------------------------------------
// Skeleton text beside m4
//
// m4 reads every byte of its input, and most of the built-in skeleton's
// text is C that it copies unchanged.  When the repair stage runs, such
// text goes beside m4 like the table bodies: m4 gets a placeholder naming
// a span of the skeleton's text ("marker" "k" offset length "\x03")
// and the repair stage puts the text back.  Text may go only when m4 would
// copy it in every context it can be read in: it holds no macro name, no
// quote string and no '$', and every call open around it is an m4_ifdef
// whose quoted then- or else-argument holds it (such an argument is
// copied, then read again where the m4_ifdef stood, with one quote level
// less).  Inside any other call its commas, parentheses and leading blanks
// would count.  A span is whole lines, pieces of lines between the names
// and quotes m4 must read, and the newlines between them.  To know the
// open calls, the model below follows the text that does go to m4 as m4
// first reads it, the skeleton's and the generator's (write_to_m4): quote
// depth and the calls opened at each depth.  Where it cannot follow the
// text it gives up for the run.  The same test lets whole lines of the
// generator's own text go beside m4 with the table text (may_go_beside).
// ---------------------------------------------------------------------------
namespace {

bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

namespace {

// The names is_skeleton_macro_name looks up, in an open-addressed table
// keyed by length and the first and last characters, with a table of
// first characters that turns most other words away before the lookup.
struct MacroNames {
    static constexpr std::size_t slots = 512;   // more than twice the names
    std::string_view table[slots];
    bool first[256] = {};
    static std::size_t key(std::string_view n)
    {
        return (n.size() * 31u + static_cast<unsigned char>(n.front()) * 7u +
                static_cast<unsigned char>(n.back())) %
               slots;
    }
    void insert(std::string_view n)
    {
        if (n.empty())
            return;
        first[static_cast<unsigned char>(n.front())] = true;
        std::size_t k = key(n);
        while (!table[k].empty() && table[k] != n)
            k = (k + 1) % slots;
        table[k] = n;
    }
    bool contains(std::string_view n) const
    {
        for (std::size_t k = key(n); !table[k].empty(); k = (k + 1) % slots)
            if (table[k] == n)
                return true;
        return false;
    }
};

}  // namespace

// Every name that can be an m4 macro in the scanner's m4 stream: the
// built-ins (m4_... under -P, and the platform names such as __unix__), the
// generator's definitions (M4_...), the renamed public functions, and what
// the built-in skeleton defines itself (skel_macro_names).
bool is_skeleton_macro_name(std::string_view w)
{
    static const MacroNames names = [] {
        MacroNames n;
        for (int i = 0; skel_macro_names[i]; ++i)
            n.insert(skel_macro_names[i]);
        for (int i = 0; const char* name = renamed_name(i); ++i)
            n.insert(name);
        return n;
    }();
    if (w.size() >= 3 && (w[0] == 'm' || w[0] == 'M') && w[1] == '4' && w[2] == '_')
        return true;
    if (w.size() >= 2 && w[0] == '_' && w[1] == '_')   // __gnu__ and __unix__ keep their names
        return true;
    return !w.empty() && names.first[static_cast<unsigned char>(w[0])] && names.contains(w);
}

// How m4 reads the skeleton text written so far (see above).
class SkeletonReading {
public:
    void reset()
    {
        calls_.clear();
        quotes_ = 0;
        lost_ = false;
    }

    // Stops following the text for the rest of the run.
    void lose() { lost_ = true; }

    // Whether m4 copies text that holds no macro name, no quote string and
    // no '$' unchanged here: every open call is an m4_ifdef whose quoted
    // then- or else-argument holds the point.
    bool inert_context() const
    {
        if (lost_)
            return false;
        int depth = -1;
        for (const Call& call : calls_) {
            if (!call.passive || call.arg < 2 || call.quotes <= depth)
                return false;
            depth = call.quotes;
        }
        return quotes_ > depth;
    }

    // Follows `line` (without its newline) as m4 reads it.  With `runs`,
    // also notes the stretches of the line that m4 copies unchanged where
    // they stand (no macro name, quote string or '$', in an inert context;
    // a bracket at neither end), as [from, to) byte offsets.
    void read(const char* line, std::vector<std::pair<int, int>>* runs = nullptr)
    {
        const char* run = nullptr;   // start of the pending stretch
        const std::size_t runs_before = runs ? runs->size() : 0;
        bool inert = runs && inert_context();
        auto end_run = [&](const char* at) {
            if (!run)
                return;
            while (at > run && (at[-1] == '[' || at[-1] == ']'))
                --at;
            if (at > run)
                runs->emplace_back(static_cast<int>(run - line), static_cast<int>(at - line));
            run = nullptr;
        };
        for (const char* p = line; *p && !lost_;) {
            if (inert && *p != '$' && !(p[0] == '[' && p[1] == '[') && !(p[0] == ']' && p[1] == ']')) {
                const char* word_end = p;
                if (is_word_start(*p))
                    while (is_word_char(*word_end))
                        ++word_end;
                const bool name =
                    word_end != p &&
                    is_skeleton_macro_name(std::string_view(p, static_cast<std::size_t>(word_end - p)));
                if (!name) {
                    if (!run && *p != '[' && *p != ']')
                        run = p;
                    p = word_end != p ? word_end : p + 1;
                    continue;
                }
            }
            end_run(p);
            if (p[0] == '[' && p[1] == '[') {
                ++quotes_;
                p += 2;
            } else if (p[0] == ']' && p[1] == ']') {
                if (--quotes_ < 0 || (!calls_.empty() && quotes_ < calls_.back().quotes))
                    lost_ = true;
                p += 2;
            } else if (is_word_start(*p)) {
                const char* start = p;
                while (is_word_char(*p))
                    ++p;
                const std::size_t len = static_cast<std::size_t>(p - start);
                if (!is_skeleton_macro_name(std::string_view(start, len)))
                    continue;
                if (len == 6 && std::strncmp(start, "m4_dnl", 6) == 0) {
                    const Dnl dnl = dnl_reading();
                    if (dnl == Dnl::text)
                        continue;
                    // m4 drops the rest of the line when it reads the
                    // m4_dnl.  Read again later, the rest was read as text
                    // first: it must not matter to the calls and quotes.
                    for (; *p && dnl != Dnl::now; ++p)
                        if (*p == '[' || *p == ']' || *p == '(' ||
                            (dnl == Dnl::in_call && (*p == ')' || *p == ',')))
                            lost_ = true;
                    return;
                }
                if (*p == '(') {
                    calls_.push_back({len == 8 && std::strncmp(start, "m4_ifdef", 8) == 0, quotes_, 1, 1});
                    ++p;
                }
            } else {
                if (!calls_.empty() && calls_.back().quotes == quotes_) {
                    Call& call = calls_.back();
                    if (*p == '(')
                        ++call.parens;
                    else if (*p == ')' && --call.parens == 0)
                        calls_.pop_back();
                    else if (*p == ',' && call.parens == 1)
                        ++call.arg;
                }
                ++p;
            }
            inert = runs && inert_context();
        }
        if (runs && lost_)
            runs->resize(runs_before);
        else if (!lost_)
            end_run(line + std::strlen(line));
    }

private:
    // How an m4_dnl at the current point is read: as a macro now (outside
    // quotes); as a macro later, when the call it is an unquoted argument
    // of is read again (in_call) or when m4_ifdef calls give it back
    // (given_back: one quote level inside each of nothing but m4_ifdef
    // arguments); or as quoted text that stays text here.
    enum class Dnl { now, in_call, given_back, text };
    Dnl dnl_reading() const
    {
        if (quotes_ == 0)
            return Dnl::now;
        if (calls_.empty())
            return Dnl::text;
        if (quotes_ == calls_.back().quotes)
            return Dnl::in_call;
        int depth = 0;
        for (const Call& call : calls_) {
            if (!call.passive || call.quotes != depth)
                return Dnl::text;
            ++depth;
        }
        return quotes_ == depth ? Dnl::given_back : Dnl::text;
    }

    struct Call {
        bool passive;   // an m4_ifdef: its arguments come back unchanged
        int quotes;     // the quote depth it was opened at
        int parens;     // open parentheses at that depth, its own included
        int arg;        // the argument being read, from 1
    };
    std::vector<Call> calls_;
    int quotes_ = 0;
    bool lost_ = false;
};

// Whether a whole generated line may go beside m4 in the pending chunk:
// the side file is open, the model follows the text and m4 copies text
// here, the line or the chunk it joins starts at a clean point, and the
// line holds nothing m4 would read as more than text (a macro name, a
// quote string, '$', a byte that a locale may take for a letter).  The
// placeholders of user text in it are such text.
bool Emitter::may_go_beside(const char* text, std::size_t len) const
{
    if (!follow_model || data_bypass.fd < 0 || !(data_bypass.used == 0 ? clean : chunk_clean) ||
        !skeleton_reading->inert_context())
        return false;
    const char* const end = text + len;
    for (const char* p = text; p != end;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (is_word_start(*p)) {
            const char* word = p;
            while (p != end && is_word_char(*p))
                ++p;
            if (is_skeleton_macro_name(std::string_view(word, static_cast<std::size_t>(p - word))))
                return false;
            continue;
        }
        if (c == '$' || (c < 0x09 && c != 0x02 && c != 0x03) || c >= 0x80 ||
            ((c == '[' || c == ']') && p + 1 != end && p[1] == *p))
            return false;
        ++p;
    }
    return true;
}

namespace {

// Whether text can change what the model knows: quotes, parentheses and
// commas open, close and count calls, and an m4_dnl drops text.  Other
// text, macro names included, leaves the model as it is.
bool moves_model(const char* text, std::size_t len)
{
    static const bool* const moving = [] {
        static bool t[256] = {};
        for (unsigned char c : std::string_view("[](),"))
            t[c] = true;
        return t;
    }();
    for (std::size_t i = 0; i < len; ++i)
        if (moving[static_cast<unsigned char>(text[i])])
            return true;
    return std::string_view(text, len).find("m4_dnl") != std::string_view::npos;
}

}  // namespace

// Text that goes to m4 itself, after what is pending; the model follows it
// line by line.
void Emitter::write_to_m4(const char* text, std::size_t len)
{
    end_data();
    std::fwrite(text, 1, len, stdout);
    if (len == 0)
        return;
    if (follow_model && moves_model(text, len)) {
        std::string& line = m4_line;
        const char* const end = text + len;
        for (const char* p = text; p != end;) {
            const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = nl ? nl : end;
            line.assign(p, static_cast<std::size_t>(stop - p));
            // An m4_dnl in an unfinished line would drop text that the
            // model cannot see yet.
            if (!nl && line.find("m4_dnl") != std::string::npos)
                skeleton_reading->lose();
            skeleton_reading->read(line.c_str());
            p = nl ? nl + 1 : end;
        }
    }
    clean = text[len - 1] == '\n';
}

namespace {

// A skeleton span's placeholder: the marker, 'k', the span's offset as four
// digits of base 36 and its length in base 36 (letters and digits: the
// placeholder stays one short word), then "\x03", into `to`; its length,
// or 0 for an offset beyond four digits.
constexpr char base36_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int offset_digits = 4;
constexpr long offset_limit = 36L * 36 * 36 * 36;

std::size_t skeleton_placeholder(char* to, long offset, long length)
{
    if (offset >= offset_limit)
        return 0;
    const std::string& marker = data_bypass.marker;
    char* p = std::copy(marker.begin(), marker.end(), to);
    *p++ = 'k';
    for (int i = offset_digits - 1; i >= 0; --i, offset /= 36)
        p[i] = base36_digits[offset % 36];
    p += offset_digits;
    char digits[16];
    char* d = digits + sizeof digits;
    do {
        *--d = base36_digits[length % 36];
        length /= 36;
    } while (length > 0);
    p = std::copy(d, digits + sizeof digits, p);
    *p++ = '\x03';
    return static_cast<std::size_t>(p - to);
}

// The value of a base-36 digit, or -1.
int base36_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}

// The number of lines of the built-in skeleton.
int skeleton_lines()
{
    static const int lines = [] {
        int n = 0;
        while (skel[n])
            ++n;
        return n;
    }();
    return lines;
}

// Appends [from, to_end) of the built-in skeleton's text to `to`.
void append_skeleton_span(long from, long to_end, std::string& to)
{
    to.append(skel_text + from, static_cast<std::size_t>(to_end - from));
}

}  // namespace

// Writes the lines [first, first + count) of the built-in skeleton, each
// with its newline.  The text that m4 copies unchanged (whole lines and
// pieces of lines, see SkeletonReading::read, with the newlines between
// them) goes in spans of the skeleton's text: as a placeholder where a
// span is longer than its placeholder (m4 reads a placeholder at about the
// cost of text of its length), else as the text itself.  `fresh` when
// nothing is known of the text before the first line.
void Emitter::write_skeleton_lines(int first, int count, bool fresh)
{
    const long* const offsets = skel_offsets;
    std::string& text = skeleton_text;   // what goes to m4, written at the end
    text.clear();
    // A span's placeholder: the marker, 'k', the offset, a length and "\x03".
    const long shortest = static_cast<long>(data_bypass.marker.size()) + offset_digits + 3;
    long span_start = 0, span_end = 0;   // the pending span: [start, end) of the text
    auto flush_span = [&] {
        if (span_end == span_start)
            return;
        char placeholder[128];
        const std::size_t n = span_end - span_start > shortest
                                  ? skeleton_placeholder(placeholder, span_start, span_end - span_start)
                                  : 0;
        if (n != 0 && static_cast<std::size_t>(span_end - span_start) > n) {
            text.append(placeholder, n);
        } else {
            append_skeleton_span(span_start, span_end, text);
        }
        span_start = span_end = 0;
    };
    // Adds [from, to) of the text to the span, or starts a new one.
    auto add_to_span = [&](long from, long to) {
        if (span_end != from)
            flush_span();
        if (span_end == span_start)
            span_start = from;
        span_end = to;
    };
    std::vector<std::pair<int, int>> runs;
    for (int i = first; i < first + count; ++i) {
        const char* line = skel[i];
        const long at = offsets[i];
        const int size = static_cast<int>(offsets[i + 1] - at - 1);
        // Unless the line follows the generator's text, it starts a line
        // of m4's input, and the model knows the calls open around it.
        const bool known = !(fresh && i == first);
        const bool inert = known && skeleton_reading->inert_context();
        runs.clear();
        skeleton_reading->read(line, known ? &runs : nullptr);
        int done = 0;
        for (const auto& run : runs) {
            if (run.first != done) {
                flush_span();
                text.append(line + done, static_cast<std::size_t>(run.first - done));
            }
            add_to_span(at + run.first, at + run.second);
            done = run.second;
        }
        // The newline joins the span only after a line that m4 copies
        // whole: after a macro name, the newline may end an m4_dnl that
        // the macro expands to.
        const bool whole =
            inert && (size == 0 || (runs.size() == 1 && runs[0].first == 0 && runs[0].second == size));
        if (whole) {
            add_to_span(at + size, at + size + 1);
        } else {
            flush_span();
            text.append(line + done, static_cast<std::size_t>(size - done));
            text += '\n';
        }
    }
    flush_span();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::size_t skeleton_span_text(const char* spec, std::string& to)
{
    // The offset's fixed digits, then the length's up to "\x03".
    const char* p = spec;
    long offset = 0;
    for (int i = 0; i < offset_digits; ++i, ++p) {
        const int v = base36_value(*p);
        if (v < 0)
            return 0;
        offset = offset * 36 + v;
    }
    long length = 0;
    const char* const length_start = p;
    for (int v; (v = base36_value(*p)) >= 0; ++p) {
        if (length > (LONG_MAX - v) / 36)
            return 0;
        length = length * 36 + v;
    }
    if (p == length_start || *p != '\x03')
        return 0;
    ++p;
    const long size = skel_offsets[skeleton_lines()];
    if (length == 0 || offset >= size || length > size - offset)
        return 0;
    append_skeleton_span(offset, offset + length, to);
    return static_cast<std::size_t>(p - spec);
}

// Copies the next section of the skeleton (built-in, or skelfile when open)
// to the output and returns at its stop-point line ("%%...") or at the end.
// Invariant: the directive stack is empty at a section's start, holds the
// section's own entry at the bottom, and conditions never span stop-points.
void Emitter::skelout()
{
    char buf[MAXLINE];
    const char* line = nullptr;
    int do_copy = 1;

    Directive directive = Directive::unknown;
    sko_stack.clear();
    sko_push(do_copy);
    // The skeleton's lines beside m4 only when the repair stage puts them back.
    const bool beside_m4 = !output.skelfile && data_bypass.user_text;
    if (skel_ind == 0) {
        skeleton_reading->reset();
        follow_model = beside_m4;
    }
    for (;;) {
        if (!output.skelfile) {
            if (const int lines = built_in_text_run(skel_ind)) {
                const int first = skel_ind;
                skel_ind += lines;
                if (do_copy) {
                    flush_text();
                    if (beside_m4) {
                        // Unless the text before ends cleanly, the first
                        // line may continue a line of m4's input.
                        write_skeleton_lines(first, lines, !clean);
                    } else {
                        for (int i = first; i < first + lines; ++i) {
                            std::fputs(skel[i], stdout);
                            std::putc('\n', stdout);
                        }
                    }
                    clean = true;
                    last_generated = '\0';
                }
                continue;
            }
        }
        if (!next_skeleton_line(buf, line, directive))
            break;
        if (line[0] != '%') {
            if (do_copy)
                out_m4(line);
            continue;
        }
        if (settings.ddebug && line[1] != '#')
            out_str(ends_with_backslash(line) ? "/* %s */\\\n" : "/* %s */\n", line);
        if (directive == Directive::stop_point)
            return;
        if (!do_directive(directive, line, do_copy))
            sornfatal(_("bad line in skeleton file"));
    }
}

void chomp(char* str)
{
    if (!str || !*str)
        return;
    char* p = str + std::strlen(str) - 1;
    while (p >= str && (*p == '\r' || *p == '\n'))
        *p-- = '\0';
}

// ---------------------------------------------------------------------------
// String and character helpers
// ---------------------------------------------------------------------------

int all_lower(const char* str)
{
    for (; *str; ++str)
        if (static_cast<unsigned char>(*str) >= 128 || !(*str >= 'a' && *str <= 'z'))
            return 0;
    return 1;
}

int all_upper(const char* str)
{
    for (; *str; ++str)
        if (static_cast<unsigned char>(*str) >= 128 || !(*str >= 'A' && *str <= 'Z'))
            return 0;
    return 1;
}

namespace {

bool is_octal_digit(unsigned char c) { return c >= '0' && c <= '7'; }

bool is_hex_digit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// The character an escape sequence stands for; array[0] is the backslash.
// Octal takes up to three digits and hexadecimal up to two, both reduced
// to eight bits.
unsigned char myesc(const unsigned char* array)
{
    unsigned char c = array[1];
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
        unsigned char digits[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3 && is_octal_digit(array[1 + i]); ++i)
            digits[i] = array[1 + i];
        return static_cast<unsigned char>(otoi(digits) & 0xff);
    }
    case 'x': {
        unsigned char digits[3] = {0, 0, 0};
        for (int i = 0; i < 2 && is_hex_digit(array[2 + i]); ++i)
            digits[i] = array[2 + i];
        return static_cast<unsigned char>(htoi(digits) & 0xff);
    }
    default: return c;
    }
}

int otoi(const unsigned char* str)
{
    unsigned int result = 0;
    if (std::sscanf(reinterpret_cast<const char*>(str), "%o", &result) != 1)
        return 0;
    return static_cast<int>(result);
}

int htoi(const unsigned char* str)
{
    unsigned int result = 0;
    if (std::sscanf(reinterpret_cast<const char*>(str), "%x", &result) != 1)
        return 0;
    return static_cast<int>(result);
}

int myctoi(const char* array)
{
    int val = 0;
    if (std::sscanf(array, "%d", &val) != 1)
        return 0;
    return val;
}
