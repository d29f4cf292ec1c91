// nfa.h: NFA states and the rule table (nfa.cpp).
#ifndef SORN_NFA_H
#define SORN_NFA_H

#include "ccl.h"
#include "ecs.h"

struct Specification;

// --- NFA and rule table (nfa.cpp) ------------------------------------------
// States are numbered 1..lastnfa in creation order; 0 (NO_TRANS) is no state
// and the empty machine.  firstst, lastst and finalst are meaningful only at
// a machine's start state.  The nine arrays have current_mns elements and
// grow by 1000; reaching maximum_mns ends the run.
struct NfaStore {
    std::vector<int> firstst;      // [machine] lowest state of the machine
    std::vector<int> lastst;       // [machine] highest state of the machine
    std::vector<int> finalst;      // [machine] state to which a successor is linked
    std::vector<int> transchar;    // [state] char 0..csize-1, -class, or EPS_SYMBOL
    std::vector<int> trans1;       // [state] first target, NO_TRANS = none
    std::vector<int> trans2;       // [state] second target (epsilon states only)
    std::vector<int> accptnum;     // [state] accepting number, NO_TRANS = not accepting
    std::vector<int> assoc_rule;   // [state] num_rules when the state was made
    std::vector<int> state_type;   // [state] KIND_NORMAL or KIND_TRAILING
    int lastnfa = 0;               // newest state, 0 = none
    int current_mns = 0;           // size of the nine arrays (2000, +1000)
    int maximum_mns = 0;           // hard limit (MAXIMUM_MNS or MAXIMUM_MNS_LONG)
    int numeps = 0;                // epsilon states made
    int eps2 = 0;                  // epsilon states given a second transition
    int growths = 0;               // times the nine arrays grew (counted by -v)

    // The start-up capacity (2000 states) and the limit, MAXIMUM_MNS or
    // with long_align MAXIMUM_MNS_LONG.
    void allocate_initial(bool long_align);
};

// Rules are numbered 1..num_rules; the four arrays have current_max_rules
// elements and grow by 100 (new_rule).
struct RuleTable {
    std::vector<int> rule_type;      // [rule] RULE_NORMAL or RULE_VARIABLE
    std::vector<int> rule_linenum;   // [rule] line of the rule in the input
    std::vector<int> rule_useful;    // [rule] some DFA state accepts it
    std::vector<int> rule_has_nl;    // [rule] the rule can match a newline
    int num_rules = 0;               // rules so far (the default rule included at the end)
    int default_rule = 0;            // number of the default rule
    int num_eof_rules = 0;           // <<EOF>> rules
    int current_max_rules = 0;       // size of the four arrays (100, +100)
    int variable_trailing_context_rules = 0;  // some rule has variable trailing context
    int bol_needed = 0;              // some rule is anchored with '^'
    int growths = 0;                 // times the four arrays grew (counted by -v)

    void allocate_initial();         // the start-up capacity, 100 rules
};

// The machine constructors of the rule parser, over the NFA, the rule
// table, the classes and the equivalence classes of one Specification.  A machine is
// named by its start state; NO_TRANS is the empty machine.  Every state
// made is stamped with state_type and with the rule being read.  The
// builder holds references only: any number of them may work on one
// Specification, one after the other.
class NfaBuilder {
public:
    NfaBuilder(const Settings& settings, Specification& spec);

    int state_type = KIND_NORMAL;   // KIND_NORMAL or KIND_TRAILING, stamped on new states

    int mkstate(int sym);                            // new one-state machine on sym
    void mkxtion(int statefrom, int stateto);        // add an out-transition
    int link_machines(int first, int last);          // concatenation
    int mkbranch(int first, int second);             // alternation, no common end
    int mkor(int first, int second);                 // alternation with a common end
    int mkopt(int mach);                             // mach?
    int mkposcl(int state);                          // mach+
    int mkclos(int state);                           // mach*
    int dupmachine(int mach);                        // fresh copy of a machine
    int copysingl(int singl, int num);               // epsilon then num copies
    int mkrep(int mach, int lb, int ub);             // mach{lb,ub}, ub may be REPEAT_UNBOUNDED
    int mknonempty(int mach);                        // mach without the empty string
    void add_accept(int mach, int accepting_number); // make the final state accepting
    void mark_beginning_as_normal(int mach);         // KIND_TRAILING -> KIND_NORMAL from mach
    void new_rule(int line);                         // start rule num_rules + 1 at line
    // Completes rule num_rules with its accepting state; its action is on
    // `line` (the line before it when continued, the '|' marker).  Returns
    // the opening of the rule's action (case label, trailing-context
    // cut-back, YY_RULE_SETUP), which the caller appends to the action
    // buffer, followed by the #line of the action.
    [[nodiscard]] std::string finish_rule(int mach, bool variable_trail_rule, int headcnt, int trailcnt,
                                          bool pcont_act, int line, bool continued);

    const Settings& settings;
    NfaStore& nfa;
    RuleTable& rules;
    CclStore& ccls;
    EcsStore& ecs;

private:
    bool super_free(int state) const;
    bool free_state(int state) const;
    void grow_nfa();
    void grow_rules();
};

bool matches_empty(const NfaStore& nfa, int mach);     // the empty string takes mach to its end
void dumpnfa(const NfaStore& nfa, int state1);         // -T dump of every NFA state

#endif
