// gen.h: code generation (gen.cpp) and the built-in skeleton (skel.cpp).
#ifndef SORN_GEN_H
#define SORN_GEN_H

#include "dfa.h"
#include "emit.h"
#include "spec.h"

// ===========================================================================
// SECTION code generation (gen.cpp) and the built-in skeleton (skel.cpp)
// ===========================================================================
extern const char* const skel[];   // built-in skeleton lines, null-terminated

// Whether the runtime keeps yy_high_bytes, the flag that the current
// buffer's data may hold a byte above 127 (M4_YY_HIGH_BYTES_FLAG).
bool high_bytes_flagged(const Settings& settings, const Specification& spec);
// Whether that flag is kept as the list of token starts, yy_token_starts
// (M4_YY_HIGH_BYTES_STARTS).
bool high_bytes_starts(const Settings& settings, const Specification& spec);
// The same for the full table with self-loops, as rows (also
// M4_YY_HIGH_BYTES_STARTS).
bool high_bytes_rows(const Settings& settings, const Specification& spec, const DfaStore& dfa);

// The generator: the emitter of one run with the records it writes from.
// It reads the settings, the specification and the automata and changes
// none of them, so that the tables can be written any number of times.
// The driver makes it once the automata are built; begin_output writes the
// head through it, make_tables the rest.
class Generator : public Emitter {
public:
    Generator(const Settings& settings, const Specification& spec, const Automata& automata, Output& output);

    // Writes everything of the scanner after stop-point 1: skeleton
    // sections 1..19 with the tables, the matching code, the actions, and
    // finally the user-code section (kept by reading in the Specification).
    void make_tables();

    // Declaration formats of the table arrays: with gentables on, a sized
    // initialiser whose element 0 is the literal 0; with it off, a null
    // pointer the tables loader fills in.  Filled with (name, element count).
    const char* get_int16_decl();
    const char* get_int32_decl();
    const char* get_state_decl();

    // Table writers.
    void write_full_table();      // full: yy_nxt (and its tables-file record)
    void genecs();                // yy_ec
    void genftbl();               // full: yy_accept (+ yy_ec)
    void genctbl();               // fast full: yy_transition, yy_start_state_list (+ yy_ec)
    void gentabs();               // compressed: every table (writes its own records)
    void geneoltbl();             // yy_rule_can_match_eol (only with yylineno)
    yytbl_data* mkecstbl();       // new records for the tables file (tables.h),
    yytbl_data* mkftbl();         // owned by the caller (wrap in yytbl_data_ptr);
    yytbl_data* mkctbl();         // each also adds its map line to yydmap
    yytbl_data* mkssltbl();
    yytbl_data* mkeoltbl();

    // Matching-code emitters, writing at the current indent_level.
    void gen_start_state(bool token_start = false);
    void gen_next_match();
    void gen_find_action();
    void gen_next_state(int worry_about_NULs);
    void gen_next_compressed_state(const char* char_map);
    void gen_NUL_trans();
    void gen_backing_up();
    void gen_bu_action();

protected:
    void gen_tables_shape() override;

private:
    // The full-speed transition records as the scanner holds them (see
    // prepare_transition_table).
    struct TransitionTable {
        std::vector<int> base, nxt, chk;
    };

    int end_of_buffer_action();
    const char* int_decl(bool wide);
    bool trans_offset_is_wide();
    const char* trans_offset_type();
    int total_states();
    bool nul_table_exists();
    bool seven_bit();
    bool backing_up_needed();
    int accepting_rule(int state);
    const char* previous_state_call();
    const char* char_map();
    void write_record(yytbl_data_ptr td, const char* failure);
    void write_record(yytbl_data* td, const char* failure);
    void write_full_table_record();
    void add_map_line(const char* id, const char* array, const char* type);
    void set_indent(int level);
    bool high_bytes_flagged();
    int transition_table_size();
    TransitionTable prepare_transition_table();
    void transition_record(const TransitionTable& tt, int i, int* verify, int* next);
    void gen_acclist(std::vector<int>& acc_array);
    void gen_accept(const std::vector<int>& acc_array);
    void gen_meta();
    void gen_int_table(yytbl_id id, const char* id_name, const char* name, bool wide,
                       const std::vector<int>& values, int n, const char* failure);
    std::string class_of_c();
    void indent_line(const std::string& line);
    void gen_high_byte_exit(const char* otherwise = "break;");
    bool high_bytes_starts();
    bool high_bytes_rows();
    void gen_high_bytes_rows();
    std::string full_row(const char* state);
    void gen_full_self_walk(bool checked);
    int high_bytes_action();
    void gen_high_bytes_state();
    void gen_high_bytes_match();
    void gen_fast_walk(bool checked);
    template <typename Walk>
    void gen_flagged_walks(const Walk& walk, bool checked);
    void gen_compressed_back_up();
    void gen_compressed_step(bool carried_base, const char* state = "yy_current_state",
                             const char* state_base = "yy_b");
    void gen_compressed_self_loop(bool carried_base);
    void gen_fast_self_loop(const std::string& next, const std::string& stays);
    void gen_read_class();
    void gen_reject_match();
    void gen_find_rule();
    bool int_yyleng();
    std::string to_yyleng_type(const std::string& offset);
    std::string yyleng_as_int();
    std::string yyleng_as_size();
    void gen_yyleng_setup();
    void gen_yytext_copy();
    void gen_trans_info_struct();
    void gen_tables();
    void gen_nul_trans_table();
    void gen_rule_linenum_table();
    const char* lineno_count_start();
    void gen_reject_macros();
    void gen_yymore_macros();
    void gen_yytext_decl();
    void gen_section4();
    void gen_yy_input();
    void gen_rule_setup();
    void gen_yymore_len();
    void gen_yylineno_update();
    void gen_debug_trace();
    void gen_actions();
    void gen_nul_jam_position();
    void gen_input_bol_update();

    // The records written from, read only.
    const Specification& specification;
    const RuleTable& rules;
    const EcsStore& ecs;
    const ScTable& scs;
    const DfaStore& dfa;
    const CompressedTables& tbl;
};

#endif
