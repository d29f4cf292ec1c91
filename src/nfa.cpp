// nfa.cpp: Thompson-style NFA construction and the rule table.
//
// The rule parser builds each pattern bottom-up from one-state machines with
// the constructors here: concatenation, alternation, closure, optional and
// bounded repetition.  A machine is named by its start state; its firstst,
// lastst and finalst entries give its state range and the final state that
// a successor is linked to.  Every state has at most two out-transitions,
// and only epsilon states have a second one, which keeps the NFA in nine
// flat integer arrays; copying a machine is a shift of its state range.
//
// The constructors avoid epsilon states where they can: a final epsilon
// state that nothing leaves yet ("super-free") or that also does not accept
// ("free") is reused as the new common end instead of appending another.
//
// finish_rule completes a rule: accepting state, and the opening of its
// action text (case label, trailing-context cut-back, YY_RULE_SETUP).
#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "nfa.h"
#include "spec.h"

namespace {

constexpr int MNS_INCREMENT = 1000;         // growth step of the NFA arrays
constexpr int MAX_RULES_INCREMENT = 100;    // growth step of the rule table

}   // namespace

void NfaStore::allocate_initial(bool long_align)
{
    maximum_mns = long_align ? MAXIMUM_MNS_LONG : MAXIMUM_MNS;
    current_mns = 2000;
    for (std::vector<int>* a :
         {&firstst, &lastst, &finalst, &transchar, &trans1, &trans2, &accptnum, &assoc_rule, &state_type})
        allocate_array(*a, current_mns);
}

void RuleTable::allocate_initial()
{
    current_max_rules = 100;
    for (std::vector<int>* a : {&rule_type, &rule_linenum, &rule_useful, &rule_has_nl})
        allocate_array(*a, current_max_rules);
}

NfaBuilder::NfaBuilder(const Settings& settings_, Specification& spec)
    : settings(settings_), nfa(spec.nfa), rules(spec.rules), ccls(spec.ccls), ecs(spec.ecs)
{}

// A state is super-free when it is an epsilon state that nothing leaves.
bool NfaBuilder::super_free(int state) const
{
    return nfa.transchar[state] == EPS_SYMBOL && nfa.trans1[state] == NO_TRANS;
}

// Free: super-free and not accepting, so it can become a shared end.
bool NfaBuilder::free_state(int state) const { return super_free(state) && nfa.accptnum[state] == NO_TRANS; }

// Grows the nine NFA arrays by one step.  An NFA that outgrows the narrow
// limit moves to a wider one by itself (the NFA is held in ints, and the
// tables choose their element widths from their contents); reaching the
// limit in force ends the run.
void NfaBuilder::grow_nfa()
{
    nfa.current_mns += MNS_INCREMENT;
    if (nfa.current_mns >= nfa.maximum_mns && nfa.maximum_mns == MAXIMUM_MNS)
        nfa.maximum_mns = MAXIMUM_MNS_AUTO;
    if (nfa.current_mns >= nfa.maximum_mns)
        lerrif(_("input rules are too complicated (>= %d NFA states)"), nfa.current_mns);

    ++nfa.growths;
    reallocate_array(nfa.firstst, nfa.current_mns);
    reallocate_array(nfa.lastst, nfa.current_mns);
    reallocate_array(nfa.finalst, nfa.current_mns);
    reallocate_array(nfa.transchar, nfa.current_mns);
    reallocate_array(nfa.trans1, nfa.current_mns);
    reallocate_array(nfa.trans2, nfa.current_mns);
    reallocate_array(nfa.accptnum, nfa.current_mns);
    reallocate_array(nfa.assoc_rule, nfa.current_mns);
    reallocate_array(nfa.state_type, nfa.current_mns);
}

// Grows the four rule arrays by one step.
void NfaBuilder::grow_rules()
{
    rules.current_max_rules += MAX_RULES_INCREMENT;
    ++rules.growths;
    reallocate_array(rules.rule_type, rules.current_max_rules);
    reallocate_array(rules.rule_linenum, rules.current_max_rules);
    reallocate_array(rules.rule_useful, rules.current_max_rules);
    reallocate_array(rules.rule_has_nl, rules.current_max_rules);
}

// A one-state machine on sym.  A character used on its own is split off
// into an equivalence class of its own (NUL stands as csize there).
int NfaBuilder::mkstate(int sym)
{
    if (++nfa.lastnfa >= nfa.current_mns)
        grow_nfa();

    const int s = nfa.lastnfa;
    nfa.firstst[s] = s;
    nfa.finalst[s] = s;
    nfa.lastst[s] = s;
    nfa.transchar[s] = sym;
    nfa.trans1[s] = NO_TRANS;
    nfa.trans2[s] = NO_TRANS;
    nfa.accptnum[s] = NO_TRANS;
    nfa.assoc_rule[s] = rules.num_rules;
    nfa.state_type[s] = state_type;

    if (sym < 0) {
        // A class: its members refine the equivalence classes elsewhere.
    } else if (sym == EPS_SYMBOL) {
        ++nfa.numeps;
    } else {
        check_char(sym, settings.csize);
        if (settings.useecs)
            mkechar(sym ? sym : settings.csize, ecs.nextecm, ecs.ecgroup);
    }
    return s;
}

// Adds an out-transition; only an epsilon state may have two.
void NfaBuilder::mkxtion(int statefrom, int stateto)
{
    if (nfa.trans1[statefrom] == NO_TRANS) {
        nfa.trans1[statefrom] = stateto;
    } else if (nfa.transchar[statefrom] != EPS_SYMBOL || nfa.trans2[statefrom] != NO_TRANS) {
        sornfatal(_("found too many transitions in mkxtion()"));
    } else {
        ++nfa.eps2;
        nfa.trans2[statefrom] = stateto;
    }
}

// first followed by last; the empty machine is the identity.
int NfaBuilder::link_machines(int first, int last)
{
    if (first == NO_TRANS)
        return last;
    if (last == NO_TRANS)
        return first;

    mkxtion(nfa.finalst[first], last);
    nfa.finalst[first] = nfa.finalst[last];
    nfa.lastst[first] = std::max(nfa.lastst[first], nfa.lastst[last]);
    nfa.firstst[first] = std::min(nfa.firstst[first], nfa.firstst[last]);
    return first;
}

// Either machine, from a new epsilon start, without a common end: used to
// hang rules off a start condition, never linked further.
int NfaBuilder::mkbranch(int first, int second)
{
    if (first == NO_TRANS)
        return second;
    if (second == NO_TRANS)
        return first;

    const int eps = mkstate(EPS_SYMBOL);
    mkxtion(eps, first);
    mkxtion(eps, second);
    return eps;
}

// first | second, from a new epsilon start to a common end that reuses a
// free final state when either machine has one.
int NfaBuilder::mkor(int first, int second)
{
    if (first == NO_TRANS)
        return second;
    if (second == NO_TRANS)
        return first;

    int eps = mkstate(EPS_SYMBOL);
    first = link_machines(eps, first);
    mkxtion(first, second);

    int orend;
    if (free_state(nfa.finalst[first])) {
        orend = nfa.finalst[first];
        mkxtion(nfa.finalst[second], orend);
    } else if (free_state(nfa.finalst[second])) {
        orend = nfa.finalst[second];
        mkxtion(nfa.finalst[first], orend);
    } else {
        eps = mkstate(EPS_SYMBOL);
        first = link_machines(first, eps);
        orend = nfa.finalst[first];
        mkxtion(nfa.finalst[second], orend);
    }

    nfa.finalst[first] = orend;
    return first;
}

// mach?: a new start with an epsilon move to the (super-free) end.
int NfaBuilder::mkopt(int mach)
{
    if (!super_free(nfa.finalst[mach]))
        mach = link_machines(mach, mkstate(EPS_SYMBOL));

    const int eps = mkstate(EPS_SYMBOL);
    mach = link_machines(eps, mach);
    mkxtion(mach, nfa.finalst[mach]);
    return mach;
}

// mach+: a move from the (super-free) end back to the start.
int NfaBuilder::mkposcl(int state)
{
    if (super_free(nfa.finalst[state])) {
        mkxtion(nfa.finalst[state], state);
        return state;
    }
    const int eps = mkstate(EPS_SYMBOL);
    mkxtion(eps, state);
    return link_machines(state, eps);
}

int NfaBuilder::mkclos(int state) { return mkopt(mkposcl(state)); }

// A copy of states firstst[mach]..lastst[mach]; transitions keep their
// distance, so the copy is the source shifted by a fixed offset.
int NfaBuilder::dupmachine(int mach)
{
    int state = 0;
    const int init = nfa.firstst[mach];
    const int last = nfa.lastst[mach];

    for (int i = init; i <= last; ++i) {
        state = mkstate(nfa.transchar[i]);
        if (nfa.trans1[i] != NO_TRANS) {
            mkxtion(nfa.finalst[state], nfa.trans1[i] + state - i);
            if (nfa.transchar[i] == EPS_SYMBOL && nfa.trans2[i] != NO_TRANS)
                mkxtion(nfa.finalst[state], nfa.trans2[i] + state - i);
        }
        nfa.accptnum[state] = nfa.accptnum[i];
    }

    if (state == 0)
        sornfatal(_("empty machine in dupmachine()"));

    const int state_offset = state - last;
    nfa.firstst[mach + state_offset] = nfa.firstst[mach] + state_offset;
    nfa.finalst[mach + state_offset] = nfa.finalst[mach] + state_offset;
    nfa.lastst[mach + state_offset] = nfa.lastst[mach] + state_offset;
    return mach + state_offset;
}

// An epsilon state followed by num copies of singl.
int NfaBuilder::copysingl(int singl, int num)
{
    int copy = mkstate(EPS_SYMBOL);
    for (int i = 1; i <= num; ++i)
        copy = link_machines(copy, dupmachine(singl));
    return copy;
}

// mach{lb,ub} for lb >= 1: mach, lb - 1 mandatory copies, then either a
// closure of one more copy (ub unbounded) or ub - lb nested optional copies.
int NfaBuilder::mkrep(int mach, int lb, int ub)
{
    const int base_mach = copysingl(mach, lb - 1);
    int tail;

    if (ub == REPEAT_UNBOUNDED) {
        const int copy = dupmachine(mach);
        tail = mkclos(copy);
    } else {
        tail = mkstate(EPS_SYMBOL);
        for (int i = lb; i < ub; ++i) {
            const int copy = dupmachine(mach);
            tail = mkopt(link_machines(copy, tail));
        }
    }
    return link_machines(mach, link_machines(base_mach, tail));
}

// Whether epsilon moves alone lead from the machine's start through its
// end (an end on a symbol still needs that symbol).
bool matches_empty(const NfaStore& nfa, int mach)
{
    const int end = nfa.finalst[mach];
    if (nfa.transchar[end] != EPS_SYMBOL)
        return false;
    std::vector<char> seen(static_cast<std::size_t>(nfa.lastnfa) + 1, 0);
    std::vector<int> todo{mach};
    while (!todo.empty()) {
        const int s = todo.back();
        todo.pop_back();
        if (s == end)
            return true;
        if (seen[s] || nfa.transchar[s] != EPS_SYMBOL)
            continue;
        seen[s] = 1;
        for (int next : {nfa.trans1[s], nfa.trans2[s]})
            if (next != NO_TRANS)
                todo.push_back(next);
    }
    return false;
}

// The machine less the empty string.  The original states stand for "no
// character read yet" and a copy for "some character read": every move on
// a symbol leads into the copy, and only the copy's end is the end.  A
// machine that matches the empty string only is left with no way to its end.
int NfaBuilder::mknonempty(int mach)
{
    if (nfa.transchar[nfa.finalst[mach]] != EPS_SYMBOL)
        mach = link_machines(mach, mkstate(EPS_SYMBOL));
    const int copy = dupmachine(mach);
    const int offset = copy - mach;
    for (int s = nfa.firstst[mach]; s <= nfa.lastst[mach]; ++s)
        if (nfa.transchar[s] != EPS_SYMBOL && nfa.trans1[s] != NO_TRANS)
            nfa.trans1[s] += offset;
    nfa.finalst[mach] = nfa.finalst[copy];
    nfa.lastst[mach] = nfa.lastst[copy];
    return mach;
}

// Marks the machine's final state accepting, appending an epsilon state
// when the final state moves on a symbol.
void NfaBuilder::add_accept(int mach, int accepting_number)
{
    if (nfa.transchar[nfa.finalst[mach]] == EPS_SYMBOL) {
        nfa.accptnum[nfa.finalst[mach]] = accepting_number;
    } else {
        const int astate = mkstate(EPS_SYMBOL);
        nfa.accptnum[astate] = accepting_number;
        link_machines(mach, astate);
    }
}

// Turns the trailing-context stamps of the leading part of a pattern back
// to normal, following epsilon moves from mach until normal states.
void NfaBuilder::mark_beginning_as_normal(int mach)
{
    switch (nfa.state_type[mach]) {
    case KIND_NORMAL: return;
    case KIND_TRAILING:
        nfa.state_type[mach] = KIND_NORMAL;
        if (nfa.transchar[mach] == EPS_SYMBOL) {
            if (nfa.trans1[mach] != NO_TRANS)
                mark_beginning_as_normal(nfa.trans1[mach]);
            if (nfa.trans2[mach] != NO_TRANS)
                mark_beginning_as_normal(nfa.trans2[mach]);
        }
        return;
    default: sornerror(_("bad state type in mark_beginning_as_normal()"));
    }
}

// Starts rule num_rules + 1 at line.
void NfaBuilder::new_rule(int line)
{
    if (++rules.num_rules >= rules.current_max_rules)
        grow_rules();

    if (rules.num_rules > MAX_RULE)
        lerrif(_("too many rules (> %d)!"), MAX_RULE);

    rules.rule_linenum[rules.num_rules] = line;
    rules.rule_useful[rules.num_rules] = false;
    rules.rule_has_nl[rules.num_rules] = false;
}

// Completes rule num_rules: accepting state and line; returns the opening
// of its action (case label, cut-back of a fixed-length trailing context,
// YY_RULE_SETUP unless the action continues into the next rule's).
std::string NfaBuilder::finish_rule(int mach, bool variable_trail_rule, int headcnt, int trailcnt,
                                    bool pcont_act, int line, bool continued)
{
    const int r = rules.num_rules;
    std::string action;
    action.reserve(256);   // the longest opening, in one allocation
    auto add_action = [&action](const char* text) { action += text; };
    // One formatted piece, as long as a line of the action buffer at most.
    auto add_action_fmt = [&action](const char* fmt, auto... args) {
        char text[2048];
        std::snprintf(text, sizeof text, fmt, args...);
        action += text;
    };

    add_accept(mach, r);

    // The rule's line is that of its action; a '|' action is on the line
    // before the one now being read.
    rules.rule_linenum[r] = line;
    if (continued)
        --rules.rule_linenum[r];

    // A rule sharing the previous rule's action shares its eol property.
    if (pcont_act && rules.rule_has_nl[r - 1])
        rules.rule_has_nl[r] = true;

    add_action_fmt("case %d:\n", r);
    if (rules.rule_has_nl[r])
        add_action_fmt("/* rule %d can match eol */\n", r);

    if (variable_trail_rule) {
        rules.rule_type[r] = RULE_VARIABLE;
        if (settings.performance_report > 0)
            std::fprintf(stderr, _("Variable trailing context rule at line %d\n"), rules.rule_linenum[r]);
        rules.variable_trailing_context_rules = true;
    } else {
        rules.rule_type[r] = RULE_NORMAL;
        if (headcnt > 0 || trailcnt > 0) {
            const char* scanner_cp = "YY_G(yy_c_buf_p) = yy_cp";
            const char* scanner_bp = "yy_bp";
            // Tables from a file are not trusted to have matched the
            // whole of a fixed part: the token must keep a character and
            // stay inside the buffer.
            if (settings.tablesext)
                add_action_fmt(headcnt > 0 ? "if ( yy_cp - yy_bp < %d )\n" : "if ( yy_cp - yy_bp <= %d )\n",
                               headcnt > 0 ? headcnt : trailcnt);
            if (settings.tablesext)
                add_action("\tYY_FATAL_ERROR( \"tables do not fit the rules of the scanner\" );\n");
            // The newlines of the trailing context were counted with the
            // match; they count again when scanned.
            if (settings.do_yylineno && rules.rule_has_nl[r]) {
                if (headcnt > 0)
                    add_action_fmt("YY_LINENO_REWIND_TO(%s + %d);\n", scanner_bp, headcnt);
                else
                    add_action_fmt("YY_LINENO_REWIND_TO(yy_cp - %d);\n", trailcnt);
            }
            add_action("*yy_cp = YY_G(yy_hold_char); /* undo effects of setting up yytext */\n");
            if (headcnt > 0)
                add_action_fmt("%s = %s + %d;\n", scanner_cp, scanner_bp, headcnt);
            else
                add_action_fmt("%s -= %d;\n", scanner_cp, trailcnt);
            add_action("YY_DO_BEFORE_ACTION; /* set up yytext again */\n");
        }
    }

    if (!continued)
        add_action("YY_RULE_SETUP\n");
    return action;
}

// -T dump of every NFA state (not only those reachable from state1).
void dumpnfa(const NfaStore& nfa, int state1)
{
    std::fprintf(stderr, _("\n\n********** beginning dump of nfa with start state %d\n"), state1);

    for (int ns = 1; ns <= nfa.lastnfa; ++ns) {
        std::fprintf(stderr, _("state # %4d\t"), ns);
        std::fprintf(stderr, "%3d:  %4d, %4d", nfa.transchar[ns], nfa.trans1[ns], nfa.trans2[ns]);
        if (nfa.accptnum[ns] != NO_TRANS)
            std::fprintf(stderr, "  [%d]", nfa.accptnum[ns]);
        std::fprintf(stderr, "\n");
    }
    std::fprintf(stderr, "%s", _("********** end of dump\n"));
}
