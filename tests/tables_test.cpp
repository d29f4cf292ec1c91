// Tests of the tables-file writer (tables.cpp): the bytes it puts in the
// file, the narrowing of records, and the running th_ssize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sorndef.h"
#include "tables.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A seekable scratch file with a writer on it.
struct ScratchFile {
    // tmpfile() opens for both reading and writing and the file vanishes on fclose(), so nothing
    // needs deleting. The writer borrows this handle; the struct closes it.
    FILE* f = std::tmpfile();
    yytbl_writer wr;
    ScratchFile() { yytbl_writer_init(&wr, f); }
    ~ScratchFile() { std::fclose(f); }

    // Reads the whole file without disturbing the writer. The flush brings buffered bytes into the
    // count, and the old position is restored at the end so that the next record is appended where
    // the last one stopped.
    Bytes contents()
    {
        std::fflush(f);
        const long here = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        Bytes b(static_cast<std::size_t>(std::ftell(f)));
        std::rewind(f);
        EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
        std::fseek(f, here, SEEK_SET);
        return b;
    }

    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper, not
    // the calling test.
    void write_header()
    {
        yytbl_hdr th;
        yytbl_hdr_init(&th, "2.5.37", "yytables");
        // 14 fixed bytes, 7 for "2.5.37" and 9 for "yytables" with their terminators make 30,
        // padded to 32.
        ASSERT_EQ(yytbl_hdr_fwrite(&wr, &th), 32);
    }
};

// Each byte is widened to 32 unsigned bits before the shift, since a byte of 0x80 or more shifted
// by 24 would not fit an int. The caller must make sure that at + 3 is inside b.
sorn_uint32_t be32(const Bytes& b, std::size_t at)
{
    return (sorn_uint32_t{b[at]} << 24) | (sorn_uint32_t{b[at + 1]} << 16) | (sorn_uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// A 32-bit record holding `values`, as a table builder makes it.
yytbl_data_ptr make_record(yytbl_id id, sorn_uint32_t hilen, sorn_uint32_t lolen,
                           const std::vector<int>& values)
{
    yytbl_data_ptr td(yytbl_data_create(id));
    td->td_hilen = hilen;
    td->td_lolen = lolen;
    // The storage is sized from the values, not from the two lengths, so the caller has to make
    // them agree: 2 by 3 needs six values, and ten structs need twenty.
    yytbl_data_alloc(td.get(), static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        yytbl_data_seti(td.get(), static_cast<int>(i), values[i]);
    return td;
}

TEST(TablesWriter, HeaderBytes)
{
    ScratchFile file;
    file.write_header();
    const Bytes b = file.contents();
    const std::string texts = std::string("2.5.37") + '\0' + "yytables" + '\0';
    // Magic, header size 32, set size and flags, each big-endian, the last only two bytes wide.
    // The set size is still zero because no record has been written.
    Bytes expected = {0x5A, 0x17, 0xC0, 0xDE, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), texts.begin(), texts.end());
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(b, expected);
}

TEST(TablesWriter, HeaderSizeIsRoundedToEight)
{
    struct Case {
        const char* version;
        const char* name;
        sorn_uint32_t hsize;
    };
    // The size is 14 plus both texts with their terminators, rounded up to 8. "1" and "t" give 18,
    // so 24; "1234567" and "x" give exactly 24 and get no padding; one more character gives 25, so
    // 32.
    for (const Case& c : {Case{"2.5.37", "yytables", 32}, Case{"1", "t", 24}, Case{"1234567", "x", 24},
                          Case{"12345678", "x", 32}}) {
        yytbl_hdr th;
        yytbl_hdr_init(&th, c.version, c.name);
        EXPECT_EQ(th.th_magic, YYTBL_MAGIC);
        EXPECT_EQ(th.th_hsize, c.hsize) << c.version << " " << c.name;
    }
}

// Records: their size, padding, big-endian elements, and th_ssize kept
// equal to the file size after each one.
TEST(TablesWriter, RecordLayoutAndSetSize)
{
    ScratchFile file;
    file.write_header();

    // 300 does not fit in a byte, so the six values narrow to 16 bits: 12 bytes of record header
    // and 12 of data make 24, with no padding needed.
    auto nxt = make_record(YYTD_ID_NXT, 2, 3, {1, -2, 300, 0, 0x1234, 7});
    yytbl_data_compress(nxt.get());
    EXPECT_EQ(nxt->td_flags, YYTD_DATA16);
    EXPECT_EQ(yytbl_data_fwrite(&file.wr, nxt.get()), 24);
    Bytes b = file.contents();
    ASSERT_EQ(b.size(), 56u);
    // Offset 8 is th_ssize in the file header. The writer goes back to update it after a record:
    // 32 + 24 = 56.
    EXPECT_EQ(be32(b, 8), 56u);
    const Bytes record = {0x00, 0x08, 0x00, 0x02, 0,    0,    0,    2,    0,    0,    0,    3,
                          0x00, 0x01, 0xFF, 0xFE, 0x01, 0x2C, 0x00, 0x00, 0x12, 0x34, 0x00, 0x07};
    EXPECT_EQ(Bytes(b.begin() + 32, b.end()), record);

    // A high length of 0 marks a one-dimensional table. Five one-byte values after the 12-byte
    // header make 17, so 7 zero bytes follow to reach 24, and -1 is stored as 0xFF.
    auto ec = make_record(YYTD_ID_EC, 0, 5, {0, 1, 2, 1, -1});
    yytbl_data_compress(ec.get());
    EXPECT_EQ(ec->td_flags, YYTD_DATA8);
    EXPECT_EQ(yytbl_data_fwrite(&file.wr, ec.get()), 12 + 5 + 7);
    b = file.contents();
    ASSERT_EQ(b.size(), 80u);
    EXPECT_EQ(be32(b, 8), 80u);
    EXPECT_EQ(Bytes(b.begin() + 56, b.end()),
              (Bytes{0x00, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1, 2, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0}));

    // Not compressed, so the element keeps its four bytes and shows their order in the file. 12 +
    // 4 is already a multiple of 8.
    auto wide = make_record(YYTD_ID_BASE, 0, 1, {0x01020304});
    EXPECT_EQ(yytbl_data_fwrite(&file.wr, wide.get()), 16);
    b = file.contents();
    EXPECT_EQ(be32(b, 80 + 12), 0x01020304u);
    EXPECT_EQ(be32(b, 8), b.size());
    // The running total includes padding, but not the bytes rewritten when th_ssize is updated;
    // otherwise it would run ahead of the file size.
    EXPECT_EQ(file.wr.total_written, b.size());
}

TEST(TablesWriter, StructRecordsHoldPairs)
{
    auto trans = make_record(YYTD_ID_TRANSITION, 0, 10, std::vector<int>(20, 1));
    // With this flag td_lolen counts structs of two integers, so 10 entries mean 20 values.
    // Compression may change the width flag only and must leave this one set.
    trans->td_flags |= YYTD_STRUCT;
    EXPECT_EQ(yytbl_calc_total_len(trans.get()), 20u);
    yytbl_data_compress(trans.get());
    EXPECT_EQ(trans->td_flags, YYTD_DATA8 | YYTD_STRUCT);

    // Without the flag the total is the product of both lengths, 4 * 3.
    auto two_d = make_record(YYTD_ID_NXT, 4, 3, std::vector<int>(12, 0));
    EXPECT_EQ(yytbl_calc_total_len(two_d.get()), 12u);
}

TEST(TablesWriter, NarrowingKeepsValues)
{
    struct Case {
        std::vector<int> values;
        int size;
        sorn_uint16_t flag;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{0, 127, -127}, 1, YYTD_DATA8},
        {{0, 128}, 2, YYTD_DATA16},
        {{-128, 5}, 2, YYTD_DATA16},
        {{32767, -32767}, 2, YYTD_DATA16},
        {{-32768}, 4, YYTD_DATA32},
        {{40000, -3}, 4, YYTD_DATA32},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto td = make_record(YYTD_ID_DEF, 0, static_cast<sorn_uint32_t>(c.values.size()), c.values);
        // An unrelated flag, set to show that narrowing replaces the width bits and nothing else.
        td->td_flags |= YYTD_PTRANS;
        EXPECT_EQ(min_int_size(td.get()), c.size) << c.values[0];
        yytbl_data_compress(td.get());
        EXPECT_EQ(td->td_flags, c.flag | YYTD_PTRANS) << c.values[0];
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(yytbl_data_geti(td.get(), static_cast<int>(i)), c.values[i]);
    }
}

TEST(TablesWriter, FailedRecordHeaderIsReported)
{
    // A stream opened for reading refuses writes, which gives a write error without a full disk.
    FILE* ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    yytbl_writer wr;
    yytbl_writer_init(&wr, ro);
    wr.name = "ro.tables";
    auto td = make_record(YYTD_ID_EC, 0, 1, {1});
    // A record that cannot be written ends the run with one message.
    EXPECT_THROW(yytbl_data_fwrite(&wr, td.get()), sorn_exit);
    // The low-level call reports failure by returning -1, whereas the record writer above ends the
    // run. Neither may count bytes that did not reach the file.
    EXPECT_EQ(yytbl_write32(&wr, 1), -1);
    EXPECT_EQ(wr.total_written, 0u);
    std::fclose(ro);
}

// The whole program: a tables file is a header and records that fill it
// exactly, each padded to 8 bytes, for every table representation.
TEST(TablesFile, GeneratedSetsAreWellFormed)
{
    struct Case {
        std::vector<std::string> args;
        std::set<int> ids;   // records that must be there
    };
    const std::vector<Case> cases = {
        {{}, {YYTD_ID_ACCEPT, YYTD_ID_BASE, YYTD_ID_CHK, YYTD_ID_DEF, YYTD_ID_NXT, YYTD_ID_EC}},
        {{"-Cf"}, {YYTD_ID_ACCEPT, YYTD_ID_NXT}},
        {{"-CF"}, {YYTD_ID_TRANSITION, YYTD_ID_START_STATE_LIST}},
    };
    // The spec runs through the default, full and fast tables, whose required records differ. The
    // sets list only the records that must be present; others may appear.
    const std::string spec = "%option noyywrap\n%%\na+\treturn 1;\n[b-d]x\treturn 2;\n";
    for (const Case& c : cases) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/scan.l", spec);
        std::vector<std::string> args = c.args;
        // The names are relative and the program runs in dir, so its output lands next to scan.l.
        args.insert(args.end(), {"--tables-file=scan.tables", "-o", "scan.c", "scan.l"});
        const RunResult r = run_sorn(args, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;

        const std::string text = read_file(dir + "/scan.tables");
        const Bytes b(text.begin(), text.end());
        // be32() does not check its offsets, so the length is tested before the header is read.
        ASSERT_GE(b.size(), 32u);
        EXPECT_EQ(be32(b, 0), YYTBL_MAGIC);
        EXPECT_EQ(be32(b, 8), b.size());

        std::set<int> seen;
        // The first record starts at the header size stored at offset 4, not at a fixed place.
        std::size_t at = be32(b, 4);
        // A record header takes 12 bytes: two for the id, two for the flags and four for each
        // length.
        while (at + 12 <= b.size()) {
            const int id = (b[at] << 8) | b[at + 1];
            const int flags = (b[at + 2] << 8) | b[at + 3];
            const sorn_uint32_t hilen = be32(b, at + 4);
            const sorn_uint32_t lolen = be32(b, at + 8);
            const std::size_t width = (flags & YYTD_DATA8) ? 1 : (flags & YYTD_DATA16) ? 2 : 4;
            // A high length of 0 counts as one row, and transition records hold two integers per
            // entry.
            const std::size_t total =
                std::size_t{lolen} * (hilen ? hilen : 1) * (id == YYTD_ID_TRANSITION ? 2 : 1);
            seen.insert(id);
            at += 12 + total * width;
            // Moves to the next multiple of 8. Five one-byte elements in a record at 32 end at 49,
            // so the next record is at 56.
            at = (at + 7) / 8 * 8;
        }
        // Equality catches both faults: leftover bytes keep at below the size, and a length that
        // is too large carries it past the end.
        EXPECT_EQ(at, b.size()) << "records do not fill the set";
        for (int id : c.ids)
            EXPECT_TRUE(seen.count(id)) << "no record " << id << " with " << ::testing::PrintToString(c.args);
    }
}

// The self-loop variants (-Cs) change the match loop only: the tables,
// in the scanner and in a tables file, are those of the plain
// representation.
TEST(TablesFile, SelfLoopVariantsKeepTheTables)
{
    const std::string spec =
        "%option noyywrap\n%%\n'([^']|'')*'\treturn 1;\n[a-z]+\treturn 2;\n"
        "\"/*\"([^*]|\"*\"+[^*/])*\"*\"+\"/\"\treturn 3;\n";
    // The table arrays of a scanner: every `static yyconst ... = { ... } ;`
    // but the match loop's own (yy_rows, yy_high_bytes_...), which only
    // some representations have.
    auto arrays = [](const std::string& text) {
        std::string all;
        for (std::size_t at = text.find("\nstatic yyconst "); at != std::string::npos;
             at = text.find("\nstatic yyconst ", at + 1)) {
            const std::size_t line_end = text.find('\n', at + 1);
            const std::string head = text.substr(at, line_end - at);
            if (head.find(" yy_high_bytes_") != std::string::npos ||
                head.find(" yy_rows[") != std::string::npos)
                continue;
            // Both endings are searched for, and npos, being the largest value, loses to a real
            // match in min().
            const std::size_t end = std::min(text.find("};", at), text.find("} ;", at));
            // The brace must open before the ending found; otherwise the ending belongs to a later
            // array and the declaration has no initialiser of its own.
            if (end != std::string::npos && text.find('{', at) < end)
                all += text.substr(at, end + 3 - at);
        }
        return all;
    };
    for (const char* plain : {"-Cf", "-CF", "-Cfe", "-CFe", "-Cf -8"}) {
        std::string variant = plain;
        // The letter goes at the end of the first word: "-Cf" becomes "-Cfs", and "-Cf -8" becomes
        // "-Cfs -8".
        variant.insert(variant.find(' ') == std::string::npos ? variant.size() : variant.find(' '), "s");
        std::string tables[2], scanners[2];
        int i = 0;
        for (const std::string& opts : {std::string(plain), variant}) {
            const std::string dir = make_temp_dir();
            write_file(dir + "/scan.l", spec);
            std::vector<std::string> args;
            std::istringstream words(opts);
            for (std::string w; words >> w;)
                args.push_back(w);
            // The generator runs twice in the same directory, once with the tables in a file and
            // once with them in the scanner. The different output names keep the second run from
            // overwriting the first.
            std::vector<std::string> with_file = args;
            with_file.insert(with_file.end(), {"--tables-file=scan.tables", "-o", "loaded.c", "scan.l"});
            ASSERT_EQ(run_sorn(with_file, "", dir).status, 0) << opts;
            args.insert(args.end(), {"-o", "scan.c", "scan.l"});
            ASSERT_EQ(run_sorn(args, "", dir).status, 0) << opts;
            tables[i] = read_file(dir + "/scan.tables");
            scanners[i] = read_file(dir + "/scan.c");
            ++i;
        }
        // Two missing files would also compare equal, so the text must be shown to exist before
        // the comparison means anything.
        EXPECT_FALSE(tables[0].empty()) << plain;
        EXPECT_EQ(tables[0], tables[1]) << plain << " and " << variant;
        EXPECT_FALSE(arrays(scanners[0]).empty()) << plain;
        EXPECT_EQ(arrays(scanners[0]), arrays(scanners[1])) << plain << " and " << variant;
        // Guards against an ignored option: if the variant produced the plain scanner, the table
        // comparisons would hold trivially.
        EXPECT_NE(scanners[0], scanners[1]) << variant << " has the plain match loop";
    }
}

}   // namespace
