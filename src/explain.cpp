// explain.cpp: the reasons behind "rule cannot be matched" and "dangerous
// trailing context" (see explain.h).
//
// A rule cannot be matched when no DFA state accepts it.  The DFA states
// whose NFA set holds the rule's accepting NFA state are exactly the places
// where its pattern has matched; in each of them an earlier rule won, and
// together those winners match everything the rule does.  When no state
// holds the accepting NFA state, the pattern matches nothing at all, or (no
// state holds any NFA state of the rule) no start state reaches the rule.
#include "explain.h"

#include <algorithm>
#include <set>
#include <vector>

#include "dfa.h"
#include "diagnostics.h"
#include "spec.h"

namespace {

// "line L ("text")" for a rule.
std::string rule_reference(const Specification& spec, int rule)
{
    return "line " + std::to_string(spec.rules.rule_linenum[rule]) + " (\"" +
           rule_text_for_message(spec, rule) + "\")";
}

// One note line at `line`, the way warnings are written (and silenced).
void note(const Settings& settings, int line, const std::string& text)
{
    if (settings.nowarn)
        return;
    line_pinpoint(("note: " + text).c_str(), line);
}

// Whether NFA state s accepts for rule `rule` (not only its head).
bool accepts_rule(const NfaStore& nfa, int s, int rule) { return nfa.accptnum[s] == rule; }

// The offset of the '/' that starts the trailing context in a pattern's
// text, skipping quoted strings, bracket expressions, escapes and repeat
// counts; npos when there is none at the top.
std::size_t trailing_slash(const std::string& text)
{
    bool in_quote = false;
    int bracket = 0;   // nesting of '[' (a class name "[:alpha:]" nests one)
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (in_quote) {
            in_quote = c != '"';
        } else if (bracket > 0) {
            if (c == '[' && i + 1 < text.size() && text[i + 1] == ':')
                ++bracket;
            else if (c == ']')
                --bracket;
        } else if (c == '"') {
            in_quote = true;
        } else if (c == '[') {
            bracket = 1;
            if (i + 1 < text.size() && text[i + 1] == '^')
                ++i;
            if (i + 1 < text.size() && text[i + 1] == ']')
                ++i;   // a ']' first in a class is a member
        } else if (c == '/') {
            return i;
        }
    }
    return std::string::npos;
}

// Text fit for a message: newlines and tabs become blanks, '"' is escaped,
// and more than `limit` bytes are cut with "...".
std::string for_message(const std::string& text, std::size_t limit = 60)
{
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (s.size() >= limit) {
            s += "...";
            break;
        }
        const char c = text[i];
        if (c == '\n' || c == '\t' || c == '\r')
            s += ' ';
        else if (c == '"')
            s += "\\\"";
        else
            s += c;
    }
    return s;
}

}   // namespace

void rule_text_begin(Specification& spec, PendingPattern& pending, int rule, int offset)
{
    pending.rule = rule;
    pending.begin = offset;
    if (rule >= 0 && static_cast<std::size_t>(rule) < spec.empty_heads.size())
        spec.empty_heads[static_cast<std::size_t>(rule)] = false;
}

void rule_head_only_empty(Specification& spec, int rule)
{
    if (rule < 0)
        return;
    if (spec.empty_heads.size() <= static_cast<std::size_t>(rule))
        spec.empty_heads.resize(static_cast<std::size_t>(rule) + 1, false);
    spec.empty_heads[static_cast<std::size_t>(rule)] = true;
}

void rule_text_end(Specification& spec, PendingPattern& pending, int offset, const std::string& src)
{
    const int rule = pending.rule;
    pending.rule = -1;
    if (rule < 0)
        return;
    if (static_cast<int>(spec.pattern_texts.size()) <= rule)
        spec.pattern_texts.resize(static_cast<std::size_t>(rule) + 1);
    std::string& text = spec.pattern_texts[static_cast<std::size_t>(rule)];
    text.clear();
    if (pending.begin >= 0 && offset > pending.begin && static_cast<std::size_t>(offset) <= src.size())
        text = src.substr(static_cast<std::size_t>(pending.begin),
                          static_cast<std::size_t>(offset - pending.begin));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    pending.begin = -1;
}

std::string rule_pattern_text(const Specification& spec, int rule)
{
    if (rule < 0 || rule >= static_cast<int>(spec.pattern_texts.size()))
        return std::string();
    return spec.pattern_texts[static_cast<std::size_t>(rule)];
}

std::string rule_text_for_message(const Specification& spec, int rule)
{
    return for_message(rule_pattern_text(spec, rule));
}

void explain_unmatchable_rule(const Settings& settings, const Specification& spec, const DfaStore& dfa,
                              int rule)
{
    const NfaStore& nfa = spec.nfa;
    const RuleTable& rules = spec.rules;
    const int line = rules.rule_linenum[rule];
    std::set<int> winners;
    bool reached = false;    // some DFA state holds an NFA state of the rule
    bool accepted = false;   // some DFA state holds its accepting NFA state
    for (int ds = 1; ds <= dfa.lastdfa; ++ds) {
        const std::vector<int>& set = dfa.dss[static_cast<std::size_t>(ds)];
        const int size = dfa.dfasiz[static_cast<std::size_t>(ds)];
        bool here = false;
        for (int i = 1; i <= size; ++i) {
            const int s = set[static_cast<std::size_t>(i)];
            reached = reached || nfa.assoc_rule[s] == rule;
            here = here || accepts_rule(nfa, s, rule);
        }
        if (!here)
            continue;
        accepted = true;
        const int winner = dfa.dfaacc[static_cast<std::size_t>(ds)].dfaacc_state;
        if (!spec.reject && winner > 0 && winner != rule && winner <= rules.num_rules)
            winners.insert(winner);
    }

    // A head that can only be empty leaves the rule no state to reach.
    if (static_cast<std::size_t>(rule) < spec.empty_heads.size() &&
        spec.empty_heads[static_cast<std::size_t>(rule)])
        reached = true;
    if (!accepted) {
        note(settings, line,
             reached ? _("its pattern matches no input") : _("none of its start conditions reaches it"));
        return;
    }
    if (winners.empty())
        return;
    if (winners.size() == 1) {
        note(settings, line,
             "rule at " + rule_reference(spec, *winners.begin()) + " matches everything it does");
        return;
    }
    // Several rules share the work; name the first few.
    constexpr std::size_t shown = 4;
    std::vector<std::string> names;
    for (int w : winners) {
        if (names.size() == shown)
            break;
        names.push_back(std::to_string(rules.rule_linenum[w]) + " (\"" + rule_text_for_message(spec, w) +
                        "\")");
    }
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const bool last = k + 1 == names.size() && winners.size() <= shown;
        list += k == 0 ? "" : last ? " and " : ", ";
        list += names[k];
    }
    if (winners.size() > shown)
        list += " and " + std::to_string(winners.size() - shown) + " more";
    note(settings, line, "rules at lines " + list + " together match everything it does");
}

void explain_dangerous_trailing_context(const Settings& settings, const Specification& spec, int rule,
                                        int head_rule)
{
    const RuleTable& rules = spec.rules;
    const int line = rules.rule_linenum[rule];
    const std::string text = rule_pattern_text(spec, rule);
    const std::size_t slash = trailing_slash(text);
    std::string head, trail;
    if (slash != std::string::npos) {
        head = text.substr(0, slash);
        trail = text.substr(slash + 1);
    } else if (!text.empty() && text.back() == '$') {
        head = text.substr(0, text.size() - 1);
        trail = "$";
    }

    if (head_rule != rule && head_rule > 0 && head_rule <= rules.num_rules) {
        note(settings, line,
             "the head of the rule at " + rule_reference(spec, head_rule) +
                 " can end where this rule's trailing context" +
                 (trail.empty() ? std::string() : " \"" + for_message(trail) + "\"") +
                 " is still being matched");
        return;
    }
    if (head.empty() || trail.empty()) {
        note(settings, line, "the end of its head cannot be told from the start of its trailing context");
        return;
    }
    note(settings, line,
         "the head \"" + for_message(head) + "\" can end while the trailing context \"" + for_message(trail) +
             "\" is already being matched, so the scanner cannot tell where the head ends");
}
