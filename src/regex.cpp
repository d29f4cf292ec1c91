// regex.cpp: the two regular expressions of the #line repair stage and
// the helpers around POSIX regcomp.
#include <cstring>

#include "sorndef.h"

namespace {

// Group 1 is the line number and group 2 the file name; the greedy .* runs to the last quote on
// the line.
const char* const REGEXP_LINEDIR = "^#line ([[:digit:]]+) \"(.*)\"";
// Matches an empty string too, and a trailing newline counts as space.
const char* const REGEXP_BLANK_LINE = "^[[:space:]]*$";

}  // namespace

void sorn_regcomp(regex_t* preg, const char* regex, int cflags)
{
    std::memset(preg, 0, sizeof *preg);
    int err = regcomp(preg, regex, cflags);
    if (err != 0) {
        char errbuf[200];
        regerror(err, preg, errbuf, sizeof errbuf);
        char msg[2048];
        std::snprintf(msg, sizeof msg, _("regcomp for \"%s\" failed: %s"), regex, errbuf);
        sornfatal(msg);
    }
}

const LineRegexes& line_regexes()
{
    // Compiled once, on the first call; later calls return the same object.
    static const LineRegexes compiled = [] {
        LineRegexes r;
        sorn_regcomp(&r.linedir, REGEXP_LINEDIR, REG_EXTENDED);
        sorn_regcomp(&r.blank_line, REGEXP_BLANK_LINE, REG_EXTENDED);
        return r;
    }();
    return compiled;
}

std::unique_ptr<char[]> regmatch_dup(regmatch_t* m, const char* src)
{
    // A group that took no part in the match has rm_so -1 and gives null; an empty match gives "".
    if (!m || m->rm_so < 0)
        return nullptr;
    std::size_t len = static_cast<std::size_t>(m->rm_eo - m->rm_so);
    auto str = std::make_unique<char[]>(len + 1);
    std::memcpy(str.get(), src + m->rm_so, len);
    str[len] = '\0';
    return str;
}
