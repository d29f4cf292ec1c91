// sym.cpp: the name-definition and start-condition tables.
//
// Both are chained hash tables of 101 buckets that never rehash; a new entry
// goes to the head of its chain.  A lookup of a missing name yields one
// shared empty entry, so callers read a missing definition as a null text
// and an undeclared start condition as number 0.  Entries live in the
// SymbolTables record, and so do the strings they point to.
//
// Each start condition also owns a row of the start-condition table, whose
// two epsilon states are where the parser hangs the condition's rules.
#include <deque>
#include <new>
#include <string>

#include "sorndef.h"

namespace {

constexpr int MAX_SCS_INCREMENT = 40;   // growth step of the start-condition table

const hash_entry empty_entry{};          // what a failed lookup yields

}   // namespace

char* SymbolTables::keep(const char* str)
{
    texts.emplace_back(str);
    return &texts.back()[0];
}

// h = (2h + c) mod hash_size over the unsigned bytes of str.
int hashfunct(const char* str, int hash_size)
{
    int hashval = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(str); *p; ++p)
        hashval = ((hashval << 1) + *p) % hash_size;
    return hashval;
}

// Inserts sym (not copied) at the head of its chain unless it is present.
int addsym(std::deque<hash_entry>& entries, char* sym, char* str_def, int int_def, hash_table table,
           int table_size)
{
    const int hash_val = hashfunct(sym, table_size);
    hash_entry* successor = table[hash_val];

    for (hash_entry* sym_entry = successor; sym_entry; sym_entry = sym_entry->next)
        if (std::strcmp(sym, sym_entry->name) == 0)
            return -1;

    hash_entry* new_entry;
    try {
        new_entry = &entries.emplace_back();
    } catch (const std::bad_alloc&) {
        sornfatal(_("symbol table memory allocation failed"));
    }

    if (successor)
        successor->prev = new_entry;
    new_entry->next = successor;
    new_entry->prev = nullptr;
    new_entry->name = sym;
    new_entry->str_val = str_def;
    new_entry->int_val = int_def;
    table[hash_val] = new_entry;
    return 0;
}

// The entry of sym, or the shared empty entry (never to be written).
hash_entry* findsym(const char* sym, hash_table table, int table_size)
{
    for (hash_entry* e = table[hashfunct(sym, table_size)]; e; e = e->next)
        if (std::strcmp(sym, e->name) == 0)
            return e;
    return const_cast<hash_entry*>(&empty_entry);
}

// Records a name definition; a second one for the same name is an error and
// the first stays in force.
void ndinstal(SymbolTables& symbols, const char* name, const unsigned char* definition)
{
    char* name_copy = symbols.keep(name);
    char* def_copy = symbols.keep(reinterpret_cast<const char*>(definition));
    if (addsym(symbols.entries, name_copy, def_copy, 0, symbols.ndtbl, NAME_TABLE_HASH_SIZE))
        synerr(_("name defined twice"));
}

const unsigned char* ndlookup(const SymbolTables& symbols, const char* nd)
{
    return reinterpret_cast<const unsigned char*>(
        findsym(nd, const_cast<hash_table>(symbols.ndtbl), NAME_TABLE_HASH_SIZE)->str_val);
}

// Declares start condition lastsc + 1 with its two epsilon states.  A name
// declared twice still consumes a row, but keeps denoting the first one.
void scinstal(NfaBuilder& build, SymbolTables& symbols, ScTable& scs, const char* str, int xcluflg)
{
    if (++scs.lastsc >= scs.current_max_scs)
        scextend(scs);

    scs.scname[scs.lastsc] = symbols.keep(str);

    if (addsym(symbols.entries, scs.scname[scs.lastsc], nullptr, scs.lastsc, symbols.sctbl,
               START_COND_HASH_SIZE))
        format_pinpoint_message(_("start condition %s declared twice"), str);

    scs.scset[scs.lastsc] = build.mkstate(EPS_SYMBOL);
    scs.scbol[scs.lastsc] = build.mkstate(EPS_SYMBOL);
    scs.scxclu[scs.lastsc] = xcluflg;
    scs.sceof[scs.lastsc] = false;
}

int sclookup(const SymbolTables& symbols, const char* str)
{
    return findsym(str, const_cast<hash_table>(symbols.sctbl), START_COND_HASH_SIZE)->int_val;
}

void scextend(ScTable& scs)
{
    scs.current_max_scs += MAX_SCS_INCREMENT;
    ++scs.growths;
    reallocate_array(scs.scset, scs.current_max_scs);
    reallocate_array(scs.scbol, scs.current_max_scs);
    reallocate_array(scs.scxclu, scs.current_max_scs);
    reallocate_array(scs.sceof, scs.current_max_scs);
    reallocate_array(scs.scname, scs.current_max_scs);
}
