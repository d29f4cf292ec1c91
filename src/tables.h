// tables.h: the tables-file writer.
//
// begin_output opens the file, initialises the emitter's writer
// (Emitter::tableswr) and writes the set header; each table builder then
// makes a record (yytbl_data_create or yytbl_data_init, yytbl_data_alloc, yytbl_data_seti),
// narrows it with yytbl_data_compress, appends it with yytbl_data_fwrite and
// frees it with yytbl_data_destroy.  After every record the header's
// th_ssize is rewritten, so the file is always a complete set.
//
// A failed write or seek ends the run with one message naming the file and
// the system's reason; inconsistent records end it as internal errors.
#ifndef SORN_TABLES_H
#define SORN_TABLES_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tables_shared.h"

struct yytbl_writer {
    FILE* out = nullptr;              // the open tables file (binary, seekable)
    sorn_uint32_t total_written = 0;  // bytes of the set written so far
    std::fpos_t th_ssize_pos{};       // file position of the header's th_ssize
    std::string name;                 // the file's name, for the message of a failed write
    // Id and dimensions of each record written, in order: the generated
    // loader holds a tables file to exactly these.
    struct record_dims {
        sorn_uint16_t id;
        sorn_uint32_t hilen;
        sorn_uint32_t lolen;
    };
    std::vector<record_dims> records;
};

int yytbl_writer_init(yytbl_writer* wr, FILE* out);
int yytbl_hdr_init(yytbl_hdr* th, const char* version_str, const char* name);
int yytbl_hdr_fwrite(yytbl_writer* wr, const yytbl_hdr* th);   // bytes written
int yytbl_data_init(yytbl_data* td, enum yytbl_id id);          // empty, YYTD_DATA32
yytbl_data* yytbl_data_create(enum yytbl_id id);                // a new record, as init
void yytbl_data_alloc(yytbl_data* td, int num_elements);        // zeroed td_data at the flagged width
int yytbl_data_destroy(yytbl_data* td);                         // frees td_data and the record
void yytbl_data_compress(yytbl_data* td);                       // narrow to min_int_size
int yytbl_data_fwrite(yytbl_writer* wr, yytbl_data* td);        // record bytes, or -1
int yytbl_write8(yytbl_writer* wr, sorn_uint8_t v);             // 1, or -1
int yytbl_write16(yytbl_writer* wr, sorn_uint16_t v);           // 2, or -1
int yytbl_write32(yytbl_writer* wr, sorn_uint32_t v);           // 4, or -1
int yytbl_writen(yytbl_writer* wr, const void* v, int len);     // len, or -1
int yytbl_write_pad64(yytbl_writer* wr);                        // 0..7 zero bytes, or -1
sorn_int32_t yytbl_data_geti(const yytbl_data* td, int i);      // element i, signed
void yytbl_data_seti(yytbl_data* td, int i, sorn_int32_t newval);
int min_int_size(const yytbl_data* td);                         // 1, 2 or 4 bytes

// Owning handle for a record made by yytbl_data_create.
struct yytbl_data_deleter {
    void operator()(yytbl_data* td) const { yytbl_data_destroy(td); }
};
using yytbl_data_ptr = std::unique_ptr<yytbl_data, yytbl_data_deleter>;

#endif
