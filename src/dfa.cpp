// dfa.cpp: the subset construction, from the NFA to the DFA.
//
// Entry point: ntod.  Each DFA state is a set of NFA states, closed under
// epsilon transitions (epsclosure) and stored once (snstods).  States are
// made in breadth-first order: the start states first (two per start
// condition, for the middle and the beginning of a line), then the
// end-of-buffer state, then every state reached from one already made.  For
// each state the equivalence classes that lead to the same NFA set are
// grouped (sympartition) so that one follow set (symfollowset) serves the
// whole group.  As soon as a state's row of transitions is complete it is
// handed on: written out as a full-table row here, or placed by tblcmp.cpp
// (full-speed or compressed tables).
//
// Also here: the backing-up check with its report entries, the
// trailing-context check, and the -T dump of the states.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "explain.h"
#include "graph.h"
#include "diagnostics.h"
#include "spec.h"
#include "tblcmp.h"

namespace {

std::uint64_t bucket_key(int hashval, int size)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hashval)) << 32) |
           static_cast<std::uint32_t>(size);
}

// A 64-bit digest of the sorted set sns[1..n] (duplicates included).
std::uint64_t set_digest(const int sns[], int n)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(n);
    for (int i = 1; i <= n; ++i) {
        h ^= static_cast<std::uint32_t>(sns[i]);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

void index_add(StateIndex& ix, const DfaStore& dfa, int ds)
{
    if (static_cast<int>(ix.pos_in_hash.size()) <= ds) {
        ix.pos_in_hash.resize(static_cast<std::size_t>(ds) * 2 + 16);
        ix.pos_in_bucket.resize(ix.pos_in_hash.size());
    }
    const int hashval = dfa.dhash[ds];
    const int size = dfa.dfasiz[ds];
    ix.pos_in_hash[ds] = ix.hash_count[hashval]++;
    ix.pos_in_bucket[ds] = ix.bucket_count[bucket_key(hashval, size)]++;
    ix.by_digest.emplace(set_digest(dfa.dss[ds].data(), size), ds);
    ix.indexed = ds;
}

// Brings the index in step with states 1..lastdfa: a new run (lastdfa
// lower than what is indexed) starts it afresh, and states stored by other
// means are added.
void index_sync(StateIndex& ix, const DfaStore& dfa)
{
    if (ix.indexed > dfa.lastdfa) {
        ix = StateIndex{};
    }
    while (ix.indexed < dfa.lastdfa)
        index_add(ix, dfa, ix.indexed + 1);
}

// The state holding exactly sns[1..numstates] (sorted) with hash hashval,
// or 0.
int index_find(const StateIndex& ix, const DfaStore& dfa, const int sns[], int numstates, int hashval)
{
    auto range = ix.by_digest.equal_range(set_digest(sns, numstates));
    for (auto it = range.first; it != range.second; ++it) {
        const int ds = it->second;
        if (dfa.dhash[ds] != hashval || dfa.dfasiz[ds] != numstates)
            continue;
        const int* set = dfa.dss[ds].data();
        if (std::equal(sns + 1, sns + numstates + 1, set + 1))
            return ds;
    }
    return 0;
}

}   // namespace

SubsetConstruction::SubsetConstruction(const Settings& settings_, Specification& spec_, Automata& automata,
                                       TableCompressor& compress_)
    : settings(settings_), spec(spec_), nfa(spec_.nfa), rules(spec_.rules), ccls(spec_.ccls), ecs(spec_.ecs),
      scs(spec_.scs), dfa(automata.dfa), tbl(automata.tbl), compress(compress_)
{}

// Grows the NFA-set work arrays (the set being closed and the stack).
void SubsetConstruction::grow_dfa_size(std::vector<int>& t)
{
    dfa.current_max_dfa_size += MAX_DFA_SIZE_INCREMENT;
    ++dfa.growths;
    reallocate_array(t, std::max(static_cast<int>(t.size()), dfa.current_max_dfa_size));
    reallocate_array(closure_stack, dfa.current_max_dfa_size);
}

namespace {

// The full table, kept in memory row by row until the last state is made:
// only then is it known whether its entries fit in 16 bits.  The entries
// are held narrow until one does not fit.
void full_table_put(FullTable& ft, int v)
{
    if (!ft.is_wide && (v > INT16_MAX || v < INT16_MIN)) {
        ft.wide.assign(ft.narrow.begin(), ft.narrow.end());
        std::vector<sorn_int16_t>().swap(ft.narrow);
        ft.is_wide = true;
    }
    if (ft.is_wide)
        ft.wide.push_back(static_cast<sorn_int32_t>(v));
    else
        ft.narrow.push_back(static_cast<sorn_int16_t>(v));
}

// Starts the full table with row 0; rows have a column per class, and
// one for the end of the buffer unless NUL has a table of its own.
void full_table_begin(FullTable& ft, const DfaStore& dfa, const EcsStore& ecs)
{
    ft.num_full_table_rows = dfa.nultrans.empty() ? ecs.numecs + 1 : ecs.numecs;
    ft.narrow.clear();
    ft.wide.clear();
    ft.is_wide = false;
    // Row 0: all zeros.
    for (int i = 0; i < ft.num_full_table_rows; ++i)
        full_table_put(ft, 0);
}

// Adds the row of DFA state ds: column 0 the end-of-buffer state (negated
// in that state's own row), then the targets, a jam written as -ds.
void full_table_row(FullTable& ft, const DfaStore& dfa, int ds, const int state[])
{
    full_table_put(ft, ds == dfa.end_of_buffer_state ? -dfa.end_of_buffer_state : dfa.end_of_buffer_state);
    for (int i = 1; i < ft.num_full_table_rows; ++i)
        full_table_put(ft, state[i] ? state[i] : -ds);
}

}   // namespace

// A separate NUL-transition table is used when NUL is alone in the highest
// class and the rows would otherwise be one column too wide: every
// character has a class of its own, or (full tables) the number of classes
// is a power of two.
bool SubsetConstruction::use_nul_table() const
{
    if (settings.fullspd || ecs.ecgroup[0] != ecs.numecs)
        return false;
    if (ecs.numecs == settings.csize)
        return true;
    if (settings.fulltbl) {
        for (int power_of_two = 1; power_of_two <= settings.csize; power_of_two *= 2)
            if (ecs.numecs == power_of_two)
                return true;
    }
    return false;
}

// Counts a newly made state in the statistics and checks its trailing
// context.
void SubsetConstruction::count_new_state(const std::vector<int>& nset, int numstates, const int accset[],
                                         int nacc)
{
    dfa.numas += nacc;
    dfa.totnst += numstates;
    if (rules.variable_trailing_context_rules && nacc > 0)
        check_trailing_context(nset.data(), numstates, accset, nacc);
}

// ---------------------------------------------------------------------------
// DFA state sets
// ---------------------------------------------------------------------------

void Automata::allocate_initial()
{
    dfa.current_max_dfa_size = 750;

    tbl.current_max_xpairs = 2000;
    allocate_array(tbl.nxt, tbl.current_max_xpairs);
    allocate_array(tbl.chk, tbl.current_max_xpairs);

    tbl.current_max_template_xpairs = 2500;
    allocate_array(tbl.tnxt, tbl.current_max_template_xpairs);

    dfa.current_max_dfas = 1000;
    allocate_array(tbl.base, dfa.current_max_dfas);
    allocate_array(tbl.def, dfa.current_max_dfas);
    allocate_array(dfa.dfasiz, dfa.current_max_dfas);
    allocate_array(dfa.accsiz, dfa.current_max_dfas);
    allocate_array(dfa.dhash, dfa.current_max_dfas);
    allocate_array(dfa.dss, dfa.current_max_dfas);
    allocate_array(dfa.dfaacc, dfa.current_max_dfas);

    dfa.nultrans.clear();   // allocated by ntod only when a NUL table is used
}

void increase_max_dfas(DfaStore& dfa, CompressedTables& tbl)
{
    dfa.current_max_dfas += MAX_DFAS_INCREMENT;
    ++dfa.growths;
    const int n = dfa.current_max_dfas;
    reallocate_array(tbl.base, n);
    reallocate_array(tbl.def, n);
    reallocate_array(dfa.dfasiz, n);
    reallocate_array(dfa.accsiz, n);
    reallocate_array(dfa.dhash, n);
    reallocate_array(dfa.dss, n);
    reallocate_array(dfa.dfaacc, n);
    if (!dfa.nultrans.empty())
        reallocate_array(dfa.nultrans, n);
}

int array_growths(const Specification& spec, const Automata& automata)
{
    return spec.nfa.growths + spec.rules.growths + spec.scs.growths + spec.ccls.growths +
           automata.dfa.growths + automata.tbl.growths;
}

// Closes t[1..*ns_addr] under epsilon transitions, in place.  Every state
// of the incoming set stays (a repeated one stays repeated, but is hashed
// once); of the states reached only those that accept or move on a
// character or class are added.  The hash is the sum of the distinct
// states in the set.  Each state is visited once: it is marked when stacked
// and unmarked at the end, so the cost is linear in the states reached.
std::vector<int>& SubsetConstruction::epsclosure(std::vector<int>& t, int* ns_addr, int accset[],
                                                 int* nacc_addr, int* hv_addr)
{
    std::vector<int>& stk = closure_stack;
    if (static_cast<int>(stk.size()) < dfa.current_max_dfa_size)
        reallocate_array(stk, dfa.current_max_dfa_size);
    if (static_cast<int>(t.size()) < dfa.current_max_dfa_size)
        reallocate_array(t, dfa.current_max_dfa_size);

    // The NFA's arrays stay where they are while the closure runs (only
    // the marks change entries of trans1), so the loops read them directly.
    const int* const transchar = nfa.transchar.data();
    int* const trans1 = nfa.trans1.data();
    const int* const trans2 = nfa.trans2.data();
    const int* const accptnum = nfa.accptnum.data();
    const int mark = mark_offset();
    auto is_marked = [trans1](int s) { return trans1[s] < 0; };

    int numstates = *ns_addr;
    int stkend = 0;
    int nacc = 0;
    std::uint32_t hashval = 0;

    auto put_on_stack = [&](int s) {
        if (++stkend >= dfa.current_max_dfa_size)
            grow_dfa_size(t);
        stk[stkend] = s;
        trans1[s] -= mark;
    };
    auto check_accept = [&](int s) {
        const int nfaccnum = accptnum[s];
        if (nfaccnum != NO_TRANS)
            accset[++nacc] = nfaccnum;
        return nfaccnum;
    };
    auto stack_state = [&](int s) {
        put_on_stack(s);
        if (check_accept(s) != NO_TRANS || transchar[s] != EPS_SYMBOL) {
            if (++numstates >= dfa.current_max_dfa_size)
                grow_dfa_size(t);
            t[numstates] = s;
            hashval += static_cast<std::uint32_t>(s);
        }
    };

    // The incoming states, each once.
    for (int nstate = 1; nstate <= numstates; ++nstate) {
        const int ns = t[nstate];
        if (!is_marked(ns)) {
            put_on_stack(ns);
            check_accept(ns);
            hashval += static_cast<std::uint32_t>(ns);
        }
    }

    // Everything reachable through epsilon states; the stack grows while
    // it is walked.
    for (int stkpos = 1; stkpos <= stkend; ++stkpos) {
        const int ns = stk[stkpos];
        if (transchar[ns] != EPS_SYMBOL)
            continue;
        const int tsp = trans1[ns] + mark;
        if (tsp == NO_TRANS)
            continue;
        if (!is_marked(tsp))
            stack_state(tsp);
        const int tsp2 = trans2[ns];
        if (tsp2 != NO_TRANS && !is_marked(tsp2))
            stack_state(tsp2);
    }

    for (int stkpos = 1; stkpos <= stkend; ++stkpos) {
        if (is_marked(stk[stkpos]))
            trans1[stk[stkpos]] += mark;
        else
            sornfatal(_("consistency check failed in epsclosure()"));
    }

    *ns_addr = numstates;
    *hv_addr = static_cast<int>(hashval);
    *nacc_addr = nacc;
    return t;
}

// Finds the DFA state for sns[1..numstates] or makes it; *newds_addr gets
// its number.  Returns true for a new state.  sns is sorted in place.  The
// counters dfaeql, hshcol and hshsave advance exactly as a scan of all
// states in creation order would advance them (see StateIndex).
int SubsetConstruction::snstods(int sns[], int numstates, int accset[], int nacc, int hashval,
                                int* newds_addr)
{
    DfaStore& dfa = this->dfa;   // kept in a register (see ntod)
    std::sort(sns + 1, sns + numstates + 1);
    index_sync(dfa.state_index, dfa);

    const int found = index_find(dfa.state_index, dfa, sns, numstates, hashval);
    const std::uint64_t key = bucket_key(hashval, numstates);
    if (found) {
        const int same_size = dfa.state_index.pos_in_bucket[found];
        dfa.hshcol += same_size;
        dfa.hshsave += dfa.state_index.pos_in_hash[found] - same_size;
        ++dfa.dfaeql;
        *newds_addr = found;
        return false;
    }
    {
        auto b = dfa.state_index.bucket_count.find(key);
        auto h = dfa.state_index.hash_count.find(hashval);
        const int same_size = b == dfa.state_index.bucket_count.end() ? 0 : b->second;
        const int same_hash = h == dfa.state_index.hash_count.end() ? 0 : h->second;
        dfa.hshcol += same_size;
        dfa.hshsave += same_hash - same_size;
    }

    // A new state, within the bound the user may have set.
    if (settings.max_dfa_states > 0 && dfa.lastdfa >= settings.max_dfa_states)
        lerrif(_("the DFA needs more than %d states (--max-dfa-states)"), settings.max_dfa_states);
    if (++dfa.lastdfa >= dfa.current_max_dfas)
        increase_max_dfas(dfa, tbl);
    const int newds = dfa.lastdfa;

    std::vector<int>& set = dfa.dss[newds];
    allocate_array(set, numstates + 1);
    std::copy(sns + 1, sns + numstates + 1, set.begin() + 1);
    dfa.dfasiz[newds] = numstates;
    dfa.dhash[newds] = hashval;

    dfaacc_union& acc = dfa.dfaacc[newds];
    if (nacc == 0) {
        acc.dfaacc_set.clear();
        acc.dfaacc_state = 0;
        dfa.accsiz[newds] = 0;
    } else if (spec.reject) {
        // Every accepting number, ascending; a head number (above
        // num_rules) marks no rule useful.
        std::sort(accset + 1, accset + nacc + 1);
        allocate_array(acc.dfaacc_set, nacc + 1);
        for (int i = 1; i <= nacc; ++i) {
            acc.dfaacc_set[i] = accset[i];
            if (accset[i] <= rules.num_rules)
                rules.rule_useful[accset[i]] = 1;
        }
        dfa.accsiz[newds] = nacc;
    } else {
        // The earliest rule wins.
        int j = rules.num_rules + 1;
        for (int i = 1; i <= nacc; ++i)
            if (accset[i] < j)
                j = accset[i];
        acc.dfaacc_state = j;
        if (j <= rules.num_rules)
            rules.rule_useful[j] = 1;
    }

    index_add(dfa.state_index, dfa, newds);
    *newds_addr = newds;
    return true;
}

// Groups the classes 1..numecs by where they lead from the NFA set
// ds[1..numstates]: symlist[c] = 1 for a class with a transition, and
// duplist[c] = the next lower class of c's group, 0 for the first of a
// group.  The groups are refined state by state with the partition lists
// of the equivalence classes (dupfwd forward, duplist backward).
void SubsetConstruction::sympartition(const int ds[], int numstates, int symlist[], int duplist[]) const
{
    int dupfwd[CSIZE_MAX + 1];
    const int numecs = ecs.numecs;

    for (int i = 1; i <= numecs; ++i) {
        duplist[i] = i - 1;
        dupfwd[i] = i + 1;
    }
    duplist[1] = NO_TRANS;
    dupfwd[numecs] = NO_TRANS;

    for (int i = 1; i <= numstates; ++i) {
        const int ns = ds[i];
        int tch = nfa.transchar[ns];
        if (tch == EPS_SYMBOL)
            continue;
        if (tch < -ccls.lastccl || tch >= settings.csize)
            sornfatal(_("bad transition character detected in sympartition()"));

        if (tch >= 0) {
            // A single character: its class is set apart.
            const int ec = ecs.ecgroup[tch];
            mkechar(ec, dupfwd, duplist);
            symlist[ec] = 1;
            continue;
        }

        // A character class: refine by its members, then mark the classes
        // it matches.
        tch = -tch;
        const int lenccl = ccls.ccllen[tch];
        const int cclp = ccls.cclmap[tch];
        mkeccl(&ccls.ccltbl[cclp], lenccl, dupfwd, duplist, numecs, ecs.NUL_ec);

        if (ccls.cclng[tch]) {
            int j = 0;
            for (int k = 0; k < lenccl; ++k) {
                int ich = ccls.ccltbl[cclp + k];
                if (ich == 0)
                    ich = ecs.NUL_ec;
                for (++j; j < ich; ++j)
                    symlist[j] = 1;
            }
            for (++j; j <= numecs; ++j)
                symlist[j] = 1;
        } else {
            for (int k = 0; k < lenccl; ++k) {
                int ich = ccls.ccltbl[cclp + k];
                if (ich == 0)
                    ich = ecs.NUL_ec;
                symlist[ich] = 1;
            }
        }
    }
}

// nset[1..result] = the targets of the NFA states of ds[1..dsize] that move
// on class transsym, in the order of ds.  Class members are ascending (NUL,
// stored as 0, read as NUL_ec), so each walk stops at the first member
// above transsym.
int SubsetConstruction::symfollowset(const int ds[], int dsize, int transsym, std::vector<int>& nset) const
{
    const int* const transchar = nfa.transchar.data();
    const int* const trans1 = nfa.trans1.data();
    const int* const ccltbl = ccls.ccltbl.data();
    const int nul_ec = ecs.NUL_ec;
    int numstates = 0;
    auto append = [&](int target) {
        if (++numstates >= static_cast<int>(nset.size()))
            reallocate_array(nset, numstates + MAX_DFA_SIZE_INCREMENT);
        nset[numstates] = target;
    };

    for (int i = 1; i <= dsize; ++i) {
        const int ns = ds[i];
        const int sym = transchar[ns];
        const int tsp = trans1[ns];

        if (sym < 0) {
            const int k = -sym;
            const int first = ccls.cclmap[k];
            const int lenccl = ccls.ccllen[k];
            bool member = false;
            for (int j = 0; j < lenccl; ++j) {
                int ch = ccltbl[first + j];
                if (ch == 0)
                    ch = nul_ec;
                if (ch > transsym)
                    break;
                if (ch == transsym) {
                    member = true;
                    break;
                }
            }
            if (member != static_cast<bool>(ccls.cclng[k]))
                append(tsp);
        } else if (sym == EPS_SYMBOL) {
            // no move
        } else if (std::abs(ecs.ecgroup[sym]) == transsym) {
            append(tsp);
        }
    }
    return numstates;
}

// ---------------------------------------------------------------------------
// Backing-up and trailing-context checks
// ---------------------------------------------------------------------------

// A non-accepting state may make the scanner back up: count it, and
// describe it in the backing-up report when one is written.  state is the
// row by class, NUL's transition still in it.
void SubsetConstruction::check_for_backing_up(int ds, const int state[])
{
    const bool accepting =
        spec.reject ? !dfa.dfaacc[ds].dfaacc_set.empty() : dfa.dfaacc[ds].dfaacc_state != 0;
    if (accepting)
        return;

    ++dfa.num_backing_up;
    if (settings.backing_up_report) {
        // The report is kept with the automaton and written by emission.
        char* text = nullptr;
        std::size_t len = 0;
        FILE* report = open_memstream(&text, &len);
        if (!report)
            sornfatal(_("memory allocation failed in check_for_backing_up()"));
        std::fprintf(report, _("State #%d is non-accepting -\n"), ds);
        dump_associated_rules(report, ds);
        dump_transitions(report, state);
        std::putc('\n', report);
        std::fclose(report);
        dfa.backing_up_text.append(text, len);
        std::free(text);
    }
}

// Warns when a DFA state lies inside the trailing context of a variable
// trailing-context rule while the end of some rule's head is also reached:
// the scanner cannot tell where the head ends.  At most one warning per
// state, at the line of the first such trailing state.
void SubsetConstruction::check_trailing_context(const int nfa_states[], int num_states, const int accset[],
                                                int nacc) const
{
    for (int i = 1; i <= num_states; ++i) {
        const int ns = nfa_states[i];
        const int ar = nfa.assoc_rule[ns];
        if (nfa.state_type[ns] == KIND_NORMAL || rules.rule_type[ar] != RULE_VARIABLE)
            continue;
        for (int j = 1; j <= nacc; ++j) {
            if (accset[j] & YY_TRAILING_HEAD_MASK) {
                line_warning(_("dangerous trailing context"), rules.rule_linenum[ar]);
                explain_dangerous_trailing_context(settings, spec, ar, accset[j] & ~YY_TRAILING_HEAD_MASK);
                return;
            }
        }
    }
}

// Writes the input lines of the rules the NFA states of ds belong to: each
// line once, at most 100 of them, ascending, eight to a line.
void SubsetConstruction::dump_associated_rules(FILE* file, int ds) const
{
    constexpr int MAX_ASSOC_RULES = 100;
    int rule_set[MAX_ASSOC_RULES + 1];
    int num_associated_rules = 0;
    const std::vector<int>& dset = dfa.dss[ds];
    const int size = dfa.dfasiz[ds];

    for (int i = 1; i <= size; ++i) {
        const int rule_line = rules.rule_linenum[nfa.assoc_rule[dset[i]]];
        int j = 1;
        while (j <= num_associated_rules && rule_set[j] != rule_line)
            ++j;
        if (j > num_associated_rules && num_associated_rules < MAX_ASSOC_RULES)
            rule_set[++num_associated_rules] = rule_line;
    }
    std::sort(rule_set + 1, rule_set + num_associated_rules + 1);

    std::fputs(_(" associated rule line numbers:"), file);
    for (int i = 1; i <= num_associated_rules; ++i) {
        if (i % 8 == 1)
            std::putc('\n', file);
        std::fprintf(file, "\t%d", rule_set[i]);
    }
    std::putc('\n', file);
}

// Writes the characters that have a transition in the row state, and those
// that jam.
void SubsetConstruction::dump_transitions(FILE* file, const int state[]) const
{
    std::vector<int> out_char_set(static_cast<std::size_t>(settings.csize));
    for (int i = 0; i < settings.csize; ++i)
        out_char_set[i] = state[std::abs(ecs.ecgroup[i])];

    std::fputs(_(" out-transitions: "), file);
    list_character_set(file, settings.csize, out_char_set.data());

    for (int i = 0; i < settings.csize; ++i)
        out_char_set[i] = !out_char_set[i];
    std::fputs(_("\n jam-transitions: EOF "), file);
    list_character_set(file, settings.csize, out_char_set.data());
    std::putc('\n', file);
}

// ---------------------------------------------------------------------------
// The construction
// ---------------------------------------------------------------------------

// Builds the DFA.  Start states 1..2*lastsc (odd: a condition's normal
// entry, even: its beginning-of-line entry), then the end-of-buffer state
// (not with full-speed tables), then every reachable state; state
// todo_head + 1 is processed next, todo_next states exist.
void SubsetConstruction::ntod()
{
    // The loops below call out often; the compiler keeps this local
    // reference in a register where it would reload the member.
    DfaStore& dfa = this->dfa;
    const int numecs = ecs.numecs;
    // Each distinct NFA state contributes at most one accepting number.
    std::vector<int> accset(
        static_cast<std::size_t>(std::max(2 * (rules.num_rules + 1), nfa.lastnfa + 2 * scs.lastsc + 1)));
    std::vector<int> nset;
    allocate_array(nset, dfa.current_max_dfa_size);

    int state[CSIZE_MAX + 1] = {};
    int symlist[CSIZE_MAX + 1] = {};
    int duplist[CSIZE_MAX + 1] = {};
    int targstate[CSIZE_MAX + 1] = {};
    int targfreq[CSIZE_MAX + 1] = {};

    const bool trace = settings.trace != 0;
    if (trace) {
        dumpnfa(nfa, scs.scset[1]);
        std::fputs(_("\n\nDFA Dump:\n\n"), stderr);
    }

    compress.inittbl();

    if (use_nul_table())
        allocate_array(dfa.nultrans, dfa.current_max_dfas);
    else
        dfa.nultrans.clear();

    if (settings.fullspd) {
        // State 0 is the jam state: an empty row.
        compress.place_state(state, 0, 0);
        dfa.dfaacc[0].dfaacc_state = 0;
    }

    if (settings.fulltbl)
        full_table_begin(dfa.full_table, dfa, ecs);

    // Start states: every entry state belongs to one set only, so each set
    // is a new state.
    int num_start_states = 2 * scs.lastsc;
    int todo_head = 0;
    int todo_next = 0;
    int numstates = 0;
    int nacc = 0;
    int hashval = 0;
    int ds = 0;

    for (int i = 1; i <= num_start_states; ++i) {
        const int k = (i + 1) / 2;
        numstates = 1;
        nset[1] =
            (i % 2 == 1) ? scs.scset[k] : NfaBuilder(settings, spec).mkbranch(scs.scbol[k], scs.scset[k]);
        epsclosure(nset, &numstates, accset.data(), &nacc, &hashval);
        if (snstods(nset.data(), numstates, accset.data(), nacc, hashval, &ds)) {
            ++todo_next;
            count_new_state(nset, numstates, accset.data(), nacc);
        }
    }

    if (!settings.fullspd) {
        if (!snstods(nset.data(), 0, accset.data(), 0, 0, &dfa.end_of_buffer_state))
            sornfatal(_("could not create unique end-of-buffer state"));
        ++dfa.numas;
        ++num_start_states;
        ++todo_next;
    }

    // Under -v a long construction shows it is working: the number of
    // states so far, at most once a second once a second has passed.
    using progress_clock = std::chrono::steady_clock;
    const progress_clock::time_point started = progress_clock::now();
    progress_clock::time_point next_report = started + std::chrono::seconds(1);

    while (todo_head < todo_next) {
        if (settings.printstats && todo_head % 64 == 0 && progress_clock::now() >= next_report) {
            std::fprintf(stderr, _("%s: %d DFA states so far (%d to do)\n"), settings.program_name,
                         dfa.lastdfa, todo_next - todo_head);
            next_report = progress_clock::now() + std::chrono::seconds(1);
        }
        int targptr = 0;
        int totaltrans = 0;
        for (int i = 1; i <= numecs; ++i)
            state[i] = 0;

        ds = ++todo_head;
        // The set's storage does not move when the outer arrays grow.
        const int* dset = dfa.dss[ds].data();
        const int dsize = dfa.dfasiz[ds];

        if (trace)
            std::fprintf(stderr, _("state # %d:\n"), ds);

        sympartition(dset, dsize, symlist, duplist);

        for (int sym = 1; sym <= numecs; ++sym) {
            if (!symlist[sym])
                continue;
            symlist[sym] = 0;

            if (duplist[sym] == NO_TRANS) {
                // The first class of its group: compute the target.
                numstates = symfollowset(dset, dsize, sym, nset);
                epsclosure(nset, &numstates, accset.data(), &nacc, &hashval);
                int newds = 0;
                if (snstods(nset.data(), numstates, accset.data(), nacc, hashval, &newds)) {
                    ++todo_next;
                    count_new_state(nset, numstates, accset.data(), nacc);
                }
                state[sym] = newds;
                if (trace)
                    std::fprintf(stderr, "\t%d\t%d\n", sym, newds);
                targfreq[++targptr] = 1;
                targstate[targptr] = newds;
                ++dfa.numuniq;
            } else {
                // Same as a lower class of its group.
                const int targ = state[duplist[sym]];
                state[sym] = targ;
                if (trace)
                    std::fprintf(stderr, "\t%d\t%d\n", sym, targ);
                int i = 1;
                while (targstate[i] != targ)
                    ++i;
                ++targfreq[i];
                ++dfa.numdup;
            }
            ++totaltrans;
            duplist[sym] = NO_TRANS;
        }

        dfa.numsnpairs += totaltrans;

        if (ds > num_start_states)
            check_for_backing_up(ds, state);
        graph_keep_row(settings, ecs, dfa, ds, state);

        if (!dfa.nultrans.empty()) {
            dfa.nultrans[ds] = state[ecs.NUL_ec];
            state[ecs.NUL_ec] = 0;
        }

        if (settings.fulltbl) {
            full_table_row(dfa.full_table, dfa, ds, state);
        } else if (settings.fullspd) {
            compress.place_state(state, ds, totaltrans);
        } else if (ds == dfa.end_of_buffer_state) {
            compress.stack1(ds, 0, 0, JAM_MARK);
        } else {
            // The most common target; the earliest wins a tie.
            int comfreq = 0;
            int comstate = 0;
            for (int i = 1; i <= targptr; ++i) {
                if (targfreq[i] > comfreq) {
                    comfreq = targfreq[i];
                    comstate = targstate[i];
                }
            }
            compress.bldtbl(state, ds, totaltrans, comstate, comfreq);
        }
    }

    if (settings.fulltbl) {
        dfa.full_table.wide_entries = settings.long_align || dfa.full_table.is_wide;
    } else if (!settings.fullspd) {
        compress.cmptmps();
        while (tbl.onesp > 0) {
            const int sp = tbl.onesp;
            compress.mk1tbl(tbl.onestate[sp], tbl.onesym[sp], tbl.onenext[sp], tbl.onedef[sp]);
            --tbl.onesp;
        }
        compress.mkdeftbl();
    }
}

void build_automata(const Settings& settings, Specification& spec, Automata& automata)
{
    TableCompressor compress(settings, spec.ecs, automata);
    SubsetConstruction(settings, spec, automata, compress).ntod();
}
