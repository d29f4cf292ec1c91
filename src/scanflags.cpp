// scanflags.cpp: the scan-flag stack.
//
// A pattern's flags (i: caseless, s: dot matches newline, x: extended
// syntax) are scoped by its parentheses.  Every '(' pushes a copy of the top
// entry and every ')' pops it, so flags set inside "(?i: ... )" end with the
// group.  The bottom entry holds the global flags set by -i and by
// %option caseless/caseful; it is never popped.
#include "sorndef.h"

#include <new>

std::vector<unsigned int> sf_stack;
std::size_t sf_top = 0;
std::size_t sf_capacity = 0;

namespace {
constexpr std::size_t SF_GROWTH = 32;   // entries added by each growth

// Out of memory for the stack: fatal.
[[noreturn]] void stack_allocation_failed()
{
    char msg[64];
    std::snprintf(msg, sizeof msg, _("Unable to allocate %ld of stack"),
                  static_cast<long>(sizeof(unsigned int)));
    sornfatal(msg);
}
}   // namespace

// Start-up: room for 32 entries, one in use, no flag set.  Runs before the
// command line is read, so that -i can set its bit in the bottom entry.
void sf_init()
{
    sf_capacity = SF_GROWTH;
    try {
        sf_stack.assign(sf_capacity, 0u);
    } catch (const std::bad_alloc&) {
        stack_allocation_failed();
    }
    sf_top = 0;
    sf_stack[sf_top] = 0;
}

// Opens a group: the new top starts as a copy of the old one.
void sf_push()
{
    if (sf_top + 1 >= sf_capacity) {
        sf_capacity += SF_GROWTH;
        try {
            sf_stack.resize(sf_capacity, 0u);
        } catch (const std::bad_alloc&) {
            stack_allocation_failed();
        }
    }
    sf_stack[sf_top + 1] = sf_stack[sf_top];
    ++sf_top;
}

// Closes a group.  A ')' without its '(' is a syntax error the parser
// reports; the bottom entry stays so that the global flags survive it.
void sf_pop()
{
    if (sf_top > 0)
        --sf_top;
}

namespace {
void sf_set(unsigned int bit, bool on)
{
    if (on)
        sf_stack[sf_top] |= bit;
    else
        sf_stack[sf_top] &= ~bit;
}
}   // namespace

void sf_set_case_ins(bool on) { sf_set(SF_CASE_INS, on); }
void sf_set_dot_all(bool on) { sf_set(SF_DOT_ALL, on); }
void sf_set_skip_ws(bool on) { sf_set(SF_SKIP_WS, on); }
