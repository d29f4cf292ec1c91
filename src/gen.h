// gen.h: code generation (gen.cpp) and the built-in skeleton (skel.cpp).
#ifndef SORN_GEN_H
#define SORN_GEN_H

#include "dfa.h"

// ===========================================================================
// SECTION code generation (gen.cpp) and the built-in skeleton (skel.cpp)
// ===========================================================================
extern const char* skel[];   // built-in skeleton lines, null-terminated

// Statistics counters of the table writer (reset by sorninit, read by -v).
extern int nummt;            // empty (zero-check) slots of the compressed yy_chk
extern int tmpuses;          // yy_def entries that refer to a template

// Writes everything of the scanner after stop-point 1: skeleton sections
// 1..19 with the tables, the matching code, the actions, and finally the
// user-code section (copied by a second call of sornscan).  Runs once.
void make_tables();
void gen_tables_shape();               // the loader's dims and constants (after YYTABLES_NAME)

// Declaration formats of the table arrays: with gentables on, a sized
// initialiser whose element 0 is the literal 0; with it off, a null pointer
// the tables loader fills in.  Filled with (name, element count).
const char* get_int16_decl();
const char* get_int32_decl();
const char* get_state_decl();

// Table writers (also usable on their own once the DFA is built).
struct yytbl_data;
void genecs();                        // yy_ec
void genftbl();                       // full: yy_accept (+ yy_ec)
void genctbl();                       // fast full: yy_transition, yy_start_state_list (+ yy_ec)
void gentabs();                       // compressed: every table (writes its own records)
void geneoltbl();                     // yy_rule_can_match_eol (only with yylineno)
yytbl_data* mkecstbl();               // new records for the tables file (tables.h),
yytbl_data* mkftbl();                 // owned by the caller (wrap in yytbl_data_ptr);
yytbl_data* mkctbl();                 // each also adds its map line to yydmap_buf
yytbl_data* mkssltbl();
yytbl_data* mkeoltbl();

// Matching-code emitters, writing at the current indent_level.
void gen_start_state();
void gen_next_match();
bool high_bytes_flagged();            // the runtime keeps yy_high_bytes (M4_YY_HIGH_BYTES_FLAG)
void gen_find_action();
void gen_next_state(int worry_about_NULs);
void gen_next_compressed_state(const char* char_map);
void gen_NUL_trans();
void gen_backing_up();
void gen_bu_action();

#endif
