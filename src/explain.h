// explain.h: the reasons behind the automaton's warnings.
//
// While the rules are parsed, this module keeps the source text of every
// rule's pattern, as the user wrote it (a {name} reference stays a
// reference).  After the DFA is built it explains two warnings on note lines
// of their own, in the usual "file:line: " form and at the warning's line:
// why a rule cannot be matched (the earlier rules that take everything it
// matches, a pattern that matches nothing, or no start condition that
// reaches it), and which parts of a rule make its trailing context
// dangerous.  The notes belong to their warning and are silenced with it.
//
// It keeps the pattern texts in the Specification; it reads the rule
// table, the NFA and the DFA state sets and writes nothing else.
#ifndef SORN_EXPLAIN_H
#define SORN_EXPLAIN_H

#include <string>

struct DfaStore;
struct Settings;
struct Specification;

// The pattern being read: its rule and the offset of its first token (the
// parser keeps one while it reads the rules).
struct PendingPattern {
    int rule = -1;    // -1: no pattern is being read
    int begin = -1;
};

// Called by the parser: the pattern of rule `rule` begins at the given
// offset of the current input file (the rule's first token) ...
void rule_text_begin(Specification& spec, PendingPattern& pending, int rule, int offset);
// ... and ends before this one (the '\n' token that ends every pattern);
// the text between, in src (the current file's text), is kept in
// spec.pattern_texts.  Does nothing when no pattern is being read.
void rule_text_end(Specification& spec, PendingPattern& pending, int offset, const std::string& src);

// Called by the parser: the head of rule `rule`, before its trailing
// context or '$', can match only the empty string, so the rule matches
// nothing (a head must take at least one character).
void rule_head_only_empty(Specification& spec, int rule);

// The kept pattern text of a rule, "" when none was kept (the default rule).
std::string rule_pattern_text(const Specification& spec, int rule);

// The pattern text made fit for a message: one line, at most 60 bytes, any
// '"' escaped, so that it can stand between double quotes.
std::string rule_text_for_message(const Specification& spec, int rule);

// The note lines after "rule cannot be matched" for rule `rule`.
void explain_unmatchable_rule(const Settings& settings, const Specification& spec, const DfaStore& dfa,
                              int rule);

// The note line after "dangerous trailing context" for the variable
// trailing-context rule `rule`, whose trailing part is being matched in a
// DFA state where rule `head_rule` reaches the end of its head.
void explain_dangerous_trailing_context(const Settings& settings, const Specification& spec, int rule,
                                        int head_rule);

#endif
