// tables.cpp: writing table sets to a tables file.
//
// Every integer goes out big-endian one byte at a time, so the file is the
// same on every host.  The set's size (th_ssize) is known only at the end;
// instead of a final fix-up, the header field is rewritten after each
// record, so the file on disk is a complete set at every step.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sorndef.h"
#include "tables.h"

namespace {

constexpr int TABLE_HEADER_FIXED = 14;   // th_magic, th_hsize, th_ssize, th_flags
constexpr int RECORD_HEADER_SIZE = 12;   // td_id, td_flags, td_hilen, td_lolen
constexpr sorn_uint16_t WIDTH_FLAGS = YYTD_DATA8 | YYTD_DATA16 | YYTD_DATA32;

// Element width in bytes given by the flags: 1, 2, else 4.
int element_size(sorn_uint16_t flags)
{
    if (flags & YYTD_DATA8)
        return 1;
    if (flags & YYTD_DATA16)
        return 2;
    return 4;
}

sorn_uint16_t width_flag(int size) { return size == 1 ? YYTD_DATA8 : size == 2 ? YYTD_DATA16 : YYTD_DATA32; }

// Writes len bytes; counts them on success.
int write_bytes(yytbl_writer* wr, const unsigned char* bytes, int len)
{
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(len), wr->out) != static_cast<std::size_t>(len))
        return -1;
    wr->total_written += static_cast<sorn_uint32_t>(len);
    return len;
}

// A write or seek of the tables file failed: one message, then the run
// ends (and the half-written file is removed).
[[noreturn]] void write_failed(const yytbl_writer* wr)
{
    const int error = errno;
    lerrsf_errno(_("error writing tables file %s"), wr->name.empty() ? "<tables>" : wr->name.c_str(),
                 error ? error : EIO);
}

}   // namespace

int yytbl_writer_init(yytbl_writer* wr, FILE* out)
{
    wr->out = out;
    wr->total_written = 0;
    wr->records.clear();
    return 0;
}

// The header of a set named `name`; th_hsize covers both texts and the
// padding to 8 bytes.
int yytbl_hdr_init(yytbl_hdr* th, const char* version_str, const char* name)
{
    *th = yytbl_hdr{};
    th->th_magic = YYTBL_MAGIC;
    const std::size_t hsize = TABLE_HEADER_FIXED + std::strlen(version_str) + 1 + std::strlen(name) + 1;
    th->th_hsize = static_cast<sorn_uint32_t>((hsize + 7) & ~static_cast<std::size_t>(7));
    th->th_ssize = 0;
    th->th_flags = 0;
    th->th_version = version_str;
    th->th_name = name;
    return 0;
}

// Writes the header, remembering where th_ssize lies for the rewrites.
int yytbl_hdr_fwrite(yytbl_writer* wr, const yytbl_hdr* th)
{
    int bwritten = 0;

    if (yytbl_write32(wr, th->th_magic) < 0 || yytbl_write32(wr, th->th_hsize) < 0)
        write_failed(wr);
    bwritten += 8;

    if (std::fgetpos(wr->out, &wr->th_ssize_pos) != 0)
        write_failed(wr);

    if (yytbl_write32(wr, th->th_ssize) < 0 || yytbl_write16(wr, th->th_flags) < 0)
        write_failed(wr);
    bwritten += 6;

    int sz = static_cast<int>(th->th_version.size()) + 1;
    int rv = yytbl_writen(wr, th->th_version.c_str(), sz);
    if (rv != sz)
        write_failed(wr);
    bwritten += rv;

    sz = static_cast<int>(th->th_name.size()) + 1;
    rv = yytbl_writen(wr, th->th_name.c_str(), sz);
    if (rv != sz)
        write_failed(wr);
    bwritten += rv;

    rv = yytbl_write_pad64(wr);
    if (rv < 0)
        write_failed(wr);
    bwritten += rv;

    if (bwritten != static_cast<int>(th->th_hsize))
        write_failed(wr);

    return bwritten;
}

int yytbl_data_init(yytbl_data* td, enum yytbl_id id)
{
    *td = yytbl_data{};
    td->td_id = static_cast<sorn_uint16_t>(id);
    td->td_flags = YYTD_DATA32;
    return 0;
}

// A record on the heap; the builder holds it until yytbl_data_destroy
// (usually through yytbl_data_ptr).
yytbl_data* yytbl_data_create(enum yytbl_id id)
{
    auto td = std::make_unique<yytbl_data>();
    yytbl_data_init(td.get(), id);
    return td.release();
}

// Zeroed element storage at the record's current width.
void yytbl_data_alloc(yytbl_data* td, int num_elements)
{
    const std::size_t n = num_elements > 0 ? static_cast<std::size_t>(num_elements) : 1;
    td->td_data.assign(n * static_cast<std::size_t>(element_size(td->td_flags)), 0);
}

// Releases a record made by yytbl_data_create, with its data.
int yytbl_data_destroy(yytbl_data* td)
{
    std::unique_ptr<yytbl_data> owned(td);
    return 0;
}

sorn_int32_t yytbl_data_geti(const yytbl_data* td, int i)
{
    const unsigned char* p = td->td_data.data();
    switch (element_size(td->td_flags)) {
    case 1: {
        sorn_int8_t v;
        std::memcpy(&v, p + i, sizeof v);
        return v;
    }
    case 2: {
        sorn_int16_t v;
        std::memcpy(&v, p + 2 * static_cast<std::size_t>(i), sizeof v);
        return v;
    }
    default: {
        sorn_int32_t v;
        std::memcpy(&v, p + 4 * static_cast<std::size_t>(i), sizeof v);
        return v;
    }
    }
}

void yytbl_data_seti(yytbl_data* td, int i, sorn_int32_t newval)
{
    unsigned char* p = td->td_data.data();
    switch (element_size(td->td_flags)) {
    case 1: {
        const auto v = static_cast<sorn_int8_t>(newval);
        std::memcpy(p + i, &v, sizeof v);
        break;
    }
    case 2: {
        const auto v = static_cast<sorn_int16_t>(newval);
        std::memcpy(p + 2 * static_cast<std::size_t>(i), &v, sizeof v);
        break;
    }
    default: std::memcpy(p + 4 * static_cast<std::size_t>(i), &newval, sizeof newval); break;
    }
}

// The narrowest width that holds the largest absolute value.
int min_int_size(const yytbl_data* td)
{
    const sorn_uint32_t total_len = yytbl_calc_total_len(td);
    sorn_uint32_t max = 0;
    for (sorn_uint32_t i = 0; i < total_len; ++i) {
        const sorn_int32_t v = yytbl_data_geti(td, static_cast<int>(i));
        const sorn_uint32_t a = v < 0 ? 0u - static_cast<sorn_uint32_t>(v) : static_cast<sorn_uint32_t>(v);
        if (a > max)
            max = a;
    }
    if (max <= 127)
        return 1;
    if (max <= 32767)
        return 2;
    return 4;
}

// Re-stores the elements at min_int_size, keeping the non-width flags.
void yytbl_data_compress(yytbl_data* td)
{
    const int newsz = min_int_size(td);
    const int oldsz = element_size(td->td_flags);
    if (newsz == oldsz)
        return;
    if (newsz > oldsz)
        internal_error_at(_("detected negative compression"));

    const sorn_uint32_t total_len = yytbl_calc_total_len(td);
    yytbl_data newtbl;
    newtbl.td_id = td->td_id;
    newtbl.td_hilen = td->td_hilen;
    newtbl.td_lolen = td->td_lolen;
    newtbl.td_flags = static_cast<sorn_uint16_t>((td->td_flags & ~WIDTH_FLAGS) | width_flag(newsz));
    yytbl_data_alloc(&newtbl, static_cast<int>(total_len));

    for (sorn_uint32_t i = 0; i < total_len; ++i)
        yytbl_data_seti(&newtbl, static_cast<int>(i), yytbl_data_geti(td, static_cast<int>(i)));

    *td = std::move(newtbl);
}

// Appends one record and its padding, then rewrites th_ssize with the size
// of the set so far.
int yytbl_data_fwrite(yytbl_writer* wr, yytbl_data* td)
{
    int bwritten = 0;

    if (yytbl_write16(wr, td->td_id) < 0 || yytbl_write16(wr, td->td_flags) < 0 ||
        yytbl_write32(wr, td->td_hilen) < 0 || yytbl_write32(wr, td->td_lolen) < 0)
        write_failed(wr);
    bwritten += RECORD_HEADER_SIZE;
    wr->records.push_back({td->td_id, td->td_hilen, td->td_lolen});

    const sorn_uint32_t total_len = yytbl_calc_total_len(td);
    const int width = element_size(td->td_flags);
    for (sorn_uint32_t i = 0; i < total_len; ++i) {
        const sorn_int32_t v = yytbl_data_geti(td, static_cast<int>(i));
        int rv;
        switch (width) {
        case 1: rv = yytbl_write8(wr, static_cast<sorn_uint8_t>(v)); break;
        case 2: rv = yytbl_write16(wr, static_cast<sorn_uint16_t>(v)); break;
        case 4: rv = yytbl_write32(wr, static_cast<sorn_uint32_t>(v)); break;
        default: internal_error_at(_("invalid td_flags detected"));
        }
        if (rv < 0)
            write_failed(wr);
        bwritten += rv;
    }

    if (static_cast<sorn_uint32_t>(bwritten) != RECORD_HEADER_SIZE + total_len * width)
        internal_error_at(_("insanity detected"));

    const int pad = yytbl_write_pad64(wr);
    if (pad < 0)
        write_failed(wr);
    bwritten += pad;

    std::fpos_t pos;
    if (std::fgetpos(wr->out, &pos) != 0 || std::fsetpos(wr->out, &wr->th_ssize_pos) != 0 ||
        yytbl_write32(wr, wr->total_written) < 0 || std::fsetpos(wr->out, &pos) != 0)
        write_failed(wr);
    // The rewrite added nothing to the file's length.
    wr->total_written -= 4;

    return bwritten;
}

int yytbl_write8(yytbl_writer* wr, sorn_uint8_t v) { return write_bytes(wr, &v, 1); }

int yytbl_write16(yytbl_writer* wr, sorn_uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return write_bytes(wr, b, 2);
}

int yytbl_write32(yytbl_writer* wr, sorn_uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return write_bytes(wr, b, 4);
}

int yytbl_writen(yytbl_writer* wr, const void* v, int len)
{
    return write_bytes(wr, static_cast<const unsigned char*>(v), len);
}

// Zero bytes up to the next multiple of 8 from the start of the set.
int yytbl_write_pad64(yytbl_writer* wr)
{
    int bwritten = 0;
    while (wr->total_written % 8 != 0) {
        if (yytbl_write8(wr, 0) < 0)
            return -1;
        ++bwritten;
    }
    return bwritten;
}
