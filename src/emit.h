// emit.h: the emitter: output primitives, the skeleton reader and the
// tables-file writer of one run (misc.cpp).
#ifndef SORN_EMIT_H
#define SORN_EMIT_H

#include <memory>

#include "common.h"
#include "spec.h"
#include "tables.h"

struct Output;
class SkeletonReading;
enum class SkeletonDirective;

// Everything emission writes goes through one Emitter, made by the driver
// once the automata are built and handed to begin_output and make_tables
// (the generator of gen.h is an Emitter).  It holds the layout state of
// the text being written (the array-body position, the indentation, the
// last character, the skeleton position) and the records that go with the
// scanner: the tables-file writer and the loader's map lines.  Text goes to
// standard output, the head of the filter chain.
class Emitter {
public:
    Emitter(const Settings& settings, Output& output);
    virtual ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Output primitives.
    void out(const char* str);
    void outc(int c);
    void outn(const char* str);
    void out_dec(const char* fmt, int n);
    void out_hex(const char* fmt, unsigned int x);
    void out_str(const char* fmt, const char* str);
    void out_str_dec(const char* fmt, const char* str, int n);
    void out_m4_define(const char* def, const char* val);   // val may be null
    // Generated text is written with the primitives above, which never let
    // two square brackets meet ("a[b[i]]" is written "a[b[i] ]"): m4 would
    // take them as a quote.  m4 constructs themselves are written with out_m4.
    void out_m4(const char* str);    // str and a newline, as it is
    // User text, byte for byte: as an inert placeholder that the #line
    // repair stage replaces by the text, or, when no repair stage runs, with
    // m4's quote strings escaped.
    void out_user(const char* text, std::size_t len);
    void out_user(const std::string& text) { out_user(text.data(), text.size()); }
    // Writes text[from, to), the parts that `spans` marks as user text
    // through out_user, the rest as generated text.
    void out_marked(const char* text, std::size_t from, std::size_t to, const UserSpans& spans);
    // The action-buffer region of spec that starts at offset (up to its NUL).
    void out_action_region(const Specification& spec, int offset);
    void mkdata(int value);          // one value of a numeric array body, ten to a line
    void mk2data(int value);         // same as mkdata
    void dataflush();                // end the current body line
    void dataend();                  // close the body with "    } ;"
    void transition_struct_out(int element_v, int element_n);
    void do_indent();
    void indent_up();                // ++indent_level
    void indent_down();              // --indent_level
    void indent_puts(const char* str);
    void indent_put2s(const char* fmt, const char* arg);
    // "#line N \"file\"": do_infile, the input file at its current line; else the
    // output-file placeholder at line 0.
    void line_directive(int do_infile);

    // Whether table bodies are compiled into the scanner: gentables, or a
    // table the scanner needs in any case (see ForceGentables, gen.cpp).
    bool gentables() const { return settings.gentables || forced_gentables; }

    // The skeleton reader: copies the next section, up to a stop-point.
    void skelout();

    // Writes what the primitives hold back (generated text of an unfinished
    // line, text gathered to go beside m4), before anything reaches standard
    // output by other means, and at the end.
    void flush_text();

    int datapos = 0;                 // values (or columns) on the current array-body line
    int dataline = 0;                // body lines since the last blank separator line
    int indent_level = 0;            // depth of emitted code lines, one tab per level
    int forced_gentables = 0;        // > 0 while a table must be compiled in
    int skel_ind = 0;                // next line of the built-in skeleton
    yytbl_writer tableswr;           // the tables-file writer (--tables-file)
    std::string yydmap;              // one map line per serialized table (%tables-yydmap)

protected:
    // The loader's dimensions and constants after YYTABLES_NAME (tables-file
    // scanners): the generator's, which knows the tables.
    virtual void gen_tables_shape() {}

    const Settings& settings;
    Output& output;

private:
    void end_data();
    void begin_data();
    void put_generated(const char* str, std::size_t len);
    void write_generated(const char* text, std::size_t len, bool whole_line);
    bool may_go_beside(const char* text, std::size_t len) const;
    void write_to_m4(const char* text, std::size_t len);
    void flush_line();
    void put_generated(const char* str);
    template <typename... Args>
    void put_formatted(const char* fmt, Args... args);
    void write_push_pop_placeholder(const char* line, int do_copy);
    bool next_skeleton_line(char (&buf)[2048], const char*& line, SkeletonDirective& directive);
    bool do_directive(SkeletonDirective directive, const char* line, int& do_copy);
    void write_skeleton_lines(int first, int count, bool fresh);
    void sko_push(int dc);
    void sko_pop(int* dc);

    // The last character the generated-text primitives wrote, so that two
    // brackets never meet across calls either; 0 after any other text.
    char last_generated = '\0';
    // Generated text of the line being written, not yet out (see put_generated).
    std::string line_text;
    // Whether the text so far ends where m4 starts reading a line, with
    // nothing before it on that line but placeholders: generated text may
    // start a chunk beside m4 there.  chunk_clean: the same, where the
    // pending chunk of the bypass started.
    bool clean = false;
    bool chunk_clean = false;
    // Whether the skeleton model follows the text that goes to m4 (the
    // built-in skeleton with the whole chain, from its first section).
    bool follow_model = false;
    std::vector<int> sko_stack;      // the copy states saved by the skeleton's conditions
    std::unique_ptr<SkeletonReading> skeleton_reading;   // m4's reading of the skeleton so far
    std::string skeleton_text;       // write_skeleton_lines' text for m4, kept for its capacity
    std::string m4_line;             // write_to_m4's line for the model, kept for its capacity
};

// Writes "#line N \"file\"" for the input file at its current line into
// spec's action buffer (nothing under -L).  The scanner's own output takes
// Emitter::line_directive.
void line_directive_out(const Settings& settings, Specification& spec);
// A file name as the text between the quotes of a #line directive.
std::string directive_file_name(const char* name);
void top_line_directive(const Settings& settings, Specification& spec);   // a %top block's #line
std::string user_text_for_m4(const std::string& text);   // the text out_user writes
std::string m4_escaped(const std::string& text);          // "[[" and "]]" escaped for m4
// User text written to `stream` as Emitter::out_user writes it (the input
// scanner's copy of the user-code section, right after a line directive).
void out_user(const char* text, std::size_t len, FILE* stream);
void chomp(char* str);           // strip trailing CR and LF in place

#endif
