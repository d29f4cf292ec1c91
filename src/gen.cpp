// gen.cpp: writing the generated scanner.
//
// Once the DFA is built (and, for the default representation, packed into
// base/def/nxt/chk), make_tables walks skeleton sections 1..19 and, at each
// stop-point, writes what depends on the scanner definition and the settings:
//
//   - the tables (gentabs for compressed tables, genftbl for full tables,
//     genctbl for full-speed transition records, geneoltbl for yylineno),
//     each also packed into a record for the tables file when one is written;
//   - the matching code (gen_start_state, gen_next_match, gen_find_action,
//     gen_next_state, gen_NUL_trans, gen_bu_action), whose fragments depend
//     on the representation, REJECT, trailing context, interactivity,
//     beginning-of-line rules and equivalence classes;
//   - the collected code: definitions, prolog, rule actions, end-of-file
//     labels, and finally the user-code section.
//
// Emitters write whole statements with indent_puts at indent_level: a
// controlling line at the current level, then the braces and the body one
// level deeper.  The generator (gen.h) reads the settings, the
// specification and the automata and changes none of them: where the
// scanner's tables differ from the packed rows (sentinels replaced, class
// numbers made positive, the full-speed table's end-of-buffer records), the
// writers work on copies, so the tables can be written any number of times.
//
// Generated declarations carry no `register` storage class: it is
// ill-formed in C++17 and later, and every scanner must also compile as C++.

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "sorndef.h"
#include "gen.h"
#include "run.h"
#include "tables.h"

namespace {

// Table sizes at or above this need 32-bit elements.
constexpr int INT16_LIMIT = 32767;

// Element type names of a 16-or-32-bit table.
const char* int_type_name(bool wide) { return wide ? "sorn_int32_t" : "sorn_int16_t"; }

// A new record for the tables file: `num_ints` zeroed 32-bit elements.
yytbl_data_ptr new_record(yytbl_id id, int lolen, int num_ints, int extra_flags = 0)
{
    yytbl_data_ptr td(yytbl_data_create(id));
    td->td_flags = static_cast<sorn_uint16_t>(td->td_flags | extra_flags);
    td->td_hilen = 0;
    td->td_lolen = static_cast<sorn_uint32_t>(lolen);
    yytbl_data_alloc(td.get(), num_ints);
    return td;
}

// While alive, mkdata and the declaration formats behave as if the tables
// were compiled in.  Used for the one table the scanner needs even when its
// tables come from a tables file (the rule line numbers of debug mode).
class ForceGentables {
public:
    explicit ForceGentables(Emitter& emitter) : emitter_(emitter) { ++emitter_.forced_gentables; }
    ~ForceGentables() { --emitter_.forced_gentables; }
    ForceGentables(const ForceGentables&) = delete;
    ForceGentables& operator=(const ForceGentables&) = delete;
private:
    Emitter& emitter_;
};

}   // namespace

Generator::Generator(const Settings& settings, const Specification& spec, const Automata& automata,
                     Output& output)
    : Emitter(settings, output), specification(spec), rules(spec.rules), ecs(spec.ecs), scs(spec.scs),
      dfa(automata.dfa), tbl(automata.tbl)
{}

// Action number of the end-of-buffer pseudo-rule (YY_END_OF_BUFFER).
int Generator::end_of_buffer_action() { return rules.num_rules + 1; }

// Declaration formats for a 16-or-32-bit table.
const char* Generator::int_decl(bool wide) { return wide ? get_int32_decl() : get_int16_decl(); }

// Element type of both fields of struct yy_trans_info (full-speed tables).
bool Generator::trans_offset_is_wide()
{
    int total_table_size = tbl.tblend + ecs.numecs + 1;
    return total_table_size >= INT16_LIMIT || settings.long_align;
}
const char* Generator::trans_offset_type() { return int_type_name(trans_offset_is_wide()); }

// Number of states of the compressed tables: DFA states, the jam state and
// the templates.
int Generator::total_states() { return dfa.lastdfa + tbl.numtemps; }

bool Generator::nul_table_exists() { return !dfa.nultrans.empty(); }

// A 7-bit scanner's tables have 128 columns.  A byte above 127 matches no
// pattern: the match loops stop before it, and a token that would start
// with it is taken, alone, by the default rule.
bool Generator::seven_bit() { return settings.csize < 256; }

// Whether a jam can leave the scanner in a state that does not accept, so
// that it must back up to the last accepting position.  A 7-bit scanner
// can jam on a byte above 127 in any state.
bool Generator::backing_up_needed()
{
    return !specification.reject && (dfa.num_backing_up > 0 || output.compressed_backs_up || seven_bit());
}

// The rule a state accepts (0 = none) as the full and compressed tables
// hold it: the end-of-buffer state accepts the end-of-buffer action.
int Generator::accepting_rule(int state)
{
    return state == dfa.end_of_buffer_state ? end_of_buffer_action() : dfa.dfaacc[state].dfaacc_state;
}

// Without REJECT the match loops do not record accepting positions as they
// go: on the rare jam in a state that does not accept, the token is scanned
// again by yy_get_previous_state, which records them.

// The call that rescans the current token up to yy_c_buf_p.
const char* Generator::previous_state_call()
{
    return settings.reentrant && !settings.C_plus_plus ? "yy_get_previous_state( yyscanner )"
                                                       : "yy_get_previous_state( )";
}

// Character expressions of the match loop: with equivalence classes the
// class of the character (with a trailing space), else the character.
const char* Generator::char_map()
{
    return settings.useecs ? "yy_ec[YY_SC_TO_UI(*yy_cp)] " : "YY_SC_TO_UI(*yy_cp)";
}

// Narrows a record, appends it to the tables file and frees it; a failed
// write ends the run with `failure`.
void Generator::write_record(yytbl_data_ptr td, const char* failure)
{
    yytbl_data_compress(td.get());
    int written = yytbl_data_fwrite(&tableswr, td.get());
    td.reset();
    if (written < 0)
        sornerror(failure);
}

void Generator::write_record(yytbl_data* td, const char* failure)
{
    write_record(yytbl_data_ptr(td), failure);
}

// Adds the loader's map line for one serialized table.
void Generator::add_map_line(const char* id, const char* array, const char* type)
{
    std::string line =
        std::string("\t{") + id + ", YYTBL_ADDRESS( &" + array + " ), sizeof(%s), YY_NULLPTR},\n";
    yydmap += line.replace(line.find("%s"), 2, type);
}

void Generator::set_indent(int level) { indent_level = level; }

// Whether the runtime keeps yy_high_bytes, the flag that the current
// buffer's data may hold a byte above 127: the 7-bit full tables' match
// loops (in C, with built-in tables) then test the range per token instead
// of per byte, in the loop without the test while the flag is clear.
bool high_bytes_flagged(const Settings& settings, const Specification& spec)
{
    return settings.csize < 256 && (settings.fulltbl || settings.fullspd) && settings.gentables &&
           !settings.C_plus_plus && !spec.reject;
}

bool Generator::high_bytes_flagged() { return ::high_bytes_flagged(settings, specification); }

// Whether the flag of a 7-bit fast-table scanner is kept as the list of
// token starts (yy_token_starts), instead of being tested for every token:
// while the current buffer may hold a byte above 127, every token starts in
// yy_high_bytes_state, which jams on every byte, and its action matches the
// token again with the range test.  Not with -d or yylineno, whose code
// after the match reads the action number as a rule's, nor with classes,
// whose map has no entry for a byte above 127.
bool high_bytes_starts(const Settings& settings, const Specification& spec)
{
    return high_bytes_flagged(settings, spec) && settings.fullspd && !settings.useecs && !settings.ddebug &&
           !settings.do_yylineno;
}

bool Generator::high_bytes_starts() { return ::high_bytes_starts(settings, specification); }

// The same for the full table with self-loops (-Cfs), whose match loop
// walks row pointers: the row of every state comes from yy_token_starts,
// and while the flag is set a token starts in yy_high_bytes_row, whose
// entries all jam.  The token then ends where it started, in its start
// state, and the back-up action matches it again with the range test; so
// no start state may accept (a rule that matches the empty string).
bool high_bytes_rows(const Settings& settings, const Specification& spec, const DfaStore& dfa)
{
    if (!high_bytes_flagged(settings, spec) || !settings.fulltbl || !settings.self_loops || settings.useecs ||
        settings.ddebug || settings.do_yylineno)
        return false;
    for (int i = 1; i <= spec.scs.lastsc * 2; ++i)
        if (dfa.dfaacc[static_cast<std::size_t>(i)].dfaacc_state != 0)
            return false;
    return true;
}

bool Generator::high_bytes_rows() { return ::high_bytes_rows(settings, specification, dfa); }

// The action of yy_high_bytes_state: after every start condition's
// end-of-file action.
int Generator::high_bytes_action() { return end_of_buffer_action() + scs.lastsc + 1; }

// ---------------------------------------------------------------------------
// Declaration formats.
// ---------------------------------------------------------------------------

const char* Generator::get_int16_decl()
{
    return gentables() ? "static yyconst sorn_int16_t %s[%d] =\n    {   0,\n"
                       : "static yyconst sorn_int16_t * %s = YY_NULLPTR;\n";
}

const char* Generator::get_int32_decl()
{
    return gentables() ? "static yyconst sorn_int32_t %s[%d] =\n    {   0,\n"
                       : "static yyconst sorn_int32_t * %s = YY_NULLPTR;\n";
}

const char* Generator::get_state_decl()
{
    return gentables() ? "static yyconst yy_state_type %s[%d] =\n    {   0,\n"
                       : "static yyconst yy_state_type * %s = YY_NULLPTR;\n";
}

// ---------------------------------------------------------------------------
// Table emission.
// ---------------------------------------------------------------------------

// Hands the full table to the tables-file writer as a record of td_hilen
// rows of num_full_table_rows elements.
void Generator::write_full_table_record()
{
    const FullTable& ft = dfa.full_table;
    yytbl_data_ptr td(yytbl_data_create(YYTD_ID_NXT));
    td->td_lolen = static_cast<sorn_uint32_t>(ft.num_full_table_rows);
    td->td_hilen = static_cast<sorn_uint32_t>(ft.size() / static_cast<std::size_t>(ft.num_full_table_rows));
    const int n = static_cast<int>(ft.size());
    yytbl_data_alloc(td.get(), n);
    for (int i = 0; i < n; ++i)
        yytbl_data_seti(td.get(), i, ft.at(static_cast<std::size_t>(i)));
    yytbl_data_compress(td.get());
    if (yytbl_data_fwrite(&tableswr, td.get()) < 0)
        sornerror(_("Could not write yynxt_tbl[][]"));
}

// Writes yy_nxt, the full table the subset construction made, into the
// scanner, 32-bit when asked for or when an entry needs it, and, for a
// tables file, as one two-dimensional record.
void Generator::write_full_table()
{
    const FullTable& ft = dfa.full_table;
    const char* type = ft.wide_entries ? "sorn_int32_t" : "sorn_int16_t";
    add_map_line("YYTD_ID_NXT", "yy_nxt", type);
    // The table belongs to the scanner, not to its header: kept out of the
    // header copy like the skeleton's private parts.
    out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
    if (gentables()) {
        out_str_dec("static yyconst %s yy_nxt[][%d] =\n    {\n", type, ft.num_full_table_rows);
        const std::size_t cols = static_cast<std::size_t>(ft.num_full_table_rows);
        for (std::size_t row = 0; row < ft.size(); row += cols) {
            out("    {");
            for (std::size_t i = row; i < row + cols; ++i)
                mk2data(ft.at(i));
            dataflush();
            out("    },\n");
        }
    } else {
        out_dec("#undef YY_NXT_LOLEN\n#define YY_NXT_LOLEN (%d)\n", ft.num_full_table_rows);
        out_str("static yyconst %s *yy_nxt = YY_NULLPTR;\n", type);
    }
    dataend();
    out_m4("]])");
    if (settings.tablesext)
        write_full_table_record();
}

// yy_ec: the equivalence class of each character 1..csize-1.  A negative
// ecgroup entry marks a class representative; the table holds the class
// number itself.
void Generator::genecs()
{
    out_str_dec(get_int32_decl(), "yy_ec", settings.csize);
    for (int i = 1; i < settings.csize; ++i)
        mkdata(std::abs(ecs.ecgroup[i]));
    dataend();

    if (settings.trace) {
        std::fputs(_("\n\nEquivalence Classes:\n\n"), stderr);
        int numrows = settings.csize / 8;
        for (int j = 0; j < numrows; ++j) {
            for (int i = j; i < settings.csize; i += numrows) {
                std::fprintf(stderr, "%4s = %-2d", ReadableForm(i).c_str(), std::abs(ecs.ecgroup[i]));
                std::putc(' ', stderr);
            }
            std::putc('\n', stderr);
        }
    }
}

yytbl_data* Generator::mkecstbl()
{
    yytbl_data_ptr td = new_record(YYTD_ID_EC, settings.csize, settings.csize);
    for (int i = 1; i < settings.csize; ++i)
        yytbl_data_seti(td.get(), i, std::abs(ecs.ecgroup[i]));
    add_map_line("YYTD_ID_EC", "yy_ec", "sorn_int32_t");
    return td.release();
}

// Full tables: yy_accept holds each state's accepting rule (0 = none); the
// end-of-buffer state accepts the end-of-buffer action.
void Generator::genftbl()
{
    out_str_dec(int_decl(settings.long_align), "yy_accept", dfa.lastdfa + 1);
    for (int i = 1; i <= dfa.lastdfa; ++i) {
        int anum = accepting_rule(i);
        mkdata(anum);
        if (settings.trace && anum)
            std::fprintf(stderr, _("state # %d accepts: [%d]\n"), i, anum);
    }
    dataend();

    if (high_bytes_rows())
        gen_high_bytes_rows();

    if (settings.useecs)
        genecs();
}

// The rows of high_bytes_rows: every state's row, and the row that jams on
// every byte named for every start state.
void Generator::gen_high_bytes_rows()
{
    const std::string type = int_type_name(dfa.full_table.wide_entries);
    const std::size_t rows =
        dfa.full_table.size() / static_cast<std::size_t>(dfa.full_table.num_full_table_rows);
    outn("\n/* The row of every state, and the start of every token while the current");
    outn(" * buffer may hold a byte above 127: a row that jams on every byte.  The");
    outn(" * token then ends where it started, and the back-up action matches it");
    outn(" * again with the range test. */");
    outn(("typedef yyconst " + type + " *yy_token_start;").c_str());
    out_dec("static yy_token_start yyconst yy_rows[%d] =\n", static_cast<int>(rows));
    outn("    {");
    for (std::size_t i = 0; i < rows; ++i)
        out_dec("    yy_nxt[%d],\n", static_cast<int>(i));
    outn("    };\n");
    outn(("static yyconst " + type + " yy_high_bytes_row[256] = { 0 };").c_str());
    out_dec("static yy_token_start yyconst yy_high_bytes_starts[%d] =\n", scs.lastsc * 2 + 1);
    outn("    {");
    for (int i = 0; i <= scs.lastsc * 2; ++i)
        outn("    yy_high_bytes_row,");
    outn("    };");
    outn("#define YY_PLAIN_STARTS yy_rows\n");
}

yytbl_data* Generator::mkftbl()
{
    yytbl_data_ptr td = new_record(YYTD_ID_ACCEPT, dfa.lastdfa + 1, dfa.lastdfa + 1);
    for (int i = 1; i <= dfa.lastdfa; ++i)
        yytbl_data_seti(td.get(), i, accepting_rule(i));
    add_map_line("YYTD_ID_ACCEPT", "yy_accept", int_type_name(settings.long_align));
    return td.release();
}

// Number of transition records of the full-speed table.  The final
// end-of-buffer state has its base at slot tblend + 2, and the match loop
// reads the record of any class 0..numecs from there (the character after a
// NUL), so the array runs to tblend + 2 + numecs; the records past slot
// tblend + 2 are empty and jam.
int Generator::transition_table_size() { return tbl.tblend + 2 + ecs.numecs + 1; }

// The full-speed table as genctbl and mkctbl write it, from a copy of the
// packed rows: the final end-of-buffer state added after the last row, and
// each state's end-of-buffer slot (-1 in chk, at its base) and action slot
// (-2, just before its base, holding the accepting number) marked.
Generator::TransitionTable Generator::prepare_transition_table()
{
    const int lastdfa = dfa.lastdfa;
    const int tblend = tbl.tblend;
    TransitionTable tt;
    tt.base.assign(tbl.base.begin(), tbl.base.begin() + lastdfa + 1);
    tt.base.push_back(tblend + 2);
    const std::size_t slots = static_cast<std::size_t>(tblend) + 3;
    tt.nxt.assign(tbl.nxt.begin(),
                  tbl.nxt.begin() + static_cast<std::ptrdiff_t>(std::min(slots, tbl.nxt.size())));
    tt.chk.assign(tbl.chk.begin(),
                  tbl.chk.begin() + static_cast<std::ptrdiff_t>(std::min(slots, tbl.chk.size())));
    tt.nxt.resize(slots, 0);
    tt.chk.resize(slots, 0);
    tt.nxt[tblend + 1] = end_of_buffer_action();
    tt.chk[tblend + 1] = ecs.numecs + 1;
    tt.chk[tblend + 2] = 1;
    tt.nxt[tblend + 2] = 0;

    for (int i = 0; i <= lastdfa; ++i) {
        int offset = tt.base[i];
        tt.chk[offset] = -1;
        tt.chk[offset - 1] = -2;
        tt.nxt[offset - 1] = dfa.dfaacc[i].dfaacc_state;
    }
    return tt;
}

// The (verify, next) record of slot i: next is the distance from the
// current state's base to the target state's base.
void Generator::transition_record(const TransitionTable& tt, int i, int* verify, int* next)
{
    int c = tt.chk[i];
    if (c == -1) {
        *verify = 0;
        *next = tt.base[dfa.lastdfa + 1] - i;    // to the end-of-buffer state
    } else if (c == -2) {
        *verify = 0;
        *next = tt.nxt[i];                        // the action number
    } else if (c > ecs.numecs || c == 0) {
        *verify = 0;
        *next = 0;                                // empty slot
    } else {
        *verify = c;
        *next = tt.base[tt.nxt[i]] - (i - c);
    }
}

// The token starts of a buffer that may hold a byte above 127 (see
// high_bytes_starts): a state whose records verify no byte, with its action
// in front, and a start list that names it for every start state.
void Generator::gen_high_bytes_state()
{
    outn("\n/* The start of every token while the current buffer may hold a byte");
    outn(" * above 127: a state that jams on every byte, whose action matches the");
    outn(" * token again with the range test. */");
    out_dec("#define YY_HIGH_BYTES_MATCH %d\n", high_bytes_action());
    outn("typedef yy_state_type yy_token_start;");
    outn("#define YY_PLAIN_STARTS yy_start_state_list");
    outn("static yyconst struct yy_trans_info yy_high_bytes_state[257] =");
    outn("    {");
    outn("    {   0, YY_HIGH_BYTES_MATCH },");
    for (int i = 0; i < 256; i += 8)
        outn("    { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 },");
    outn("    };\n");
    out_dec("static yyconst struct yy_trans_info *yy_high_bytes_starts[%d] =\n", scs.lastsc * 2 + 1);
    outn("    {");
    for (int i = 0; i <= scs.lastsc * 2; ++i)
        outn("    &yy_high_bytes_state[1],");
    outn("    };\n");
}

// Full-speed tables: yy_transition (per slot a class to verify and the
// offset to the next state's base) and yy_start_state_list (a pointer to
// each start state's base), then yy_ec.
void Generator::genctbl()
{
    if (gentables())
        out_dec("static yyconst struct yy_trans_info yy_transition[%d] =\n    {\n", transition_table_size());
    else
        outn("static yyconst struct yy_trans_info *yy_transition = YY_NULLPTR;");

    const TransitionTable tt = prepare_transition_table();

    int tblend = tbl.tblend;
    for (int i = 0; i <= tblend; ++i) {
        int verify, next;
        transition_record(tt, i, &verify, &next);
        transition_struct_out(verify, next);
    }
    transition_struct_out(tt.chk[tblend + 1], tt.nxt[tblend + 1]);
    transition_struct_out(tt.chk[tblend + 2], tt.nxt[tblend + 2]);
    if (gentables())
        out("    };\n");
    datapos = 0;
    dataline = 0;

    if (gentables()) {
        out_dec("static yyconst struct yy_trans_info *yy_start_state_list[%d] =\n", scs.lastsc * 2 + 1);
        outn("    {");
        for (int i = 0; i <= scs.lastsc * 2; ++i)
            out_dec("    &yy_transition[%d],\n", tt.base[i]);
        dataend();
        if (high_bytes_starts())
            gen_high_bytes_state();
    } else {
        outn("static yyconst struct yy_trans_info *yyconst *yy_start_state_list = YY_NULLPTR;");
    }

    if (settings.useecs)
        genecs();
}

yytbl_data* Generator::mkctbl()
{
    int size = transition_table_size();
    yytbl_data_ptr td = new_record(YYTD_ID_TRANSITION, size, 2 * size, YYTD_STRUCT);

    const TransitionTable tt = prepare_transition_table();

    int tblend = tbl.tblend;
    int curr = 0;
    for (int i = 0; i <= tblend; ++i) {
        int verify, next;
        transition_record(tt, i, &verify, &next);
        yytbl_data_seti(td.get(), curr++, verify);
        yytbl_data_seti(td.get(), curr++, next);
    }
    for (int i = tblend + 1; i <= tblend + 2; ++i) {
        yytbl_data_seti(td.get(), curr++, tt.chk[i]);
        yytbl_data_seti(td.get(), curr++, tt.nxt[i]);
    }
    add_map_line("YYTD_ID_TRANSITION", "yy_transition", trans_offset_type());
    return td.release();
}

yytbl_data* Generator::mkssltbl()
{
    int n = scs.lastsc * 2 + 1;
    yytbl_data_ptr td = new_record(YYTD_ID_START_STATE_LIST, n, n, YYTD_PTRANS);
    for (int i = 0; i < n; ++i)
        yytbl_data_seti(td.get(), i, tbl.base[i]);
    add_map_line("YYTD_ID_START_STATE_LIST", "yy_start_state_list", "struct yy_trans_info*");
    return td.release();
}

// gentabs, with REJECT: yy_acclist, every state's accepting numbers one
// after another; acc_array[i] is where state i's list starts, and
// acc_array[lastdfa + 1] bounds the last list.  Variable trailing-context
// rules get YY_TRAILING_MASK so that the scanner looks for the head.
void Generator::gen_acclist(std::vector<int>& acc_array)
{
    const int lastdfa = dfa.lastdfa;
    // The end-of-buffer state accepts the end-of-buffer action alone.
    const std::vector<int> end_of_buffer_set = {0, end_of_buffer_action()};

    int size = std::max(dfa.numas, 1) + 1;
    out_str_dec(int_decl(settings.long_align), "yy_acclist", size);
    yytbl_data_ptr td = new_record(YYTD_ID_ACCLIST, size, size);

    int j = 1;
    for (int i = 1; i <= lastdfa; ++i) {
        acc_array[i] = j;
        const bool eob = i == dfa.end_of_buffer_state;
        int nacc = eob ? 1 : dfa.accsiz[i];
        if (nacc == 0)
            continue;
        const std::vector<int>& accset = eob ? end_of_buffer_set : dfa.dfaacc[i].dfaacc_set;
        if (settings.trace)
            std::fprintf(stderr, _("state # %d accepts: "), i);
        for (int k = 1; k <= nacc; ++k) {
            int accnum = accset[k];
            ++j;
            if (rules.variable_trailing_context_rules && !(accnum & YY_TRAILING_HEAD_MASK) && accnum > 0 &&
                accnum <= rules.num_rules && rules.rule_type[accnum] == RULE_VARIABLE)
                accnum |= YY_TRAILING_MASK;
            mkdata(accnum);
            if (j - 1 < size)
                yytbl_data_seti(td.get(), j - 1, accnum);
            if (settings.trace) {
                std::fprintf(stderr, "[%d]", accset[k]);
                std::fputs(k < nacc ? ", " : "\n", stderr);
            }
        }
    }
    acc_array[lastdfa + 1] = j;
    dataend();

    if (settings.tablesext) {
        add_map_line("YYTD_ID_ACCLIST", "yy_acclist", int_type_name(settings.long_align));
        write_record(std::move(td), _("Could not write yyacclist_tbl"));
    }
}

// gentabs: yy_accept.  Without REJECT an entry is the state's
// accepting rule; with it, where the state's list starts in yy_acclist, and
// one more entry repeats the last so the final list is bounded.
void Generator::gen_accept(const std::vector<int>& acc_array)
{
    const int lastdfa = dfa.lastdfa;
    int k = lastdfa + 2 + (specification.reject ? 1 : 0);
    // Wide when asked for, or when an entry needs it (a specification
    // large enough to have outgrown the narrow NFA limit).
    const bool wide =
        settings.long_align ||
        *std::max_element(acc_array.begin() + 1, acc_array.begin() + lastdfa + 2) >= INT16_LIMIT;
    out_str_dec(int_decl(wide), "yy_accept", k);
    yytbl_data_ptr td = new_record(YYTD_ID_ACCEPT, k, k);

    for (int i = 1; i <= lastdfa + 1; ++i) {
        mkdata(acc_array[i]);
        yytbl_data_seti(td.get(), i, acc_array[i]);
        if (!specification.reject && settings.trace && acc_array[i])
            std::fprintf(stderr, _("state # %d accepts: [%d]\n"), i, acc_array[i]);
    }
    if (specification.reject) {
        mkdata(acc_array[lastdfa + 1]);
        yytbl_data_seti(td.get(), lastdfa + 2, acc_array[lastdfa + 1]);
    }
    dataend();

    if (settings.tablesext) {
        add_map_line("YYTD_ID_ACCEPT", "yy_accept", int_type_name(wide));
        write_record(std::move(td), _("Could not write yyacc_tbl"));
    }
}

// gentabs: yy_meta, the meta-equivalence class of each class.
void Generator::gen_meta()
{
    if (settings.trace)
        std::fputs(_("\n\nMeta-Equivalence Classes:\n"), stderr);
    out_str_dec(get_int32_decl(), "yy_meta", ecs.numecs + 1);
    yytbl_data_ptr td = new_record(YYTD_ID_META, ecs.numecs + 1, ecs.numecs + 1);

    for (int i = 1; i <= ecs.numecs; ++i) {
        int meta = std::abs(ecs.tecbck[i]);
        if (settings.trace)
            std::fprintf(stderr, "%d = %d\n", i, meta);
        mkdata(meta);
        yytbl_data_seti(td.get(), i, meta);
    }
    dataend();

    if (settings.tablesext) {
        add_map_line("YYTD_ID_META", "yy_meta", "sorn_int32_t");
        write_record(std::move(td), _("Could not write yymeta_tbl"));
    }
}

// One table of the compressed representation written from values[1..n],
// with its record and map line when a tables file is written.
void Generator::gen_int_table(yytbl_id id, const char* id_name, const char* name, bool wide,
                              const std::vector<int>& values, int n, const char* failure)
{
    out_str_dec(int_decl(wide), name, n + 1);
    for (int i = 1; i <= n; ++i)
        mkdata(values[i]);
    dataend();

    if (settings.tablesext) {
        yytbl_data_ptr td = new_record(id, n + 1, n + 1);
        for (int i = 1; i <= n; ++i)
            yytbl_data_seti(td.get(), i, values[i]);
        add_map_line(id_name, name, int_type_name(wide));
        write_record(std::move(td), failure);
    }
}

// Compressed tables: yy_acclist (REJECT), yy_accept, yy_ec, yy_meta,
// yy_base, yy_def, yy_nxt and yy_chk, with the jam state and templates
// numbered after the DFA states.  The sentinels of the packing are replaced
// in the copies written: no base becomes jambase, no default becomes jamstate, template
// t (-t) becomes row lastdfa + t + 1, an empty entry leads to the jam state.
void Generator::gentabs()
{
    const int lastdfa = dfa.lastdfa;

    // A compressed scanner always backs up.
    output.compressed_backs_up = true;
    output.nummt = 0;
    output.tmpuses = 0;

    std::vector<int> acc_array;
    allocate_array(acc_array, dfa.current_max_dfas);
    if (static_cast<int>(acc_array.size()) < lastdfa + 3)
        acc_array.resize(static_cast<std::size_t>(lastdfa + 3), 0);

    if (specification.reject) {
        gen_acclist(acc_array);
    } else {
        for (int i = 1; i <= lastdfa; ++i)
            acc_array[i] = accepting_rule(i);
        acc_array[lastdfa + 1] = 0;   // the jam state accepts nothing
    }

    gen_accept(acc_array);

    if (settings.useecs) {
        genecs();
        if (settings.tablesext)
            write_record(mkecstbl(), _("Could not write ecstbl"));
    }

    if (settings.usemecs)
        gen_meta();

    // The tables as the scanner holds them, from copies of the packed rows.
    const int total = total_states();
    std::vector<int> base(
        tbl.base.begin(),
        tbl.base.begin() + std::min<std::ptrdiff_t>(total + 1, static_cast<std::ptrdiff_t>(tbl.base.size())));
    std::vector<int> def(
        tbl.def.begin(),
        tbl.def.begin() + std::min<std::ptrdiff_t>(total + 1, static_cast<std::ptrdiff_t>(tbl.def.size())));
    base.resize(static_cast<std::size_t>(total) + 1, 0);
    def.resize(static_cast<std::size_t>(total) + 1, 0);

    // yy_base, normalising yy_def on the way.
    for (int i = 1; i <= lastdfa; ++i) {
        int d = def[i];
        if (base[i] == JAM_MARK)
            base[i] = tbl.jambase;
        if (d == JAM_MARK) {
            def[i] = tbl.jamstate;
        } else if (d < 0) {
            ++output.tmpuses;
            def[i] = lastdfa - d + 1;
        }
    }
    for (int i = lastdfa + 2; i <= total; ++i)
        def[i] = tbl.jamstate;

    bool wide_base = tbl.tblend >= INT16_LIMIT || settings.long_align;
    bool wide_states = total >= INT16_LIMIT || settings.long_align;
    gen_int_table(YYTD_ID_BASE, "YYTD_ID_BASE", "yy_base", wide_base, base, total,
                  _("Could not write yybase_tbl"));
    gen_int_table(YYTD_ID_DEF, "YYTD_ID_DEF", "yy_def", wide_states, def, total,
                  _("Could not write yydef_tbl"));

    std::vector<int> nxt(tbl.nxt.begin(), tbl.nxt.begin() + tbl.tblend + 1);
    for (int i = 1; i <= tbl.tblend; ++i)
        if (tbl.chk[i] == 0 || nxt[i] == 0)
            nxt[i] = tbl.jamstate;
    gen_int_table(YYTD_ID_NXT, "YYTD_ID_NXT", "yy_nxt", wide_states, nxt, tbl.tblend,
                  _("Could not write yynxt_tbl"));

    for (int i = 1; i <= tbl.tblend; ++i)
        if (tbl.chk[i] == 0)
            ++output.nummt;
    gen_int_table(YYTD_ID_CHK, "YYTD_ID_CHK", "yy_chk", wide_states, tbl.chk, tbl.tblend,
                  _("Could not write yychk_tbl"));
}

// yy_rule_can_match_eol: per rule 1 when it can match a newline.  Written
// with its own layout, twenty values to a line.
void Generator::geneoltbl()
{
    out_m4("m4_ifdef( [[M4_YY_USE_LINENO]],[[");
    outn("/* Table of booleans, true if rule could match eol. */");
    out_str_dec(get_int32_decl(), "yy_rule_can_match_eol", rules.num_rules + 1);
    if (gentables()) {
        for (int i = 1; i <= rules.num_rules; ++i) {
            out_dec("%d, ", rules.rule_has_nl[i] ? 1 : 0);
            if (i % 20 == 19)
                out("\n    ");
        }
        out("    };\n");
    }
    out_m4("]])");
}

yytbl_data* Generator::mkeoltbl()
{
    int n = rules.num_rules + 1;
    yytbl_data_ptr td(yytbl_data_create(YYTD_ID_RULE_CAN_MATCH_EOL));
    td->td_flags = YYTD_DATA8;   // one byte per rule
    td->td_hilen = 0;
    td->td_lolen = static_cast<sorn_uint32_t>(n);
    yytbl_data_alloc(td.get(), n);
    for (int i = 1; i <= rules.num_rules; ++i)
        yytbl_data_seti(td.get(), i, rules.rule_has_nl[i] ? 1 : 0);
    add_map_line("YYTD_ID_RULE_CAN_MATCH_EOL", "yy_rule_can_match_eol", "sorn_int32_t");
    return td.release();
}

// ---------------------------------------------------------------------------
// Matching-code emission.
// ---------------------------------------------------------------------------

// Records the last accepting position before the scanner moves on, so that
// it can back up to it after a jam.  Not needed with REJECT (which keeps
// every state) or when no state needs backing up.
void Generator::gen_backing_up()
{
    if (!backing_up_needed())
        return;

    if (settings.fullspd)
        indent_puts("if ( yy_current_state[-1].yy_nxt )");
    else
        indent_puts("if ( yy_accept[yy_current_state] )");

    indent_up();
    indent_puts("{");
    indent_puts("YY_G(yy_last_accepting_state) = yy_current_state;");
    indent_puts("YY_G(yy_last_accepting_cpos) = yy_cp;");
    indent_puts("}");
    indent_down();
}

// Action 0, "must back up": return to the last accepting position and find
// its action.  The full representations record the position after moving,
// one character further on than the compressed tables do.
void Generator::gen_bu_action()
{
    if (!backing_up_needed())
        return;

    set_indent(3);
    indent_puts("case 0: /* must back up */");
    if (high_bytes_rows()) {
        indent_puts("if ( yy_cp == YY_G(yytext_ptr) + YY_MORE_ADJ )");
        indent_up();
        indent_puts("{ /* started in yy_high_bytes_row: match with the range test */");
        indent_puts("*yy_cp = YY_G(yy_hold_char);");
        indent_puts("yy_bp = yy_cp;");
        outn("yy_match_checked:");
        indent_puts("{");
        indent_line(std::string("yyconst ") + int_type_name(dfa.full_table.wide_entries) +
                    " *yy_row = " + full_row("yy_current_state") + ";");
        indent_puts("long yy_next;");
        indent_puts("long yy_self = yy_current_state;");
        indent_puts("unsigned int yy_c;\n");
        gen_full_self_walk(true);
        indent_puts("yy_current_state = YY_CAST(int, yy_self);");
        indent_puts("}");
        indent_puts("goto yy_find_action;");
        indent_puts("}");
        indent_down();
    }
    indent_puts("/* undo the effects of YY_DO_BEFORE_ACTION */");
    indent_puts("*yy_cp = YY_G(yy_hold_char);");
    if (settings.fullspd || settings.fulltbl) {
        // The match loop records nothing: find the last accepting position
        // by scanning the token again.
        indent_puts("YY_G(yy_c_buf_p) = yy_cp;");
        indent_puts(std::string("(void) ").append(previous_state_call()).append(";").c_str());
    }
    if (settings.fullspd || settings.fulltbl)
        indent_puts("yy_cp = YY_G(yy_last_accepting_cpos) + 1;");
    else
        indent_puts("yy_cp = YY_G(yy_last_accepting_cpos);");
    indent_puts("yy_current_state = YY_G(yy_last_accepting_state);");
    // The token's start, as YY_DO_BEFORE_ACTION left it: taken again from
    // yytext_ptr so that yy_bp need not be kept through the actions.  The
    // reentrant compressed loop runs slower with it (measured).
    if (settings.fullspd || settings.fulltbl || !settings.reentrant)
        indent_puts("yy_bp = YY_G(yytext_ptr) + YY_MORE_ADJ;");
    indent_puts("goto yy_find_action;");
    outc('\n');
    set_indent(0);
}

// The action of yy_high_bytes_state (see high_bytes_starts): the token
// starts again in its real start state and is matched with the range test.
// The match loop comes back here (yy_match_checked) after a refill or a NUL
// while the buffer may hold a byte above 127.
void Generator::gen_high_bytes_match()
{
    if (!high_bytes_starts())
        return;
    set_indent(3);
    indent_puts("case YY_HIGH_BYTES_MATCH: /* the buffer may hold bytes above 127 */");
    indent_puts("/* undo the effects of YY_DO_BEFORE_ACTION */");
    indent_puts("*yy_cp = YY_G(yy_hold_char);");
    indent_puts("yy_cp = yy_bp = YY_G(yytext_ptr) + YY_MORE_ADJ;");
    gen_start_state(false);
    outn("yy_match_checked:");
    indent_puts("{");
    indent_puts("yyconst struct yy_trans_info *yy_trans_info;");
    indent_puts("size_t yy_c = YY_SC_TO_UI(*yy_cp);\n");
    gen_fast_walk(true);
    indent_puts("}");
    indent_puts("goto yy_find_action;");
    outc('\n');
    set_indent(0);
}

// The start state of the current start condition; each condition has two,
// adjacent, the second for the beginning of a line.  With REJECT the state
// buffer is restarted with it.
void Generator::gen_start_state(bool token_start)
{
    if (settings.fullspd) {
        const std::string list =
            token_start && high_bytes_starts() ? "YY_G(yy_token_starts)" : "yy_start_state_list";
        if (rules.bol_needed)
            indent_line("yy_current_state = " + list + "[YY_G(yy_start) + YY_AT_BOL()];");
        else
            indent_line("yy_current_state = " + list + "[YY_G(yy_start)];");
        return;
    }

    indent_puts("yy_current_state = YY_G(yy_start);");
    if (rules.bol_needed)
        indent_puts("yy_current_state += YY_AT_BOL();");
    if (specification.reject) {
        out_m4("m4_ifdef( [[M4_YY_USES_REJECT]],\n[[");
        indent_puts("YY_G(yy_state_ptr) = YY_G(yy_state_buf);");
        indent_puts("*YY_G(yy_state_ptr)++ = yy_current_state;");
        out_m4("]])");
    }
}

// One transition in the compressed tables: follow the default chain until
// the check entry names the state (switching to meta classes at the
// templates), then take the next entry.
void Generator::gen_next_compressed_state(const char* char_map)
{
    indent_puts((std::string("YY_CHAR yy_c = YY_CAST(YY_CHAR, ") + char_map + ");").c_str());

    // Compressed tables record an accepting state before leaving it.
    gen_backing_up();

    indent_puts("while ( yy_chk[yy_base[yy_current_state] + yy_c] != yy_current_state )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_current_state = yy_def[yy_current_state];");
    if (settings.usemecs) {
        // Templates are numbered from lastdfa + 2 on and use meta classes.
        do_indent();
        out_dec("if ( yy_current_state >= %d )\n", dfa.lastdfa + 2);
        indent_up();
        indent_puts("yy_c = YY_CAST(YY_CHAR, yy_meta[YY_CAST(unsigned int, yy_c)]);");
        indent_down();
    }
    indent_puts("}");
    indent_down();

    indent_puts("yy_current_state = yy_nxt[yy_base[yy_current_state] + YY_CAST(int, yy_c)];");
}

// One transition on the character at yy_cp.  With worry_about_NULs a NUL
// in the text is the NUL character rather than the end of the buffer:
// either through its class in the character expression, or, when a
// separate NUL table exists, through that table.
void Generator::gen_next_state(int worry_about_NULs)
{
    char char_map[256];
    const bool nul_table = nul_table_exists();

    if (worry_about_NULs && !nul_table) {
        if (settings.useecs)
            std::snprintf(char_map, sizeof char_map, "(*yy_cp ? yy_ec[YY_SC_TO_UI(*yy_cp)] : %d)",
                          ecs.NUL_ec);
        else
            std::snprintf(char_map, sizeof char_map, "(*yy_cp ? YY_SC_TO_UI(*yy_cp) : %d)", ecs.NUL_ec);
    } else {
        std::snprintf(char_map, sizeof char_map, "%s",
                      settings.useecs ? "yy_ec[YY_SC_TO_UI(*yy_cp)]" : "YY_SC_TO_UI(*yy_cp)");
    }

    const bool nul_branch = worry_about_NULs && nul_table;
    if (nul_branch) {
        if (!settings.fulltbl && !settings.fullspd)
            // Compressed tables need to record the state now, since the
            // NUL transition leaves the regular path.
            gen_backing_up();
        indent_puts("if ( *yy_cp )");
        indent_up();
        indent_puts("{");
    }

    if (settings.fulltbl) {
        if (gentables())
            indent_put2s("yy_current_state = yy_nxt[yy_current_state][%s];", char_map);
        else
            indent_put2s("yy_current_state = (yy_nxt + yy_current_state*YY_NXT_LOLEN)[%s];", char_map);
    } else if (settings.fullspd) {
        indent_put2s("yy_current_state += yy_current_state[%s].yy_nxt;", char_map);
    } else {
        gen_next_compressed_state(char_map);
    }

    if (nul_branch) {
        indent_puts("}");
        indent_down();
        indent_puts("else");
        indent_up();
        indent_puts("yy_current_state = yy_NUL_trans[yy_current_state];");
        indent_down();
    }

    // The full representations record the state after moving.
    if (settings.fullspd || settings.fulltbl)
        gen_backing_up();

    if (specification.reject)
        indent_puts("*YY_G(yy_state_ptr)++ = yy_current_state;");
}

// The class of the character in yy_c (with a trailing space, so that no
// two closing brackets meet).
std::string Generator::class_of_c() { return settings.useecs ? "yy_ec[yy_c] " : "yy_c"; }

void Generator::indent_line(const std::string& line) { indent_puts(line.c_str()); }

// In a 7-bit scanner's match loop, with the character in yy_c: a byte
// above 127 matches no pattern, so the loop stops before it (`otherwise`,
// a break unless the caller says); at the very start of the token the
// default rule takes that byte alone.  (Every byte below 128 leaves a
// start state, through the default rule if nothing else.)
void Generator::gen_high_byte_exit(const char* otherwise)
{
    if (!seven_bit())
        return;
    indent_puts("if ( yy_c > 127 )");
    indent_up();
    indent_puts("{ /* a byte above 127 matches no pattern */");
    indent_puts("if ( yy_cp == yy_bp )");
    indent_up();
    indent_puts("{ /* it starts the token: only the default rule takes it */");
    indent_puts("++yy_cp;");
    do_indent();
    out_dec("yy_act = %d;\n", rules.default_rule);
    indent_puts("goto yy_act_found;");
    indent_puts("}");
    indent_down();
    indent_puts(otherwise);
    indent_puts("}");
    indent_down();
}

// The match loop `walk(checked)` of a 7-bit scanner: where the runtime
// keeps yy_high_bytes, the loop without the range test while the current
// buffer holds no byte above 127 and the checked one otherwise.
template <typename Walk>
void Generator::gen_flagged_walks(const Walk& walk, bool checked)
{
    if (!checked || !high_bytes_flagged()) {
        walk(checked);
        return;
    }
    indent_puts("if ( ! YY_G(yy_high_bytes) )");
    indent_up();
    walk(false);
    indent_down();
    indent_puts("else");
    indent_up();
    walk(true);
    indent_down();
}

// After the match loop of compressed tables: yy_current_state is the state
// at yy_cp.  If no rule ends there, scan the token again to find the last
// position where one did (yy_get_previous_state records it).
void Generator::gen_compressed_back_up()
{
    indent_puts("if ( ! yy_accept[yy_current_state] )");
    indent_up();
    indent_puts("{ /* back up to the last accepting position */");
    indent_puts("YY_G(yytext_ptr) = yy_bp - YY_MORE_ADJ;");
    indent_puts("YY_G(yy_c_buf_p) = yy_cp;");
    indent_line(std::string("(void) ") + previous_state_call() + ";");
    indent_puts("yy_cp = YY_G(yy_last_accepting_cpos);");
    indent_puts("yy_current_state = YY_G(yy_last_accepting_state);");
    indent_puts("}");
    indent_down();
}

// The compressed tables' transition from `state` (yy_current_state) on
// yy_c into yy_next, without recording anything.  With `carried_base` the
// base of that state is already in `state_base` (yy_b: the match loop
// loads it once per character, after the move) and the default chain is
// followed with its bases in yy_nb.
void Generator::gen_compressed_step(bool carried_base, const char* state, const char* state_base)
{
    const char* base = carried_base ? "yy_nb" : "yy_base[yy_next]";
    indent_line(std::string("yy_next = ") + state + ";");
    if (carried_base)
        indent_line(std::string("yy_nb = ") + state_base + ";");
    indent_line(std::string("while ( yy_chk[") + base + " + yy_c] != yy_next )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_next = yy_def[yy_next];");
    if (settings.usemecs) {
        do_indent();
        out_dec("if ( yy_next >= %d )\n", dfa.lastdfa + 2);
        indent_up();
        indent_puts("yy_c = yy_meta[yy_c];");
        indent_down();
    }
    if (carried_base)
        indent_puts("yy_nb = yy_base[yy_next];");
    indent_puts("}");
    indent_down();
    indent_line(std::string("yy_next = yy_nxt[") + base + " + yy_c];");
}

// After a move of the compressed match loop into the state it came from
// (the body of a string or a comment): stay in a loop of its own while
// the state does not change.  The state's base and the first link of its
// default chain, with that link's base, are loaded once, so that a step
// no longer waits for the loads of the previous one.  The loop ends with
// yy_next the state after yy_cp, as the step has it, or the jam state at
// a byte above 127 in a 7-bit scanner (which the loop stops before).
void Generator::gen_compressed_self_loop(bool carried_base)
{
    indent_puts("if ( yy_next == yy_current_state )");
    indent_up();
    indent_puts("{");
    if (!carried_base) {
        indent_puts("long yy_b = yy_base[yy_current_state];");
        indent_puts("long yy_nb;");
    }
    indent_puts("yy_state_type yy_d = yy_def[yy_current_state];");
    indent_puts("long yy_db = yy_base[yy_d];");
    outc('\n');
    indent_puts("do");
    indent_up();
    indent_puts("{");
    indent_puts("yy_c = YY_CAST(int, YY_SC_TO_UI(*++yy_cp));");
    if (seven_bit()) {
        indent_puts("if ( yy_c > 127 )");
        indent_up();
        indent_puts("{");
        do_indent();
        out_dec("yy_next = %d;\n", tbl.jamstate);
        indent_puts("break;");
        indent_puts("}");
        indent_down();
    }
    if (settings.useecs)
        indent_puts("yy_c = yy_ec[yy_c];");
    indent_puts("if ( yy_chk[yy_b + yy_c] == yy_current_state )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_next = yy_nxt[yy_b + yy_c];");
    indent_puts("continue;");
    indent_puts("}");
    indent_down();
    if (settings.usemecs) {
        do_indent();
        out_dec("if ( yy_d >= %d )\n", dfa.lastdfa + 2);
        indent_up();
        indent_puts("yy_c = yy_meta[yy_c];");
        indent_down();
    }
    indent_puts("if ( yy_chk[yy_db + yy_c] == yy_d )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_next = yy_nxt[yy_db + yy_c];");
    indent_puts("continue;");
    indent_puts("}");
    indent_down();
    // The rest of the default chain, as in the step.
    gen_compressed_step(true, "yy_d", "yy_db");
    indent_puts("}");
    indent_down();
    indent_puts("while ( yy_next == yy_current_state );");
    indent_puts("}");
    indent_down();
}

// In the fast tables' match loop, after the record of the character in
// yy_c was verified: a record that moves by nothing leaves the state as it
// is, and the state loops on its own while the next characters' records
// do the same, so that a step does not wait for the move of the one
// before.  `next` reads the next character into yy_c, `stays` is true
// while its record verifies and moves by nothing.
void Generator::gen_fast_self_loop(const std::string& next, const std::string& stays)
{
    indent_puts("if ( yy_trans_info->yy_nxt == 0 )");
    indent_up();
    indent_puts("{");
    indent_puts("do");
    indent_up();
    indent_line("yy_c = " + next + ";");
    indent_down();
    indent_line("while ( " + stays + " );");
    indent_puts("continue;");
    indent_puts("}");
    indent_down();
}

// Reads the character at yy_cp into `int yy_c` as its class; a 7-bit
// scanner leaves the loop on a byte above 127 first.
void Generator::gen_read_class()
{
    indent_puts("yy_c = YY_CAST(int, YY_SC_TO_UI(*yy_cp));");
    gen_high_byte_exit();
    if (settings.useecs)
        indent_puts("yy_c = yy_ec[yy_c];");
}

// The match loop of REJECT scanners (compressed tables): every state is
// pushed, and a 7-bit scanner jams on a byte above 127 as on a character
// without a transition.
void Generator::gen_reject_match()
{
    indent_puts("do");
    indent_up();
    indent_puts("{");
    if (seven_bit()) {
        indent_puts("if ( YY_SC_TO_UI(*yy_cp) > 127 )");
        indent_up();
        indent_puts("{");
        indent_puts("if ( yy_cp == yy_bp )");
        indent_up();
        indent_puts("{ /* a byte above 127 starts the token: only the default rule takes it */");
        indent_puts("++yy_cp;");
        do_indent();
        out_dec("yy_act = %d;\n", rules.default_rule);
        indent_puts("goto yy_act_found;");
        indent_puts("}");
        indent_down();
        do_indent();
        out_dec("yy_current_state = %d;\n", tbl.jamstate);
        indent_puts("*YY_G(yy_state_ptr)++ = yy_current_state;");
        indent_puts("++yy_cp;");
        indent_puts("break;");
        indent_puts("}");
        indent_down();
    }
    gen_next_state(0);
    indent_puts("++yy_cp;");
    indent_puts("}");
    indent_down();

    do_indent();
    if (settings.interactive)
        out_dec("while ( yy_base[yy_current_state] != %d );\n", tbl.jambase);
    else
        out_dec("while ( yy_current_state != %d );\n", tbl.jamstate);
}

// The loop that advances yy_cp over the longest match.  It ends with
// yy_current_state the state at yy_cp, the first character not taken (the
// compressed tables' REJECT loop ends one past it, on the jam state).
// The row of `state` in the full table, as the match loops name it.
std::string Generator::full_row(const char* state)
{
    return gentables() ? std::string("yy_nxt[") + state + "]"
                       : std::string("yy_nxt + ") + state + " * YY_NXT_LOLEN";
}

// The walk with self-loops (-Cs): while the state moves into itself
// the row stays, and a step does not wait for the load of the one
// before.  yy_self is the state of yy_row.  The first step, out of a
// start state, and a step that jams skip the test for a self-loop.
// A byte above 127 ends the walk as a jam.
void Generator::gen_full_self_walk(bool checked)
{
    const std::string next_char = std::string("YY_SC_TO_UI(*++yy_cp)");
    indent_puts("{");
    auto next_entry = [&]() {
        if (!checked) {
            indent_line("yy_next = yy_row[" + (settings.useecs ? "yy_ec[" + next_char + "] " : next_char) +
                        "];");
            return;
        }
        indent_puts("yy_c = YY_SC_TO_UI(*++yy_cp);");
        indent_puts("if ( yy_c > 127 )");
        indent_up();
        indent_puts("{");
        indent_puts("yy_next = 0;");
        indent_puts("break;");
        indent_puts("}");
        indent_down();
        indent_line("yy_next = yy_row[" + class_of_c() + "];");
    };
    if (checked) {
        indent_puts("yy_c = YY_SC_TO_UI(*yy_cp);");
        gen_high_byte_exit("yy_next = 0;");
        indent_puts("else");
        indent_up();
        indent_line("yy_next = yy_row[" + class_of_c() + "];");
        indent_down();
    } else {
        indent_line(std::string("yy_next = yy_row[") + char_map() + "];");
    }
    indent_puts("if ( yy_next > 0 )");
    indent_up();
    indent_puts("for ( ; ; )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_self = yy_next;");
    indent_line("yy_row = " + full_row("yy_next") + ";");
    if (checked) {
        indent_puts("yy_c = YY_SC_TO_UI(*++yy_cp);");
        indent_puts("if ( yy_c > 127 )");
        indent_up();
        indent_puts("break;");
        indent_down();
        indent_line("if ( (yy_next = yy_row[" + class_of_c() + "]) <= 0 )");
    } else {
        indent_line("if ( (yy_next = yy_row[" + (settings.useecs ? "yy_ec[" + next_char + "] " : next_char) +
                    "]) <= 0 )");
    }
    indent_up();
    indent_puts("break;");
    indent_down();
    indent_puts("if ( yy_next == yy_self )");
    indent_up();
    indent_puts("{");
    indent_puts("do");
    indent_up();
    if (checked)
        indent_puts("{");
    next_entry();
    if (checked)
        indent_puts("}");
    indent_down();
    indent_puts("while ( yy_next == yy_self );");
    indent_puts("if ( yy_next <= 0 )");
    indent_up();
    indent_puts("break;");
    indent_down();
    indent_puts("}");
    indent_down();
    indent_puts("}");
    indent_down();
    indent_down();
    indent_puts("}");
}

// The walk of the 7-bit fast table, the character in yy_c; `checked`
// tests each byte for the range of the table.
void Generator::gen_fast_walk(bool checked)
{
    indent_puts("for ( ; ; )");
    indent_up();
    indent_puts("{");
    if (checked)
        gen_high_byte_exit();
    if (settings.useecs)
        indent_puts("yy_trans_info = &yy_current_state[yy_ec[yy_c] ];");
    else
        indent_puts("yy_trans_info = &yy_current_state[yy_c];");
    indent_line(std::string("if ( YY_CAST(size_t, yy_trans_info->yy_verify) != ") +
                (settings.useecs ? "YY_CAST(size_t, yy_ec[yy_c]) )" : "yy_c )"));
    indent_up();
    indent_puts("break;");
    indent_down();
    if (settings.self_loops) {
        const std::string cls = settings.useecs ? "yy_ec[yy_c]" : "yy_c";
        gen_fast_self_loop(
            "YY_SC_TO_UI(*++yy_cp)",
            std::string(checked ? "yy_c <= 127 && " : "") + "YY_CAST(size_t, yy_current_state[" + cls +
                "].yy_verify) == " + (settings.useecs ? "YY_CAST(size_t, yy_ec[yy_c])" : "yy_c") +
                " && yy_current_state[" + cls + "].yy_nxt == 0");
    }
    indent_puts("yy_current_state += yy_trans_info->yy_nxt;");
    indent_puts("yy_c = YY_SC_TO_UI(*++yy_cp);");
    indent_puts("}");
    indent_down();
}

void Generator::gen_next_match()
{
    if (settings.fulltbl) {
        // Full table: a positive entry is the next state, a non-positive
        // one a jam.  The loop walks a pointer to the current state's row.
        const std::string row0 = gentables() ? "yy_nxt[0]" : "yy_nxt";
        const std::string lolen = gentables() ? "(sizeof yy_nxt[0] / sizeof yy_nxt[0][0])" : "YY_NXT_LOLEN";
        auto row = [&](const char* state) {
            return gentables() ? std::string("yy_nxt[") + state + "]"
                               : std::string("yy_nxt + ") + state + " * YY_NXT_LOLEN";
        };
        indent_puts("{");
        indent_line(std::string("yyconst ") + int_type_name(dfa.full_table.wide_entries) + " *yy_row = " +
                    (high_bytes_rows() ? std::string("YY_G(yy_token_starts)[yy_current_state]")
                                       : row("yy_current_state")) +
                    ";");
        indent_puts("long yy_next;");
        if (settings.self_loops)
            indent_puts("long yy_self = yy_current_state;");
        if (seven_bit() && !high_bytes_rows())
            indent_puts("unsigned int yy_c;");
        outc('\n');
        // The walk; `checked` tests each byte of a 7-bit scanner for the
        // range of the table.
        auto walk = [&](bool checked) {
            indent_puts("for ( ; ; )");
            indent_up();
            indent_puts("{");
            if (checked) {
                indent_puts("yy_c = YY_SC_TO_UI(*yy_cp);");
                gen_high_byte_exit();
            }
            const std::string entry = "yy_row[" + (checked ? class_of_c() : std::string(char_map())) + "]";
            indent_line("if ( (yy_next = " + entry + ") <= 0 )");
            indent_up();
            indent_puts("break;");
            indent_down();
            indent_line("yy_row = " + row("yy_next") + ";");
            indent_puts("++yy_cp;");
            indent_puts("}");
            indent_down();
        };
        if (high_bytes_rows()) {
            gen_full_self_walk(false);   // the checked walk is in the back-up action
            indent_puts("yy_current_state = YY_CAST(int, yy_self);");
        } else if (settings.self_loops) {
            gen_flagged_walks([&](bool checked) { gen_full_self_walk(checked); }, seven_bit());
            indent_puts("yy_current_state = YY_CAST(int, yy_self);");
        } else {
            gen_flagged_walks(walk, seven_bit());
            indent_line("yy_current_state = YY_CAST(int, YY_CAST(size_t, yy_row - " + row0 + ") / " + lolen +
                        ");");
        }
        indent_puts("}");
    } else if (settings.fullspd) {
        // Full-speed table: a record verifies the class; the state pointer
        // moves by the record's offset.
        indent_puts("{");
        indent_puts("yyconst struct yy_trans_info *yy_trans_info;");
        if (!seven_bit())
            indent_puts("int yy_c;\n");
        if (seven_bit()) {
            // The character is read at the end of a step for the next one,
            // and held as a size_t, so that the loop needs no extra jump
            // and no widening of the index.
            indent_puts("size_t yy_c = YY_SC_TO_UI(*yy_cp);\n");
            if (high_bytes_starts())
                gen_fast_walk(false);   // the checked walk is YY_HIGH_BYTES_MATCH's
            else
                gen_flagged_walks([&](bool checked) { gen_fast_walk(checked); }, true);
        } else {
            const char* next =
                settings.useecs ? "yy_ec[YY_SC_TO_UI(*yy_cp)] " : "YY_CAST(int, YY_SC_TO_UI(*yy_cp))";
            const char* after =
                settings.useecs ? "yy_ec[YY_SC_TO_UI(*++yy_cp)] " : "YY_CAST(int, YY_SC_TO_UI(*++yy_cp))";
            if (settings.self_loops) {
                indent_line(std::string("yy_c = ") + next + ";");
                indent_puts("for ( ; ; )");
                indent_up();
                indent_puts("{");
                indent_puts("yy_trans_info = &yy_current_state[yy_c];");
                indent_puts("if ( yy_trans_info->yy_verify != yy_c )");
                indent_up();
                indent_puts("break;");
                indent_down();
                gen_fast_self_loop(after,
                                   "yy_current_state[yy_c].yy_verify == yy_c && "
                                   "yy_current_state[yy_c].yy_nxt == 0");
                indent_puts("yy_current_state += yy_trans_info->yy_nxt;");
                indent_line(std::string("yy_c = ") + after + ";");
                indent_puts("}");
                indent_down();
                indent_puts("}");
                return;
            }
            indent_line(std::string("for ( yy_c = ") + next + ";");
            indent_puts("      (yy_trans_info = &yy_current_state[yy_c])->yy_verify == yy_c;");
            indent_line(std::string("      yy_c = ") + after + ")");
            indent_up();
            indent_puts("yy_current_state += yy_trans_info->yy_nxt;");
            indent_down();
        }
        indent_puts("}");
    } else if (specification.reject) {
        gen_reject_match();
    } else {
        // Compressed tables: step until the next state would be the jam
        // state, or, interactive, until a state without transitions (which
        // must not read ahead past the end of a line).
        indent_puts("{");
        indent_puts("yy_state_type yy_next;");
        indent_puts("int yy_c;");
        // The base of the current state, loaded once per character for the
        // next step (and the interactive test), as a long so that it needs
        // no widening where it indexes.  The batch loop of the C++ class
        // runs faster without it (measured: one register fewer in use).
        const bool carried_base = settings.interactive || !settings.C_plus_plus;
        if (carried_base)
            indent_puts("long yy_b = yy_base[yy_current_state];");
        outc('\n');
        indent_puts("for ( ; ; )");
        indent_up();
        indent_puts("{");
        if (carried_base)
            indent_puts("long yy_nb;");
        gen_read_class();
        gen_compressed_step(carried_base);
        // Not in the interactive C++ class, which reads a character at a
        // time: a loop entered at nearly every character would only cost.
        if (!(settings.C_plus_plus && settings.interactive))
            gen_compressed_self_loop(carried_base);
        do_indent();
        out_dec("if ( yy_next == %d )\n", tbl.jamstate);
        indent_up();
        indent_puts("break;");
        indent_down();
        indent_puts("yy_current_state = yy_next;");
        indent_puts("++yy_cp;");
        if (carried_base)
            indent_puts("yy_b = yy_base[yy_current_state];");
        if (settings.interactive) {
            do_indent();
            out_dec("if ( yy_b == %d )\n", tbl.jambase);
            indent_up();
            indent_puts("break;");
            indent_down();
        }
        indent_puts("}");
        indent_down();
        indent_puts("}");
        gen_compressed_back_up();
    }
}

// The REJECT search of gen_find_action: walk back through the saved states,
// trying each state's accepting list (yy_accept[s] up to yy_accept[s + 1]).
// A variable trailing-context rule is accepted only once the head of its
// pattern is found further back, so the token ends where the head ends.
void Generator::gen_find_rule()
{
    indent_puts("yy_current_state = *--YY_G(yy_state_ptr);");
    indent_puts("YY_G(yy_lp) = yy_accept[yy_current_state];");
    if (!rules.variable_trailing_context_rules)
        // Only the REJECT macro jumps back to find_rule here; this jump
        // keeps the label in use when no action says REJECT.
        indent_puts("goto find_rule; /* the label is otherwise used by REJECT only */");
    outn("find_rule: /* we branch to this label when backing up */");
    indent_puts("for ( ; ; ) /* until we find what rule we matched */");

    indent_up();
    indent_puts("{");
    indent_puts("if ( YY_G(yy_lp) && YY_G(yy_lp) < yy_accept[yy_current_state + 1] )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_act = yy_acclist[YY_G(yy_lp)];");

    if (rules.variable_trailing_context_rules) {
        indent_puts("if ( yy_act & YY_TRAILING_HEAD_MASK ||");
        indent_puts("     YY_G(yy_looking_for_trail_begin) )");
        indent_up();
        indent_puts("{");
        indent_puts("if ( yy_act == YY_G(yy_looking_for_trail_begin) )");
        indent_up();
        indent_puts("{");
        indent_puts("YY_G(yy_looking_for_trail_begin) = 0;");
        indent_puts("yy_act &= ~YY_TRAILING_HEAD_MASK;");
        indent_puts("break;");
        indent_puts("}");
        indent_down();
        indent_puts("}");
        indent_down();

        indent_puts("else if ( yy_act & YY_TRAILING_MASK )");
        indent_up();
        indent_puts("{");
        indent_puts("YY_G(yy_looking_for_trail_begin) = yy_act & ~YY_TRAILING_MASK;");
        indent_puts("YY_G(yy_looking_for_trail_begin) |= YY_TRAILING_HEAD_MASK;");
        if (specification.real_reject) {
            // Remember the full match so that REJECT can come back to it.
            indent_puts("YY_G(yy_full_match) = yy_cp;");
            indent_puts("YY_G(yy_full_state) = YY_G(yy_state_ptr);");
            indent_puts("YY_G(yy_full_lp) = YY_G(yy_lp);");
        }
        indent_puts("}");
        indent_down();

        indent_puts("else");
        indent_up();
        indent_puts("{");
        indent_puts("YY_G(yy_full_match) = yy_cp;");
        indent_puts("YY_G(yy_full_state) = YY_G(yy_state_ptr);");
        indent_puts("YY_G(yy_full_lp) = YY_G(yy_lp);");
        indent_puts("break;");
        indent_puts("}");
        indent_down();

        indent_puts("++YY_G(yy_lp);");
        indent_puts("goto find_rule;");
    } else {
        // No trailing context: the first rule on the list is the match.
        indent_up();
        indent_puts("{");
        indent_puts("YY_G(yy_full_match) = yy_cp;");
        indent_puts("break;");
        indent_puts("}");
        indent_down();
    }

    indent_puts("}");
    indent_down();

    if (settings.tablesext) {
        // Tables from a file are not trusted to leave a rule for the
        // token's first character that does not REJECT, nor to hold the
        // head of every trailing-context match: the search stops at the
        // token's start.  After a handler that returns, the default rule
        // takes one character.
        indent_puts("if ( YY_G(yy_state_ptr) == YY_G(yy_state_buf) )");
        indent_up();
        indent_puts("{");
        indent_puts("YY_FATAL_ERROR( \"tables do not fit the rules of the scanner\" );");
        indent_puts("YY_AFTER_FATAL_ERROR(");
        indent_up();
        if (rules.variable_trailing_context_rules)
            indent_puts("YY_G(yy_looking_for_trail_begin) = 0;");
        indent_puts("yy_cp = yy_bp + 1;");
        do_indent();
        out_dec("yy_act = %d;\n", rules.default_rule);
        indent_puts("break; )");
        indent_down();
        indent_puts("}");
        indent_down();
    }
    indent_puts("--yy_cp;");
    indent_puts("yy_current_state = *--YY_G(yy_state_ptr);");
    indent_puts("YY_G(yy_lp) = yy_accept[yy_current_state];");
    indent_puts("}");
    indent_down();
}

// Computes yy_act, the action of the match.
void Generator::gen_find_action()
{
    if (settings.fullspd) {
        // The record before a state's base holds its action number.
        indent_puts("yy_act = yy_current_state[-1].yy_nxt;");
    } else if (settings.fulltbl) {
        indent_puts("yy_act = yy_accept[yy_current_state];");
    } else if (specification.reject) {
        gen_find_rule();
    } else {
        indent_puts("yy_act = yy_accept[yy_current_state];");
        if (settings.interactive) {
            // An interactive scanner stops on the state before the jam; if
            // that state does not accept, back up now.
            indent_puts("if ( yy_act == 0 )");
            indent_up();
            indent_puts("{ /* have to back up */");
            indent_puts("yy_cp = YY_G(yy_last_accepting_cpos);");
            indent_puts("yy_current_state = YY_G(yy_last_accepting_state);");
            indent_puts("yy_act = yy_accept[yy_current_state];");
            indent_puts("}");
            indent_down();
        }
    }
    if (seven_bit())
        // Where a byte above 127 at the start of a token joins, its action
        // (the default rule) chosen.
        outn("yy_act_found:");
}

// The body of yy_try_NUL_trans: the transition on NUL from
// yy_current_state, and whether it jams.
void Generator::gen_NUL_trans()
{
    const bool need_backing_up = backing_up_needed();
    const bool nul_table = nul_table_exists();
    const bool full = settings.fullspd || settings.fulltbl;

    if (need_backing_up)
        // The backing-up code refers to yy_cp.
        indent_puts("char *yy_cp = YY_G(yy_c_buf_p);");
    outc('\n');

    if (nul_table) {
        // Compressed tables record an accepting state before each move,
        // but the NUL table's move is not made through them: record the
        // state before the NUL here.  Otherwise a jam after the NUL would
        // back up to the end-of-buffer state recorded by the first pass
        // over the NUL, and the scanner would try the NUL for ever.
        if (need_backing_up && !full)
            gen_backing_up();
        indent_puts("yy_current_state = yy_NUL_trans[yy_current_state];");
        indent_puts("yy_is_jam = (yy_current_state == 0);");
    } else if (settings.fulltbl) {
        do_indent();
        if (gentables())
            out_dec("yy_current_state = yy_nxt[yy_current_state][%d];\n", ecs.NUL_ec);
        else
            out_dec("yy_current_state = yy_nxt[yy_current_state*YY_NXT_LOLEN + %d];\n", ecs.NUL_ec);
        indent_puts("yy_is_jam = (yy_current_state <= 0);");
    } else if (settings.fullspd) {
        do_indent();
        out_dec("int yy_c = %d;\n", ecs.NUL_ec);
        indent_puts("yyconst struct yy_trans_info *yy_trans_info;\n");
        indent_puts("yy_trans_info = &yy_current_state[YY_CAST(unsigned int, yy_c)];");
        indent_puts("yy_current_state += yy_trans_info->yy_nxt;");
        indent_puts("yy_is_jam = (yy_trans_info->yy_verify != yy_c);");
    } else {
        char nul_ec_buf[32];
        std::snprintf(nul_ec_buf, sizeof nul_ec_buf, "%d", ecs.NUL_ec);
        gen_next_compressed_state(nul_ec_buf);

        do_indent();
        out_dec("yy_is_jam = (yy_current_state == %d);\n", tbl.jamstate);
    }

    // REJECT walks back over one saved state per character, so a NUL that
    // is taken must push its state, whether the transition came from the
    // compressed tables or from the NUL table (compressed tables without
    // equivalence classes); a jam pushes nothing.
    if (specification.reject) {
        indent_puts("if ( ! yy_is_jam )");
        indent_up();
        indent_puts("*YY_G(yy_state_ptr)++ = yy_current_state;");
        indent_down();
    }

    // Compressed tables have recorded inside the compressed transition.
    if (need_backing_up && full) {
        outc('\n');
        indent_puts("if ( ! yy_is_jam )");
        indent_up();
        indent_puts("{");
        gen_backing_up();
        indent_puts("}");
        indent_down();
    }
}

// ---------------------------------------------------------------------------
// Scanner file assembly.
// ---------------------------------------------------------------------------

// yyleng of a C scanner is an int in the POSIX modes, a yy_size_t otherwise.
bool Generator::int_yyleng()
{
    return (settings.lex_compat || settings.posix_compat) && !settings.C_plus_plus;
}

// An int offset in yyleng's type: no cast where yyleng is an int itself.
std::string Generator::to_yyleng_type(const std::string& offset)
{
    return int_yyleng() ? offset : "YY_CAST(yy_size_t, " + offset + ")";
}

// yyleng as an int, and as a yy_size_t: a cast only where its type differs.
std::string Generator::yyleng_as_int() { return int_yyleng() ? "yyleng" : "YY_CAST(int, yyleng)"; }

std::string Generator::yyleng_as_size() { return int_yyleng() ? "YY_CAST(yy_size_t, yyleng)" : "yyleng"; }

// Stop-point 2, inside YY_DO_BEFORE_ACTION: yyleng, and with yymore and a
// pointer yytext the start of yytext moved back over the kept text.
void Generator::gen_yyleng_setup()
{
    set_indent(1);
    const bool from_text = specification.yymore_used && !settings.yytext_is_array;
    if (from_text)
        indent_puts("YY_G(yytext_ptr) -= YY_G(yy_more_len); \\");
    const char* start = from_text ? "YY_G(yytext_ptr)" : "yy_bp";
    if (int_yyleng()) {
        // Should the error handler return, the token is cut to what an int
        // can count and the rest is scanned again.
        out_str("\tif ( yy_cp - %s > INT_MAX ) \\\n", start);
        indent_puts("\t{ \\");
        indent_puts("\tYY_FATAL_ERROR( \"token too long for an int yyleng\" ); \\");
        out_str("\tYY_AFTER_FATAL_ERROR( yy_cp = %s + INT_MAX; ) \\\n", start);
        indent_puts("\t} \\");
        out_str("\tyyleng = YY_CAST(int, yy_cp - %s); \\\n", start);
    } else {
        out_str("\tyyleng = YY_CAST(size_t, yy_cp - %s); \\\n", start);
    }
}

// Stop-point 3, same macro: with %array, the token is copied into yytext.
void Generator::gen_yytext_copy()
{
    if (settings.yytext_is_array) {
        if (specification.yymore_used)
            indent_line("if ( yyleng + " + to_yyleng_type("YY_G(yy_more_offset)") + " >= YYLMAX ) \\");
        else
            indent_puts("if ( yyleng >= YYLMAX ) \\");
        // Should the error handler return, yytext gets as much of the token
        // as it can hold, and its terminating NUL.
        indent_up();
        indent_puts("{ \\");
        indent_puts("YY_FATAL_ERROR( \"token too large, exceeds YYLMAX\" ); \\");
        if (specification.yymore_used)
            indent_line("YY_AFTER_FATAL_ERROR( yyleng = " +
                        to_yyleng_type("YYLMAX - 1 - YY_G(yy_more_offset)") + "; ) \\");
        else
            indent_line("YY_AFTER_FATAL_ERROR( yyleng = " + to_yyleng_type("YYLMAX") + " - 1; ) \\");
        indent_puts("YY_AFTER_FATAL_ERROR( YY_G(yytext_ptr)[yyleng] = '\\0'; ) \\");
        indent_puts("} \\");
        indent_down();

        if (specification.yymore_used) {
            indent_line("yy_sorn_strncpy( &yytext[YY_G(yy_more_offset)], YY_G(yytext_ptr), " +
                        yyleng_as_int() + " + 1 M4_YY_CALL_LAST_ARG); \\");
            indent_line("yyleng += " + to_yyleng_type("YY_G(yy_more_offset)") + "; \\");
            indent_puts("YY_G(yy_prev_more_offset) = YY_G(yy_more_offset); \\");
            indent_puts("YY_G(yy_more_offset) = 0; \\");
        } else {
            indent_line("yy_sorn_strncpy( yytext, YY_G(yytext_ptr), " + yyleng_as_int() +
                        " + 1 "
                        "M4_YY_CALL_LAST_ARG); \\");
        }
    }
    set_indent(0);
}

// Stop-point 4: struct yy_trans_info, used by the full-speed
// tables and declared in every scanner.
void Generator::gen_trans_info_struct()
{
    if (settings.fullspd) {
        const char* type = trans_offset_type();
        indent_puts("struct yy_trans_info");
        indent_up();
        indent_puts("{");
        indent_put2s("%s yy_verify;", type);
        indent_put2s("%s yy_nxt;", type);
        indent_puts("};");
        indent_down();
    } else {
        indent_puts("/* This struct is not used in this scanner,");
        indent_puts("   but its presence is necessary. */");
        indent_puts("struct yy_trans_info");
        indent_up();
        indent_puts("{");
        indent_puts("sorn_int32_t yy_verify;");
        indent_puts("sorn_int32_t yy_nxt;");
        indent_puts("};");
        indent_down();
    }
}

// Stop-point 4: the tables of the chosen representation.
void Generator::gen_tables()
{
    if (settings.fullspd) {
        genctbl();
        if (settings.tablesext) {
            write_record(mkctbl(), _("Could not write ftbl"));
            write_record(mkssltbl(), _("Could not write ssltbl"));
            if (settings.useecs)
                write_record(mkecstbl(), _("Could not write ecstbl"));
        }
    } else if (settings.fulltbl) {
        genftbl();
        if (settings.tablesext) {
            write_record(mkftbl(), _("Could not write ftbl"));
            if (settings.useecs)
                write_record(mkecstbl(), _("Could not write ecstbl"));
        }
    } else {
        gentabs();
    }

    if (settings.do_yylineno) {
        geneoltbl();
        if (settings.tablesext)
            write_record(mkeoltbl(), _("Could not write eoltbl"));
    }
}

// Stop-point 4: the separate table of NUL transitions.
void Generator::gen_nul_trans_table()
{
    const int lastdfa = dfa.lastdfa;
    out_str_dec(get_state_decl(), "yy_NUL_trans", lastdfa + 1);
    for (int i = 1; i <= lastdfa; ++i)
        mkdata(dfa.nultrans[i]);
    dataend();

    if (settings.tablesext) {
        yytbl_data_ptr td = new_record(YYTD_ID_NUL_TRANS, lastdfa + 1, lastdfa + 1);
        for (int i = 1; i <= lastdfa; ++i)
            yytbl_data_seti(td.get(), i, dfa.nultrans[i]);
        add_map_line("YYTD_ID_NUL_TRANS", "yy_NUL_trans", "sorn_int32_t");
        write_record(std::move(td), _("Could not write yynultrans_tbl"));
    }
}

// Stop-point 4: the line of each rule for the debug trace.  The
// trace reads it even when the other tables come from a tables file, so it
// is always compiled in.
void Generator::gen_rule_linenum_table()
{
    ForceGentables compiled_in(*this);
    out_str_dec(int_decl(settings.long_align), "yy_rule_linenum", rules.num_rules);
    for (int i = 1; i < rules.num_rules; ++i)
        mkdata(rules.rule_linenum[i]);
    dataend();
}

// The index in yytext of the first character whose newlines the match
// counted: those before it were counted with the text kept by yymore.
const char* Generator::lineno_count_start()
{
    if (!specification.yymore_used)
        return "0";
    return settings.yytext_is_array ? "YY_CAST(yy_size_t, YY_G(yy_prev_more_offset))" : "YY_G(yy_more_len)";
}

// Stop-point 4: REJECT's state and macro, or a macro that makes an
// undetected use of REJECT fail to compile.
void Generator::gen_reject_macros()
{
    const bool file_scope_state = !settings.C_plus_plus && !settings.reentrant;
    if (!specification.reject) {
        outn("/* The intent behind this definition is that it'll catch");
        outn(" * any uses of REJECT which sorn missed.");
        outn(" */");
        outn("#define REJECT reject_used_but_not_detected");
        return;
    }

    out_m4("m4_ifdef( [[M4_YY_USES_REJECT]],\n[[");
    if (file_scope_state) {
        outn("static yy_state_type *yy_state_buf=YY_NULLPTR, *yy_state_ptr=YY_NULLPTR;");
        outn("static char *yy_full_match;");
        outn("static int yy_lp;");
    }
    if (rules.variable_trailing_context_rules) {
        if (file_scope_state) {
            outn("static int yy_looking_for_trail_begin = 0;");
            outn("static int yy_full_lp;");
            outn("static int *yy_full_state;");
        }
        out_hex("#define YY_TRAILING_MASK 0x%x\n", static_cast<unsigned int>(YY_TRAILING_MASK));
        out_hex("#define YY_TRAILING_HEAD_MASK 0x%x\n", static_cast<unsigned int>(YY_TRAILING_HEAD_MASK));
    }

    outn("#define REJECT \\");
    outn("{ \\");
    if (settings.do_yylineno)
        out_str("YY_LESS_LINENO(%s); /* the rejected text's newlines count once, when taken */ \\\n",
                lineno_count_start());
    outn("*yy_cp = YY_G(yy_hold_char); /* undo effects of setting up yytext */ \\");
    outn("yy_cp = YY_G(yy_full_match); /* restore poss. backed-over text */ \\");
    if (rules.variable_trailing_context_rules) {
        outn("YY_G(yy_lp) = YY_G(yy_full_lp); /* restore orig. accepting pos. */ \\");
        outn("YY_G(yy_state_ptr) = YY_G(yy_full_state); /* restore orig. state */ \\");
        outn("yy_current_state = *YY_G(yy_state_ptr); /* restore curr. state */ \\");
    }
    outn("++YY_G(yy_lp); \\");
    outn("goto find_rule; \\");
    outn("}");
    out_m4("]])\n");
}

// Stop-point 4: yymore and the adjustments it needs.
void Generator::gen_yymore_macros()
{
    if (!specification.yymore_used) {
        indent_puts("#define yymore() yymore_used_but_not_detected");
        indent_puts("#define YY_MORE_ADJ 0");
        indent_puts("#define YY_RESTORE_YY_MORE_OFFSET");
        return;
    }

    if (!settings.C_plus_plus && !settings.reentrant) {
        if (settings.yytext_is_array) {
            indent_puts("static int yy_more_offset = 0;");
            indent_puts("static int yy_prev_more_offset = 0;");
        } else {
            indent_puts("static int yy_more_flag = 0;");
            indent_puts("static yy_size_t yy_more_len = 0;");
        }
    }

    if (settings.yytext_is_array) {
        indent_puts(
            "#define yymore() (YY_G(yy_more_offset) = yy_sorn_strlen( yytext "
            "M4_YY_CALL_LAST_ARG))");
        indent_puts("#define YY_NEED_STRLEN");
        indent_puts("#define YY_MORE_ADJ 0");
        indent_puts("#define YY_RESTORE_YY_MORE_OFFSET \\");
        indent_up();
        indent_puts("{ \\");
        indent_puts("YY_G(yy_more_offset) = YY_G(yy_prev_more_offset); \\");
        indent_line("yyleng -= " + to_yyleng_type("YY_G(yy_more_offset)") + "; \\");
        indent_puts("}");
        indent_down();
    } else {
        indent_puts("#define yymore() (YY_G(yy_more_flag) = 1)");
        indent_puts("#define YY_MORE_ADJ YY_G(yy_more_len)");
        indent_puts("#define YY_RESTORE_YY_MORE_OFFSET");
    }
}

// Stop-point 4: yytext of a C scanner.
void Generator::gen_yytext_decl()
{
    if (settings.C_plus_plus)
        return;
    if (settings.yytext_is_array) {
        outn("#ifndef YYLMAX");
        outn("#define YYLMAX 8192");
        outn("#endif\n");
        if (!settings.reentrant) {
            outn("char yytext[YYLMAX];");
            // The scanner's own: scanners with other prefixes have theirs.
            outn("static char *yytext_ptr;");
        }
    } else if (!settings.reentrant) {
        outn("char *yytext;");
    }
}

// Stop-point 4: the tables, the scanner's file-scope state and macros, and
// the definitions-section code.
void Generator::gen_section4()
{
    out_dec("#define YY_NUM_RULES %d\n", rules.num_rules);
    out_dec("#define YY_END_OF_BUFFER %d\n", rules.num_rules + 1);

    gen_trans_info_struct();
    gen_tables();

    // gen_tables has counted the compressed tables' backing up.
    if (backing_up_needed()) {
        out_m4_define("M4_YY_BACKS_UP", nullptr);
        if (!settings.C_plus_plus && !settings.reentrant) {
            indent_puts("static yy_state_type yy_last_accepting_state;");
            indent_puts("static char *yy_last_accepting_cpos;\n");
        }
    }

    if (nul_table_exists())
        gen_nul_trans_table();

    if (!settings.C_plus_plus && !settings.reentrant) {
        // Declared extern in section 0 already.
        indent_put2s("int yy_sorn_debug = %s;\n", settings.ddebug ? "1" : "0");
    }

    if (settings.ddebug)
        gen_rule_linenum_table();

    gen_reject_macros();
    gen_yymore_macros();
    gen_yytext_decl();

    out_action_region(specification, specification.defs1_offset);
    line_directive(0);
}

// Stop-point 5: the body of YY_INPUT for C scanners, with read() or stdio.
// Interactive buffers are read a character at a time up to a newline, so
// that the scanner never waits for input beyond the current line.  A read
// interrupted by a signal is retried; a read error gives -1 with errno set,
// which the scanner reports.  The body is one do ... while ( 0 ) statement,
// so that YY_INPUT( ... ); is a single statement with its semicolon.
void Generator::gen_yy_input()
{
    if (settings.C_plus_plus)
        return;
    if (settings.use_read) {
        outn("\tdo { \\");
        outn("\tlong yy_nread; \\");
        outn("\twhile ( (yy_nread = read( fileno(yyin), buf, YY_CAST(size_t, max_size) )) < 0 \\");
        outn("\t\t&& errno == EINTR ) \\");
        outn("\t\terrno = 0; \\");
        outn("\tresult = yy_nread < 0 ? -1 : YY_CAST(int, yy_nread); \\");
        outn("\t} while ( 0 )\\");
    } else {
        outn("\tdo { \\");
        outn("\tif ( YY_CURRENT_BUFFER_LVALUE->yy_is_interactive ) \\");
        outn("\t\t{ \\");
        outn("\t\tint c = '*'; \\");
        outn("\t\tsize_t n = 0; \\");
        outn("\t\twhile ( n < YY_CAST(size_t, max_size) ) \\");
        outn("\t\t\t{ \\");
        outn("\t\t\terrno = 0; \\");
        outn("\t\t\tif ( (c = getc( yyin )) == EOF ) \\");
        outn("\t\t\t\t{ \\");
        outn("\t\t\t\tif ( ! ferror( yyin ) || errno != EINTR ) \\");
        outn("\t\t\t\t\tbreak; \\");
        outn("\t\t\t\tclearerr( yyin ); \\");
        outn("\t\t\t\tcontinue; \\");
        outn("\t\t\t\t} \\");
        outn("\t\t\tbuf[n++] = YY_CAST(char, c); \\");
        outn("\t\t\tif ( c == '\\n' ) \\");
        outn("\t\t\t\tbreak; \\");
        outn("\t\t\t} \\");
        outn("\t\tresult = c == EOF && ferror( yyin ) ? -1 : YY_CAST(int, n); \\");
        outn("\t\t} \\");
        outn("\telse \\");
        outn("\t\tfor ( ; ; ) \\");
        outn("\t\t\t{ \\");
        outn("\t\t\terrno = 0; \\");
        outn("\t\t\tresult = YY_CAST(int, fread( buf, 1, YY_CAST(size_t, max_size), yyin )); \\");
        outn("\t\t\tif ( ! ferror( yyin ) ) \\");
        outn("\t\t\t\tbreak; \\");
        outn("\t\t\tif ( errno != EINTR ) \\");
        outn("\t\t\t\t{ \\");
        outn("\t\t\t\tresult = -1; \\");
        outn("\t\t\t\tbreak; \\");
        outn("\t\t\t\t} \\");
        outn("\t\t\tclearerr( yyin ); \\");
        outn("\t\t\tif ( result > 0 ) \\");
        outn("\t\t\t\tbreak; \\");
        outn("\t\t\t} \\");
        outn("\t} while ( 0 )\\");
    }
}

// Stop-point 6: YY_RULE_SETUP, run before every action: the
// beginning-of-line state (only when a rule needs it) and YY_USER_ACTION.
void Generator::gen_rule_setup()
{
    set_indent(0);
    indent_puts("#define YY_RULE_SETUP \\");
    indent_up();
    if (rules.bol_needed) {
        indent_puts("if ( yyleng > 0 ) \\");
        indent_up();
        indent_puts("YY_CURRENT_BUFFER_LVALUE->yy_at_bol = \\");
        indent_puts("\t\t(yytext[yyleng - 1] == '\\n'); \\");
        indent_down();
    }
    indent_puts("YY_USER_ACTION");
    indent_down();
}

// Stop-point 8, top of the scanning loop: how much of yytext yymore keeps.
void Generator::gen_yymore_len()
{
    set_indent(2);
    if (specification.yymore_used && !settings.yytext_is_array) {
        indent_puts("YY_G(yy_more_len) = 0;");
        indent_puts("if ( YY_G(yy_more_flag) )");
        indent_up();
        indent_puts("{");
        indent_puts("YY_G(yy_more_len) = YY_CAST(yy_size_t, YY_G(yy_c_buf_p) - YY_G(yytext_ptr));");
        indent_puts("YY_G(yy_more_flag) = 0;");
        indent_puts("}");
        indent_down();
    }
}

// Stop-point 11: counts the newlines of the newly matched text (after any
// part kept by yymore) when yylineno is on.
void Generator::gen_yylineno_update()
{
    const char* start = lineno_count_start();

    do_indent();
    out_m4("m4_ifdef( [[M4_YY_USE_LINENO]],[[");
    indent_puts("if ( yy_act != YY_END_OF_BUFFER && yy_rule_can_match_eol[yy_act] )");
    indent_up();
    indent_puts("{");
    indent_puts("yy_size_t yyl;");
    do_indent();
    out_str("%s\n",
            ("for ( yyl = " + std::string(start) + "; yyl < " + yyleng_as_size() + "; ++yyl )").c_str());
    indent_up();
    indent_puts("if ( yytext[yyl] == '\\n' )");
    indent_up();
    indent_puts("M4_YY_INCR_LINENO();");
    indent_down();
    indent_down();
    indent_puts("}");
    indent_down();
    do_indent();
    out_m4("]])");
}

// Stop-point 12: under -d, one trace line per matched action.
void Generator::gen_debug_trace()
{
    if (!settings.ddebug)
        return;

    indent_puts("if ( yy_sorn_debug )");
    indent_up();
    indent_puts("{");

    indent_puts("if ( yy_act == 0 )");
    indent_up();
    indent_puts(settings.C_plus_plus ? "std::cerr << \"--scanner backing up\\n\";"
                                     : "fprintf( stderr, \"--scanner backing up\\n\" );");
    indent_down();

    do_indent();
    out_dec("else if ( yy_act < %d )\n", rules.num_rules);
    indent_up();
    if (settings.C_plus_plus) {
        indent_puts("std::cerr << \"--accepting rule at line \" << yy_rule_linenum[yy_act] <<");
        indent_puts("         \"(\\\"\" << yytext << \"\\\")\\n\";");
    } else {
        indent_puts("fprintf( stderr, \"--accepting rule at line %ld (\\\"%s\\\")\\n\",");
        indent_puts("         YY_CAST(long, yy_rule_linenum[yy_act]), yytext );");
    }
    indent_down();

    do_indent();
    out_dec("else if ( yy_act == %d )\n", rules.num_rules);
    indent_up();
    if (settings.C_plus_plus) {
        indent_puts("std::cerr << \"--accepting default rule (\\\"\" << yytext << \"\\\")\\n\";");
    } else {
        indent_puts("fprintf( stderr, \"--accepting default rule (\\\"%s\\\")\\n\",");
        indent_puts("         yytext );");
    }
    indent_down();

    do_indent();
    out_dec("else if ( yy_act == %d )\n", rules.num_rules + 1);
    indent_up();
    indent_puts(settings.C_plus_plus ? "std::cerr << \"--(end of buffer or a NUL)\\n\";"
                                     : "fprintf( stderr, \"--(end of buffer or a NUL)\\n\" );");
    indent_down();

    outn("else");
    indent_up();
    if (settings.C_plus_plus)
        indent_puts("std::cerr << \"--EOF (start condition \" << YY_START << \")\\n\";");
    else
        indent_puts("fprintf( stderr, \"--EOF (start condition %d)\\n\", YY_START );");
    indent_down();

    indent_puts("}");
    indent_down();
}

// Stop-point 13, inside the action switch: backing up, the rule actions,
// and one shared yyterminate() for every start condition without an
// end-of-file rule.
void Generator::gen_actions()
{
    ++indent_level;
    gen_bu_action();
    gen_high_bytes_match();
    out_action_region(specification, specification.action_offset);
    line_directive(0);

    bool did_eof_rule = false;
    for (int i = 1; i <= scs.lastsc; ++i) {
        if (!scs.sceof[i]) {
            do_indent();
            out("case YY_STATE_EOF(");
            out_user(scs.scname[i]);
            out("):\n");
            did_eof_rule = true;
        }
    }
    if (did_eof_rule) {
        indent_up();
        indent_puts("yyterminate();");
        indent_down();
    }
}

// Stop-point 14: where scanning resumes when a NUL in the text jammed.
void Generator::gen_nul_jam_position()
{
    set_indent(4);
    if (settings.fullspd || settings.fulltbl) {
        indent_puts("yy_cp = YY_G(yy_c_buf_p);");
    } else if (!specification.reject && !settings.interactive) {
        // Compressed batch scanners back up at once, as after any jam.
        indent_puts("yy_cp = YY_G(yy_last_accepting_cpos);");
        indent_puts("yy_current_state = YY_G(yy_last_accepting_state);");
    } else {
        indent_puts("yy_cp = YY_G(yy_c_buf_p);");
    }
    set_indent(1);
}

// Stop-point 19, end of input(): the beginning-of-line state and the line
// count after the character it returns.
void Generator::gen_input_bol_update()
{
    if (rules.bol_needed) {
        indent_puts("YY_CURRENT_BUFFER_LVALUE->yy_at_bol = (c == '\\n');");
        if (settings.do_yylineno) {
            indent_puts("if ( YY_CURRENT_BUFFER_LVALUE->yy_at_bol )");
            indent_up();
            indent_puts("M4_YY_INCR_LINENO();");
            indent_down();
        }
    } else if (settings.do_yylineno) {
        indent_puts("if ( c == '\\n' )");
        indent_up();
        indent_puts("M4_YY_INCR_LINENO();");
        indent_down();
    }
}

// Writes skeleton sections 1..19 with the code of each stop-point, then the
// user-code section.  Section k is written by the skelout call that ends
// step k.
void Generator::make_tables()
{
    if (settings.fulltbl)
        write_full_table();           // ahead of section 1, after the declarations
    skelout();                        // section 1

    gen_yyleng_setup();               // 2
    skelout();

    gen_yytext_copy();                // 3
    skelout();

    gen_section4();                   // 4
    skelout();

    gen_yy_input();                   // 5
    skelout();

    gen_rule_setup();                 // 6
    skelout();

    out_action_region(specification, specification.prolog_offset);   // 7
    line_directive(0);
    skelout();

    gen_yymore_len();                 // 8
    skelout();

    gen_start_state(true);            // 9
    outn("yy_match:");
    gen_next_match();
    skelout();

    set_indent(2);                    // 10
    gen_find_action();
    skelout();

    gen_yylineno_update();            // 11
    skelout();

    gen_debug_trace();                // 12
    skelout();

    gen_actions();                    // 13
    skelout();

    gen_nul_jam_position();           // 14
    skelout();

    gen_start_state(false);           // 15
    set_indent(2);
    skelout();

    gen_next_state(1);                // 16
    set_indent(1);
    skelout();

    gen_NUL_trans();                  // 17
    skelout();

    skelout();                        // 18: nothing to add

    gen_input_bol_update();           // 19
    skelout();

    // The user code, back at its own line of the input file; the header
    // gets neither.
    // (Reading left the input position at the "%%" line, user_code_file
    // and user_code_line, which the directive names.)
    if (specification.has_user_code) {
        out_m4("m4_ifdef( [[M4_YY_IN_HEADER]],,[[");
        line_directive(1);   // the rest of the "%%" line comes first
        out_user(specification.user_code);
        out_m4("]])");
    }
    flush_text();
}

// The loader's picture of this scanner (tables-file scanners only): the
// id and dimensions of every record written, and the constants the
// matching code was compiled with.  yytables_fload holds each file to them
// before the code reads a table.
void Generator::gen_tables_shape()
{
    // clang-format off
    static const char* const id_names[] = {
        "0", "YYTD_ID_ACCEPT", "YYTD_ID_BASE", "YYTD_ID_CHK", "YYTD_ID_DEF", "YYTD_ID_EC",
        "YYTD_ID_META", "YYTD_ID_NUL_TRANS", "YYTD_ID_NXT", "YYTD_ID_RULE_CAN_MATCH_EOL",
        "YYTD_ID_START_STATE_LIST", "YYTD_ID_TRANSITION", "YYTD_ID_ACCLIST"};
    // clang-format on
    outn("static yyconst struct yytbl_dims yytbl_dims[] =");
    outn("\t{");
    for (const yytbl_writer::record_dims& r : tableswr.records) {
        if (r.id == 0 || r.id >= sizeof id_names / sizeof id_names[0])
            continue;
        out_str("\t{%s, ", id_names[r.id]);
        out_dec("%d, ", static_cast<int>(r.hilen));
        out_dec("%d},\n", static_cast<int>(r.lolen));
    }
    outn("\t{YY_CAST(enum yytbl_id, 0), 0, 0}");
    outn("\t};");

    // The constants are for the checks of loaded tables; a verifying
    // scanner compares the file with its compiled-in tables instead.
    if (settings.tablesverify)
        return;
    const int kind = settings.fullspd ? 2 : settings.fulltbl ? 1 : 0;
    const int classes = 1 + std::max(ecs.NUL_ec, settings.useecs ? ecs.numecs : settings.csize - 1);
    out_dec("static yyconst struct yytbl_shape yytbl_shape = { %d, ", kind);
    out_dec("%d, ", dfa.lastdfa);
    out_dec("%d, ", kind == 0 ? tbl.jambase : 0);
    out_dec("%d, ", classes);
    out_dec("%d };\n", 2 * scs.lastsc);
}
