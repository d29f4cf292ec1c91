// scanflags.cpp: the scan-flag stack.
//
// A pattern's flags (i: caseless, s: dot matches newline, x: extended
// syntax) are scoped by its parentheses.  Every '(' pushes a copy of the top
// entry and every ')' pops it, so flags set inside "(?i: ... )" end with the
// group.  The bottom entry holds the global flags set by -i and by
// %option caseless/caseful; it is never popped.
#include "diagnostics.h"
#include "reader.h"

#include <new>

namespace {

constexpr std::size_t SF_GROWTH = 32;   // entries added by each growth

[[noreturn]] void stack_allocation_failed()
{
    char msg[64];
    std::snprintf(msg, sizeof msg, _("Unable to allocate %ld of stack"),
                  static_cast<long>(sizeof(unsigned int)));
    sornfatal(msg);
}

}   // namespace

ScanFlags::ScanFlags()
{
    try {
        stack_.assign(SF_GROWTH, 0u);
    } catch (const std::bad_alloc&) {
        stack_allocation_failed();
    }
}

void ScanFlags::push()
{
    if (top_ + 1 >= stack_.size()) {
        try {
            stack_.resize(stack_.size() + SF_GROWTH, 0u);
        } catch (const std::bad_alloc&) {
            stack_allocation_failed();
        }
    }
    stack_[top_ + 1] = stack_[top_];
    ++top_;
}

void ScanFlags::pop()
{
    if (top_ > 0)
        --top_;
}

void ScanFlags::set(unsigned int bit, bool on)
{
    if (on)
        stack_[top_] |= bit;
    else
        stack_[top_] &= ~bit;
}

void ScanFlags::set_global_case_ins(bool on)
{
    if (on)
        stack_[0] |= SF_CASE_INS;
    else
        stack_[0] &= ~SF_CASE_INS;
}
