// regex.cpp: the two regular expressions of the #line repair stage and
// the helpers around POSIX regcomp.
#include <cstring>
#include <mutex>

#include "sorndef.h"

regex_t regex_linedir;
regex_t regex_blank_line;

namespace {

const char* const REGEXP_LINEDIR = "^#line ([[:digit:]]+) \"(.*)\"";
const char* const REGEXP_BLANK_LINE = "^[[:space:]]*$";

// The patterns serve only lines that hold bytes above 127, which few runs
// write: they are compiled at their first use, by either repair stage.
std::mutex compiling;
bool compiled = false;   // the globals hold compiled patterns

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

// Releases the patterns of an earlier run; sorn_regex_ready compiles them
// again when they are needed.
int sorn_init_regex()
{
    const std::lock_guard<std::mutex> lock(compiling);
    if (compiled) {
        regfree(&regex_linedir);
        regfree(&regex_blank_line);
        compiled = false;
    }
    return 0;
}

void sorn_regex_ready()
{
    const std::lock_guard<std::mutex> lock(compiling);
    if (compiled)
        return;
    sorn_regcomp(&regex_linedir, REGEXP_LINEDIR, REG_EXTENDED);
    sorn_regcomp(&regex_blank_line, REGEXP_BLANK_LINE, REG_EXTENDED);
    compiled = true;
}

std::unique_ptr<char[]> regmatch_dup(regmatch_t* m, const char* src)
{
    if (!m || m->rm_so < 0)
        return nullptr;
    std::size_t len = static_cast<std::size_t>(m->rm_eo - m->rm_so);
    auto str = std::make_unique<char[]>(len + 1);
    std::memcpy(str.get(), src + m->rm_so, len);
    str[len] = '\0';
    return str;
}
