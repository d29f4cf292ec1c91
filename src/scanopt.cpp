// scanopt.cpp: the command-line option scanner (see scanopt.h).
#include "scanopt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "sorndef.h"

namespace {

// Bits of scanopt_aux::flags.
constexpr int ARG_NONE = 0x01;
constexpr int ARG_REQ = 0x02;
constexpr int ARG_OPT = 0x04;
constexpr int IS_LONG = 0x08;

// The option name of a row: after "--" for long options, after "-" otherwise.
const char* row_name(const scanopt_t& s, int i)
{
    return s.options[i].opt_fmt + ((s.aux[i].flags & IS_LONG) ? 2 : 1);
}

// Derives flags and name length from one row's text.  The argument kind is
// read from the characters after the name's first character: '[' makes the
// argument optional; '=', white space or (short options) anything else
// makes it required; nothing at all means no argument.
bool derive_aux(const optspec_t& row, scanopt_aux& aux)
{
    const char* fmt = row.opt_fmt;
    if (fmt == nullptr || fmt[0] != '-' || fmt[1] == '\0' || row.r_val <= 0)
        return false;
    aux.printlen = static_cast<int>(std::strlen(fmt));
    bool is_long = fmt[1] == '-';
    const char* name = fmt + (is_long ? 2 : 1);
    if (*name == '\0')
        return false;
    aux.flags = is_long ? IS_LONG : 0;

    int kind = ARG_NONE;
    for (const char* p = name + 1; *p; ++p) {
        if (*p == '[') {
            kind = ARG_OPT;
            break;
        }
        if (*p == '=' || std::isspace(static_cast<unsigned char>(*p)) || !is_long) {
            kind = ARG_REQ;
            break;
        }
    }
    aux.flags |= kind;

    if (is_long) {
        int n = 0;
        while (name[n] && name[n] != '=' && name[n] != '[' &&
               !std::isspace(static_cast<unsigned char>(name[n])))
            ++n;
        aux.namelen = n;
    } else {
        aux.namelen = 1;
    }
    return true;
}

// The message for an error code, unless messages are suppressed.
// `text` is the option as typed (one character for short options).
void report(const scanopt_t& s, int code, const char* text)
{
    if (s.no_err_msg)
        return;
    std::fprintf(stderr, "%s: ", s.argv[0]);
    switch (code) {
    case SCANOPT_ERR_ARG_NOT_ALLOWED:
        std::fprintf(stderr, _("option `%s' doesn't allow an argument\n"), text);
        break;
    case SCANOPT_ERR_ARG_NOT_FOUND:
        std::fprintf(stderr, _("option `%s' requires an argument\n"), text);
        break;
    case SCANOPT_ERR_OPT_AMBIGUOUS: std::fprintf(stderr, _("option `%s' is ambiguous\n"), text); break;
    case SCANOPT_ERR_OPT_UNRECOGNIZED: std::fprintf(stderr, _("Unrecognized option `%s'\n"), text); break;
    default: std::fprintf(stderr, _("Unknown error=(%d)\n"), code); break;
    }
}

// Long options: every long row whose name starts with the n given
// characters matches; a name of exactly n characters wins outright; a match
// that is a synonym of the match just before it does not count twice.
// Returns the row or an error code below 0.
int match_long(const scanopt_t& s, const char* given, int n)
{
    int found = -1;
    int nfound = 0;
    int prev_rval = 0;
    for (int i = 0; i < s.optc; ++i) {
        if (!(s.aux[i].flags & IS_LONG) || s.aux[i].namelen < n)
            continue;
        if (std::strncmp(row_name(s, i), given, static_cast<std::size_t>(n)) != 0)
            continue;
        if (s.aux[i].namelen == n)
            return i;
        if (nfound == 0 || s.options[i].r_val != prev_rval) {
            if (nfound == 0)
                found = i;
            ++nfound;
        }
        prev_rval = s.options[i].r_val;
    }
    if (nfound == 0)
        return SCANOPT_ERR_OPT_UNRECOGNIZED;
    return nfound == 1 ? found : SCANOPT_ERR_OPT_AMBIGUOUS;
}

// Short options: exactly one short row must name the character.
int match_short(const scanopt_t& s, char c)
{
    int found = -1;
    int nfound = 0;
    for (int i = 0; i < s.optc; ++i) {
        if ((s.aux[i].flags & IS_LONG) || row_name(s, i)[0] != c)
            continue;
        if (nfound == 0)
            found = i;
        ++nfound;
    }
    if (nfound == 0)
        return SCANOPT_ERR_OPT_UNRECOGNIZED;
    return nfound == 1 ? found : SCANOPT_ERR_OPT_AMBIGUOUS;
}

// An operand: anything but an option ("-" alone names standard input).
bool is_operand(const char* text) { return text[0] != '-' || text[1] == '\0'; }

// Moves the operands passed over so far, argv[first_operand..last_operand),
// behind the options read since, argv[last_operand..index), keeping the
// order within each block.
void move_operands_back(scanopt_t& s)
{
    std::rotate(s.argv + s.first_operand, s.argv + s.last_operand, s.argv + s.index);
    s.first_operand += s.index - s.last_operand;
    s.last_operand = s.index;
}

// Passes over the operands at the read position, so that it stands on an
// option, on "--" or at the end; the operands met so far form one block
// just before it.  Returns false when the options have ended: then
// argv[first_operand..argc) are the operands.
bool skip_operands(scanopt_t& s)
{
    if (s.first_operand == s.last_operand)
        s.first_operand = s.last_operand = s.index;
    else if (s.last_operand != s.index)
        move_operands_back(s);
    while (s.index < s.argc && is_operand(s.argv[s.index]))
        ++s.index;
    s.last_operand = s.index;
    if (s.index < s.argc && std::strcmp(s.argv[s.index], "--") == 0) {
        // "--" goes before the operands met; all after it are operands.
        ++s.index;
        move_operands_back(s);
        s.last_operand = s.index = s.argc;
        return false;
    }
    return s.index < s.argc;
}

}  // namespace

std::unique_ptr<scanopt_t> scanopt_init(const optspec_t* options, int argc, char** argv, int flags)
{
    auto s = std::make_unique<scanopt_t>();
    s->options = options;
    s->argc = argc;
    s->argv = argv;
    s->index = 1;
    s->subscript = 0;
    s->no_err_msg = (flags & SCANOPT_NO_ERR_MSG) ? 1 : 0;

    for (int i = 0; options[i].opt_fmt || options[i].r_val || options[i].desc; ++i) {
        scanopt_aux aux{};
        if (!derive_aux(options[i], aux))
            return nullptr;
        if (aux.flags & IS_LONG)
            s->has_long = 1;
        else
            s->has_short = 1;
        s->aux.push_back(aux);
        ++s->optc;
    }
    return s;
}

int scanopt(scanopt_t* s, char** arg, int* optindex)
{
    // Clear the argument, and stop at the end of the options.
    if (arg)
        *arg = nullptr;
    if (s->subscript == 0 && !skip_operands(*s)) {
        if (optindex)
            *optindex = s->first_operand;
        return 0;
    }
    if (optindex)
        *optindex = s->index;

    char* current = s->argv[s->index];
    int row;
    bool is_long = false;
    char* candidate = nullptr;   // the argument found in the same argv entry
    bool has_candidate = false;
    char short_text[2] = {0, 0};

    if (s->subscript == 0) {
        // The start of an option.
        if (current[0] == '-' && current[1] == '-' && current[2]) {
            is_long = true;
            char* name = current + 2;
            char* eq = std::strchr(name, '=');
            int namelen = eq ? static_cast<int>(eq - name) : static_cast<int>(std::strlen(name));
            if (eq) {
                candidate = eq + 1;
                has_candidate = true;
            }
            row = match_long(*s, name, namelen);
            if (row < 0) {
                report(*s, row, current);
                return row;
            }
        } else {
            s->subscript = 1;
        }
    }

    if (!is_long) {
        // One option of a group of short options.
        short_text[0] = current[s->subscript];
        row = match_short(*s, short_text[0]);
        if (row < 0) {
            report(*s, row, short_text);
            return row;
        }
        if (current[s->subscript + 1]) {
            candidate = current + s->subscript + 1;
            has_candidate = true;
        }
    }

    // The argument, by the row's kind.
    const char* text = is_long ? current : short_text;
    int kind = s->aux[row].flags & (ARG_NONE | ARG_REQ | ARG_OPT);
    if (kind == ARG_NONE) {
        if (is_long && has_candidate) {
            report(*s, SCANOPT_ERR_ARG_NOT_ALLOWED, text);
            ++s->index;
            return SCANOPT_ERR_ARG_NOT_ALLOWED;
        }
        if (!is_long && has_candidate) {
            ++s->subscript;   // the rest of the group is scanned next time
        } else {
            ++s->index;
            s->subscript = 0;
        }
    } else if (kind == ARG_REQ) {
        if (has_candidate) {
            if (arg)
                *arg = candidate;
            ++s->index;
        } else if (s->index + 1 < s->argc && std::strcmp(s->argv[s->index + 1], "--") != 0) {
            if (arg)
                *arg = s->argv[s->index + 1];
            s->index += 2;
        } else {
            report(*s, SCANOPT_ERR_ARG_NOT_FOUND, text);
            return SCANOPT_ERR_ARG_NOT_FOUND;
        }
        s->subscript = 0;
    } else {
        if (arg && has_candidate)
            *arg = candidate;
        ++s->index;
        s->subscript = 0;
    }
    return s->options[row].r_val;
}

int scanopt_destroy(std::unique_ptr<scanopt_t>& svoid)
{
    svoid.reset();
    return 0;
}
