// spec.h: what reading makes, the Specification record, and user text (misc.cpp).
#ifndef SORN_SPEC_H
#define SORN_SPEC_H

#include "common.h"
#include "ccl.h"
#include "ecs.h"
#include "nfa.h"
#include "sym.h"
#include "utf8_pattern.h"

// User text.  Everything that comes from the specification (code blocks,
// actions, the user-code section, names and values that become code) is
// marked as it is collected, and written so that m4 cannot touch it (see
// out_user).  A UserSpans lists the byte ranges of a buffer that hold it.
class UserSpans {
public:
    void add(std::size_t begin, std::size_t end);   // joins a range that ends at begin
    void clear() { ranges_.clear(); }
    const std::vector<std::pair<std::size_t, std::size_t>>& ranges() const { return ranges_; }

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;   // [begin, end), ascending
};
// Everything reading makes (readin fills it; its flags are resolved with
// their overrides there), read by the stages after it.  The run's is
// sorn_main's (a member of its Run).
//
// The action buffer: three NUL-separated regions, the definitions-section
// code from defs1_offset, the rules-section prolog from prolog_offset, the
// rule actions from action_offset.  sorninit sizes it.
struct Specification {
    std::vector<char> action_array;   // the text; action_array[action_index] is always NUL
    int action_size = 0;              // capacity in bytes (2048 at start, doubles)
    int action_index = 0;             // length of the text in use
    int defs1_offset = 0;             // start of the definitions code: always 0
    int prolog_offset = 0;            // start of the rules-section prolog
    int action_offset = 0;            // start of the rule actions
    UserSpans action_user_spans;      // user text in action_array
    std::string top_code;             // the %top blocks, each after a #line
    UserSpans top_user_spans;         // user text in top_code

    // What the actions use, changed by no option but the overrides.
    int yymore_used = 0;              // an action uses yymore (or the override says so)
    int reject = 0;                   // REJECT in use (also turned on by variable trailing context)
    int real_reject = 0;              // REJECT was in use before variable trailing context counted

    // The user-code section: the text after the second "%%" line, from the
    // rest of that line to the end of the input, as it was read; and the
    // file and line of the "%%" line, where the text's #line points.
    bool has_user_code = false;       // a second "%%" line was read
    std::string user_code;
    std::string user_code_file;
    int user_code_line = 0;

    // The automaton building blocks that reading makes: the classes, the
    // NFA of every rule, the rule table, the equivalence classes and the
    // start conditions.
    CclStore ccls;
    NfaStore nfa;
    RuleTable rules;
    EcsStore ecs;
    ScTable scs;
    SymbolTables symbols;   // the names of the definitions and the start conditions
    UnicodeClasses uclasses;   // the classes of UTF-8 mode (utf8_pattern.h)

    // For messages about rules (explain.h): the pattern of every rule as
    // the user wrote it, [rule], "" where none was kept (the default rule);
    // and the rules whose head can match only the empty string.
    std::vector<std::string> pattern_texts;
    std::vector<bool> empty_heads;
};

void add_user_action(Specification& spec, const char* text);   // add_action, marked as user text
void add_user_top(Specification& spec, const char* text);      // appended to the %top code, marked

#endif
