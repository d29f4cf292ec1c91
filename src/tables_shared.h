// tables_shared.h: the serialized-table records and codes that the generator
// and the generated scanner's loader agree on.
//
// A tables file holds table sets; each set is a header followed by one
// record per table, every multi-byte integer big-endian and every record
// padded to a multiple of 8 bytes from the start of the set:
//
//   header:  th_magic(4) th_hsize(4) th_ssize(4) th_flags(2)
//            th_version NUL, th_name NUL, zero padding up to th_hsize
//   record:  td_id(2) td_flags(2) td_hilen(4) td_lolen(4)
//            yytbl_calc_total_len integers of the flagged width, padding
#ifndef SORN_TABLES_SHARED_H
#define SORN_TABLES_SHARED_H

#include <string>
#include <vector>

#include "sornint.h"

constexpr sorn_uint32_t YYTBL_MAGIC = 0x5A17C0DE;   // first four bytes of every set

// Which scanner array a record fills.
enum yytbl_id {
    YYTD_ID_ACCEPT = 0x01,               // yy_accept
    YYTD_ID_BASE = 0x02,                 // yy_base
    YYTD_ID_CHK = 0x03,                  // yy_chk
    YYTD_ID_DEF = 0x04,                  // yy_def
    YYTD_ID_EC = 0x05,                   // yy_ec
    YYTD_ID_META = 0x06,                 // yy_meta
    YYTD_ID_NUL_TRANS = 0x07,            // yy_NUL_trans
    YYTD_ID_NXT = 0x08,                  // yy_nxt (two-dimensional for full tables)
    YYTD_ID_RULE_CAN_MATCH_EOL = 0x09,   // yy_rule_can_match_eol
    YYTD_ID_START_STATE_LIST = 0x0A,     // yy_start_state_list
    YYTD_ID_TRANSITION = 0x0B,           // yy_transition
    YYTD_ID_ACCLIST = 0x0C               // yy_acclist
};

// Bits of td_flags.  The width bits exclude each other, and so do the last
// two.
enum yytbl_flags {
    YYTD_DATA8 = 0x01,    // elements are signed 8-bit
    YYTD_DATA16 = 0x02,   // elements are signed 16-bit
    YYTD_DATA32 = 0x04,   // elements are signed 32-bit
    YYTD_PTRANS = 0x08,   // elements index yy_transition; the loader makes them pointers
    YYTD_STRUCT = 0x10    // elements pair up as (check, next) transition entries
};

// Header of a table set.
struct yytbl_hdr {
    sorn_uint32_t th_magic;    // YYTBL_MAGIC
    sorn_uint32_t th_hsize;    // header bytes: 14 + both texts with NULs, rounded up to 8
    sorn_uint32_t th_ssize;    // bytes of the whole set, header included
    sorn_uint16_t th_flags;    // 0
    std::string th_version;    // generator version, e.g. "2.5.37"
    std::string th_name;       // set name: prefix + "tables"
};

// One table.  The record owns td_data, whose element width the flags give.
struct yytbl_data {
    sorn_uint16_t td_id = 0;             // yytbl_id
    sorn_uint16_t td_flags = 0;          // yytbl_flags
    sorn_uint32_t td_hilen = 0;          // rows, 0 for a one-dimensional table
    sorn_uint32_t td_lolen = 0;          // elements per row (or of the whole table)
    std::vector<unsigned char> td_data;  // the elements, row by row, at the flagged width
};

// Integers in the table: td_lolen, times td_hilen when that is above 0,
// doubled for the transition table's (check, next) pairs.
sorn_uint32_t yytbl_calc_total_len(const yytbl_data* tbl);

#endif
