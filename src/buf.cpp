// buf.cpp: Buf, the growable arrays that hold collected text (the -D
// definitions, m4 definitions) until its place in the output comes.
//
// A Buf's storage always ends on a 512-byte boundary when the element size
// divides 512, so that appending one character at a time reallocates only
// every 512 characters.
#include <cstdio>
#include <cstring>
#include <string>

#include "sorndef.h"

Buf userdef_buf;
Buf m4defs_buf;

namespace {

// Makes room for n_elem more elements.  The new capacity is exactly what
// is needed, rounded up so that the storage ends on a 512-byte boundary.
void buf_reserve(Buf* buf, int n_elem)
{
    if (buf->nelts + n_elem <= buf->nmax)
        return;
    int n_alloc = buf->nelts + n_elem;
    std::size_t bytes = static_cast<std::size_t>(n_alloc) * buf->elt_size;
    if (bytes % 512 != 0 && buf->elt_size < 512)
        n_alloc += static_cast<int>((512 - bytes % 512) / buf->elt_size);
    int total = static_cast<int>(static_cast<std::size_t>(n_alloc) * buf->elt_size);
    if (!buf->elts)
        allocate_array(buf->storage, total);
    else
        reallocate_array(buf->storage, total);
    buf->elts = buf->storage.data();
    buf->nmax = n_alloc;
}

// Appends a string the list will own.
Buf* buf_append_owned(Buf* buf, std::unique_ptr<char[]> str)
{
    char* p = str.get();
    buf->owned.push_back(std::move(str));
    return buf_append(buf, &p, 1);
}

std::unique_ptr<char[]> format_owned(const char* fmt, const char* a)
{
    int n = std::snprintf(nullptr, 0, fmt, a);
    auto str = std::make_unique<char[]>(static_cast<std::size_t>(n < 0 ? 0 : n) + 1);
    std::snprintf(str.get(), static_cast<std::size_t>(n < 0 ? 0 : n) + 1, fmt, a);
    return str;
}

std::unique_ptr<char[]> format_owned(const char* fmt, const char* a, const char* b)
{
    int n = std::snprintf(nullptr, 0, fmt, a, b);
    auto str = std::make_unique<char[]>(static_cast<std::size_t>(n < 0 ? 0 : n) + 1);
    std::snprintf(str.get(), static_cast<std::size_t>(n < 0 ? 0 : n) + 1, fmt, a, b);
    return str;
}

}  // namespace

Buf* buf_init(Buf* buf, std::size_t elem_size)
{
    buf->storage.clear();
    buf->storage.shrink_to_fit();
    buf->owned.clear();
    buf->elts = nullptr;
    buf->nelts = 0;
    buf->elt_size = elem_size;
    buf->nmax = 0;
    return buf;
}

Buf* buf_append(Buf* buf, const void* ptr, int n_elem)
{
    if (!ptr || n_elem <= 0)
        return buf;
    // The source may lie in this very buffer, which growth can move.
    std::vector<unsigned char> copy;
    const unsigned char* src = static_cast<const unsigned char*>(ptr);
    std::size_t nbytes = static_cast<std::size_t>(n_elem) * buf->elt_size;
    if (!buf->storage.empty() && src >= buf->storage.data() &&
        src < buf->storage.data() + buf->storage.size()) {
        copy.assign(src, src + nbytes);
        src = copy.data();
    }
    buf_reserve(buf, n_elem);
    std::memcpy(buf->storage.data() + static_cast<std::size_t>(buf->nelts) * buf->elt_size, src, nbytes);
    buf->nelts += n_elem;
    return buf;
}

// Appends n characters and keeps a NUL after them that nelts does not
// count; the next append overwrites it.  (Room for n + 1 elements is made,
// as for an append of n + 1, but the terminator written is always a NUL,
// never the character that follows the n in str.)
Buf* buf_strnappend(Buf* buf, const char* str, int n)
{
    if (!str || n < 0)
        return buf;
    std::string piece(str, static_cast<std::size_t>(n));
    buf_append(buf, piece.c_str(), n + 1);
    buf->nelts--;
    return buf;
}

Buf* buf_strappend(Buf* buf, const char* str)
{
    return buf_strnappend(buf, str, static_cast<int>(std::strlen(str)));
}

Buf* buf_prints(Buf* buf, const char* fmt, const char* s)
{
    std::unique_ptr<char[]> t;
    std::size_t size = std::strlen(fmt) + std::strlen(s) + 1;
    try {
        t = std::make_unique<char[]>(size);
    } catch (const std::bad_alloc&) {
        sornfatal(_("Allocation of buffer to print string failed"));
    }
    std::snprintf(t.get(), size, fmt, s);
    return buf_strappend(buf, t.get());
}

Buf* buf_strdefine(Buf* buf, const char* str, const char* def)
{
    buf_strappend(buf, "#define ");
    buf_strappend(buf, " ");
    buf_strappend(buf, str);
    buf_strappend(buf, " ");
    buf_strappend(buf, def);
    buf_strappend(buf, "\n");
    return buf;
}

Buf* buf_linedir(Buf* buf, const char* filename, int lineno)
{
    std::string directive =
        "#line " + std::to_string(lineno) + " \"" + directive_file_name(filename) + "\"\n";
    return buf_strappend(buf, directive.c_str());
}

Buf* buf_m4_define(Buf* buf, const char* def, const char* val)
{
    return buf_append_owned(buf, format_owned("m4_define( [[%s]], [[%s]])m4_dnl\n", def, val ? val : ""));
}

Buf* buf_m4_undefine(Buf* buf, const char* def)
{
    return buf_append_owned(buf, format_owned("m4_undefine( [[%s]])m4_dnl\n", def));
}

void buf_print_strings(Buf* buf, FILE* out)
{
    if (!buf || !out)
        return;
    for (int i = 0; i < buf->nelts; ++i) {
        const char* s = buf->string_at(i);
        if (s)
            std::fprintf(out, "%s", s);
    }
}
