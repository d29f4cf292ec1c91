// sym.h: symbol tables and start conditions (sym.cpp).
#ifndef SORN_SYM_H
#define SORN_SYM_H

#include <deque>
#include <string>

#include "ccl.h"

class NfaBuilder;

// --- symbol tables and start conditions (sym.cpp) --------------------------
// Chained hash tables keyed by name; new entries go to the head of their
// chain.  The strings of the entries are kept by their SymbolTables.
struct hash_entry {
    hash_entry* prev = nullptr;   // previous entry in the chain, null at its head
    hash_entry* next = nullptr;   // next entry, null at the end
    char* name = nullptr;         // key
    char* str_val = nullptr;      // definition text (name table), null for conditions
    int int_val = 0;              // condition number (condition table), 0 for definitions
};
using hash_table = hash_entry**;

// The names of one specification: its definitions and its start
// conditions.  The entries live in `entries` and their names and
// definitions in `texts`, whose elements never move (a moved record keeps
// them); a copy would point into the original, so there is none.
struct SymbolTables {
    hash_entry* ndtbl[NAME_TABLE_HASH_SIZE] = {};   // name definitions
    hash_entry* sctbl[START_COND_HASH_SIZE] = {};   // start conditions
    std::deque<hash_entry> entries;                 // storage of every entry
    std::deque<std::string> texts;                  // storage of their names and definitions

    char* keep(const char* str);                    // a copy of str in texts

    SymbolTables() = default;
    SymbolTables(SymbolTables&&) = default;
    SymbolTables& operator=(SymbolTables&&) = default;
    SymbolTables(const SymbolTables&) = delete;
    SymbolTables& operator=(const SymbolTables&) = delete;
};

// Start conditions are numbered 1..lastsc (1 = INITIAL); row 0 is unused.
// The five arrays have current_max_scs rows and grow by 40 (scextend).
struct ScTable {
    std::vector<int> scset;      // [sc] epsilon state the condition's rules hang from
    std::vector<int> scbol;      // [sc] same, for rules anchored with '^'
    std::vector<int> scxclu;     // [sc] exclusive (%x)
    std::vector<int> sceof;      // [sc] an <<EOF>> rule was given
    std::vector<char*> scname;   // [sc] name (kept in the SymbolTables' texts)
    int lastsc = 0;              // conditions so far
    int current_max_scs = 0;     // size of the five arrays (40, +40)
    int growths = 0;             // times the five arrays grew (counted by -v)
};

int hashfunct(const char* str, int hash_size);   // bucket of str
int addsym(std::deque<hash_entry>& entries, char* sym, char* str_def, int int_def, hash_table table,
           int table_size);    // 0 inserted, -1 already there
hash_entry* findsym(const char* sym, hash_table table, int table_size);  // never null
void ndinstal(SymbolTables& symbols, const char* name,
              const unsigned char* definition);  // name definition
// The definition text of a name, null if it is undefined.
const unsigned char* ndlookup(const SymbolTables& symbols, const char* nd);
// Declares a start condition in the tables and in scs, with its two
// epsilon states made by build.
void scinstal(NfaBuilder& build, SymbolTables& symbols, ScTable& scs, const char* str, int xcluflg);
int sclookup(const SymbolTables& symbols, const char* str);   // condition number, 0 if undeclared
void scextend(ScTable& scs);                     // grow the condition table by 40
// all_lower and all_upper are declared with the string helpers (misc.h).

#endif
