// scan.cpp: the input scanner.
//
// sornscan() reads the specification and hands the rule parser one token
// per call.  It is a scanner with 24 start states of its own; in each state
// a fixed list of rules is tried against the input, the longest match wins
// and, among rules matching the same length, the one listed first.  The
// rules are written below exactly as patterns, one table per state, next to
// the function that runs their actions, so that each state reads as its
// rule table.  A small pattern compiler turns the patterns into Thompson
// NFAs once; matching simulates the NFA over the input (linear in the match
// length).  Letters in every pattern match either case: the keywords are
// recognised without regard to case and the actions test the exact case
// where it matters (REJECT, yymore).
//
// The input of one file is read whole into a buffer; text is pushed back in
// front of the unread part ({name} expansion, "keep n").  At the end of a
// file yywrap() moves on to the next input file, and scanning goes on in
// the same state, so the files form one continuous text.
//
// Entry points: sornscan, set_input_file, yywrap, scan_reset, and the
// source positions for diagnostics (scan_token_offset, scan_error_offset,
// scan_source).  Escape sequences are evaluated by myesc (misc.cpp).  In
// UTF-8 mode (--utf8) the pattern states also read multi-byte characters,
// \u escapes and \p{...} property classes (utf8_pattern.h says what they
// become).
// Everything else in this file is private.
#include "sorndef.h"
#include "graph.h"
#include "options.h"
#include "utf8_pattern.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

extern FILE* yyout;   // the generator's output stream (main.cpp): standard output

std::string infilename;
FILE* yyin = nullptr;
int linenum = 0;
int sectnum = 0;
char nmstr[2048];
int yylval = 0;
std::string yytext;
int continued_action = 0;

namespace {

// The current input cannot be read: its name and the system's reason.
[[noreturn]] void report_unreadable_input(int error)
{
    lerrsf_errno(_("can't read %s"), infilename.empty() ? "<stdin>" : infilename.c_str(), error);
}

// ===========================================================================
// Scanner states.  The number is the state's start-condition number.
// ===========================================================================
enum ScanState : int {
    S_DEFS = 0,              // definitions section, between constructs
    S_RULES = 1,             // rules section, patterns
    S_RULES_PROLOG = 2,      // rules section before the first rule
    S_USER_CODE = 3,         // user-code section
    S_DEFS_CODE = 4,         // copied definitions-section code
    S_DEF_TEXT = 5,          // text of a name definition
    S_COND_LIST = 6,         // inside a start-condition list
    S_AFTER_COND_LIST = 7,   // after a list that is followed by '^'
    S_REPEAT = 8,            // inside a repeat count
    S_PAT_STRING = 9,        // inside a quoted string of a pattern
    S_CCL_START = 10,        // first position of a bracket expression
    S_CCL_BODY = 11,         // rest of a bracket expression
    S_BRACE_ACTION = 12,     // action of a rule
    S_SKIP_LINE = 13,        // rest of a bad option line
    S_COPY_COMMENT = 14,     // C comment being copied
    S_ACTION_QUOTE = 15,     // string inside an action
    S_CODE_ACTION = 16,      // %{ %} code inside the rules section
    S_OPTIONS = 17,          // rest of an %option line
    S_LINE_DIR = 18,         // rest of a #line line
    S_TOP_BLOCK = 19,        // body of a %top block
    S_FLAGS_ON = 20,         // flag letters of a (? group
    S_FLAGS_OFF = 21,        // flag letters after '-' in a (? group
    S_GROUP_COMMENT = 22,    // inside (?# )
    S_PAT_COMMENT = 23,      // comment inside an extended-syntax pattern
    NUM_SCAN_STATES = 24
};

constexpr int SCAN_ON = -1;         // an action's result: no token, go on scanning
constexpr int MAX_NAME = 2048;      // size of nmstr and of the definition text buffer
constexpr const char* YY_BREAK = "\tYY_BREAK\n";

// ===========================================================================
// Input: the unread text of the current file, with push-back in front.
// ===========================================================================
class Input {
public:
    // Forgets everything: the next read loads the current yyin.
    void reset()
    {
        buf_.clear();
        origin_.clear();
        source_.clear();
        pos_ = 0;
        loaded_ = false;
        open_.clear();
    }

    // The unread text of the current file.  Loads yyin on first use;
    // empty when the file is exhausted.
    std::string_view rest()
    {
        if (!loaded_)
            load();
        return std::string_view(buf_).substr(pos_);
    }

    void consume(std::size_t n) { pos_ += n; }

    // Gives back the last n consumed characters ("keep").
    void unconsume(std::size_t n) { pos_ -= n; }

    // Puts text in front of the unread input.  For diagnostics the pushed
    // characters stand where the current token began (for an expansion:
    // where its reference began).
    void push_back(std::string_view text)
    {
        if (!loaded_)
            load();
        const int from = token_origin_;
        if (pos_ >= text.size()) {
            pos_ -= text.size();
            buf_.replace(pos_, text.size(), text);
            std::fill_n(origin_.begin() + static_cast<std::ptrdiff_t>(pos_), text.size(), from);
        } else {
            buf_.replace(0, pos_, text);
            origin_.erase(origin_.begin(), origin_.begin() + static_cast<std::ptrdiff_t>(pos_));
            origin_.insert(origin_.begin(), text.size(), from);
            pos_ = 0;
        }
    }

    // Called before each match: the file offset of the first unread
    // character becomes the current token's.
    void start_token() { token_origin_ = pos_ < origin_.size() ? origin_[pos_] : -1; }
    int token_origin() const { return token_origin_; }

    // The text of the current file as it was read.
    const std::string& source() const { return source_; }

    // Pushes back the expanded text of definition `name`; the expansion
    // stays open while the read position is inside that text.
    void push_expansion(const std::string& name, std::string_view text)
    {
        push_back(text);
        open_.push_back({name, unread() - text.size()});
    }

    // Whether a reference that starts `len` characters before the read
    // position lies inside an open expansion of `name`.  Expansions the
    // reference starts after are closed first.
    bool expanding(const std::string& name, std::size_t len)
    {
        const std::size_t at = unread() + len;
        while (!open_.empty() && open_.back().tail >= at)
            open_.pop_back();
        for (const Expansion& e : open_)
            if (e.name == name)
                return true;
        return false;
    }

private:
    // An expansion is open while more than `tail` characters are unread
    // (the text after it is never changed while it is read).
    struct Expansion {
        std::string name;
        std::size_t tail;
    };

    std::size_t unread() const { return buf_.size() - pos_; }

    // Reads the whole of yyin.  Specifications are small, and a whole
    // file in memory lets every rule look as far ahead as it needs.
    void load()
    {
        buf_.erase(0, pos_);
        origin_.erase(origin_.begin(), origin_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
        loaded_ = true;
        if (!yyin)
            return;
        char chunk[8192];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, yyin)) > 0)
            source_.append(chunk, n);
        if (std::ferror(yyin))
            report_unreadable_input(errno);
        buf_ += source_;
        origin_.reserve(buf_.size());
        for (std::size_t i = 0; i < source_.size(); ++i)
            origin_.push_back(static_cast<int>(i));
    }

    std::string buf_;        // text of the current file from some point on
    std::vector<int> origin_;   // [i] offset in source_ that buf_[i] stands for
    std::string source_;     // the whole current file, unchanged
    int token_origin_ = -1;  // offset in source_ of the current token, -1 = none
    std::size_t pos_ = 0;    // first unread character of buf_
    bool loaded_ = false;    // yyin has been read into buf_
    std::vector<Expansion> open_;   // open name expansions, innermost last
};

// ===========================================================================
// Patterns.
//
// The notation of the rule tables: "..." literal text, \c an escaped
// character (\n, \r, \t, or the character itself), [...] a class with
// ranges, [:name:] classes and a leading ^ for the complement, . any
// character but newline, ( ) | * + ?, \xHH the byte HH, {name} one of the
// named sub-patterns below, and one top-level / for trailing context (x/y
// matches x only when y follows; y counts towards the match length but is
// not consumed).
// Every other character stands for itself.  All letters match both cases;
// a class is completed with the other case of its letters before it is
// complemented.
// ===========================================================================
using CharSet = std::bitset<256>;

struct NamedPattern {
    const char* name;
    const char* pattern;
};

// The named sub-patterns of the rule tables.
constexpr NamedPattern named_patterns[] = {
    {"ident", R"P([[:alpha:]_][[:alnum:]_\-]*)P"},
    {"blanks", R"P([[:blank:]]+)P"},
    {"optblanks", R"P([[:blank:]]*)P"},
    {"eol", R"P(\r?\n)P"},
    // An escape sequence: one to three octal digits, x and one or two
    // hexadecimal digits, or any one character but a line end.
    {"escseq", R"P(\\([0-7]([0-7][0-7]?)?|x[[:xdigit:]][[:xdigit:]]?|[^\n]))P"},
    // An unrecognised %option word: a letter followed by letters, dashes
    // and plus signs, never starting with "no"; or any one character.
    {"badword", R"P([a-mo-z][a-z+\-]*|n[a-np-z][a-z+\-]*|[^\n])P"},
    // A well-formed multi-byte UTF-8 sequence: shortest form, no
    // surrogates, nothing above U+10FFFF.
    {"u8char", R"P([\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF][\x80-\xBF])P"
               R"P(|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF][\x80-\xBF])P"
               R"P(|[\xF1-\xF3][\x80-\xBF][\x80-\xBF][\x80-\xBF]|\xF4[\x80-\x8F][\x80-\xBF][\x80-\xBF])P"},
    // \u{hex}, \uXXXX, \UXXXXXXXX (letters match either case: the action
    // tells the forms apart).
    {"uesc", R"P(\\u"{"[[:xdigit:]]+"}"|\\u{hex4}({hex4})?)P"},
    {"hex4", R"P([[:xdigit:]][[:xdigit:]][[:xdigit:]][[:xdigit:]])P"},
    // \p{name} and \P{name}.
    {"propesc", R"P(\\p"{"[^}\n]*"}")P"},
};

bool ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(int c) { return c >= '0' && c <= '9'; }

// The members of [:name:] (the "C" locale's classification).
bool named_class(std::string_view name, CharSet& set)
{
    for (int c = 0; c < 128; ++c) {
        bool in;
        if (name == "alpha") in = ascii_alpha(c);
        else if (name == "digit") in = ascii_digit(c);
        else if (name == "alnum") in = ascii_alpha(c) || ascii_digit(c);
        else if (name == "blank") in = c == ' ' || c == '\t';
        else if (name == "space") in = c == ' ' || (c >= '\t' && c <= '\r');
        else if (name == "xdigit") in = ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        else return false;
        if (in)
            set.set(static_cast<std::size_t>(c));
    }
    return true;
}

// Adds the other case of every ASCII letter in the set.
void fold_case(CharSet& set)
{
    for (int c = 'a'; c <= 'z'; ++c) {
        const auto lower = static_cast<std::size_t>(c);
        const auto upper = static_cast<std::size_t>(c - 'a' + 'A');
        if (set[lower] || set[upper]) {
            set.set(lower);
            set.set(upper);
        }
    }
}

class Pattern {
public:
    explicit Pattern(std::string_view source);

    struct Match {
        int total = -1;   // length including trailing context; -1: no match
        int head = -1;    // length to consume
    };

    // The longest match at the start of text.
    Match match(std::string_view text) const;

    // Whether a non-empty match can begin with c (a quick filter).
    bool may_start_with(unsigned char c) const { return first_[c]; }

private:
    struct Node {
        enum Kind : unsigned char { CHAR, SPLIT, EPS, ACCEPT } kind;
        CharSet set;    // CHAR: the characters it consumes
        int out = -1;   // CHAR, EPS: next node; SPLIT: first choice
        int out1 = -1;  // SPLIT: second choice
    };
    struct Frag {
        int start;
        int end;        // an EPS node whose out is still open
    };

    class Parser;

    int add(Node::Kind kind, const CharSet& set = CharSet())
    {
        nodes_.push_back(Node{kind, set, -1, -1});
        return static_cast<int>(nodes_.size()) - 1;
    }
    Frag eps_frag()
    {
        const int n = add(Node::EPS);
        return {n, n};
    }
    Frag char_frag(const CharSet& set)
    {
        const int c = add(Node::CHAR, set);
        const int e = add(Node::EPS);
        nodes_[static_cast<std::size_t>(c)].out = e;
        return {c, e};
    }
    void link(const Frag& a, int to) { nodes_[static_cast<std::size_t>(a.end)].out = to; }
    int finish(const Frag& f)
    {
        const int acc = add(Node::ACCEPT);
        link(f, acc);
        return f.start;
    }

    void compute_closures();
    void first_chars(int start);
    void add_closure(int s, std::vector<int>& list) const;
    int longest(int start, std::string_view text, std::size_t from, std::vector<int>* ends) const;

    std::vector<Node> nodes_;
    std::vector<std::vector<int>> closure_;   // [node] the CHAR and ACCEPT nodes reachable by epsilon moves
    int head_ = -1;     // start of the pattern (or of the part before '/')
    int trail_ = -1;    // start of the trailing context, -1 without one
    CharSet first_;

    // Scratch state of the simulation, kept to avoid allocating per match.
    mutable std::vector<int> cur_, next_;
    mutable std::vector<unsigned> mark_;   // [node] generation in which it was added
    mutable unsigned gen_ = 0;
};

// Recursive-descent reader of the pattern notation, building NFA fragments.
class Pattern::Parser {
public:
    Parser(Pattern& p, std::string_view src) : p_(p), src_(src) {}

    // alternatives: sequence ('|' sequence)*
    Frag alternatives()
    {
        Frag f = sequence();
        while (peek() == '|') {
            ++i_;
            Frag g = sequence();
            const int split = p_.add(Node::SPLIT);
            const int join = p_.add(Node::EPS);
            p_.nodes_[static_cast<std::size_t>(split)].out = f.start;
            p_.nodes_[static_cast<std::size_t>(split)].out1 = g.start;
            p_.link(f, join);
            p_.link(g, join);
            f = {split, join};
        }
        return f;
    }

    bool at_end() const { return i_ >= src_.size(); }
    int peek() const { return at_end() ? -1 : static_cast<unsigned char>(src_[i_]); }
    void expect(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            bad();
        ++i_;
    }

private:
    [[noreturn]] void bad() const { internal_error_at("malformed input-scanner pattern"); }

    // sequence: piece*, up to '|', ')', '/' or the end
    Frag sequence()
    {
        Frag f = p_.eps_frag();
        while (!at_end() && peek() != '|' && peek() != ')' && peek() != '/') {
            Frag g = piece();
            p_.link(f, g.start);
            f.end = g.end;
        }
        return f;
    }

    // piece: atom ('*' | '+' | '?')*
    Frag piece()
    {
        Frag f = atom();
        for (;;) {
            const int op = peek();
            if (op != '*' && op != '+' && op != '?')
                return f;
            ++i_;
            const int split = p_.add(Node::SPLIT);
            const int out = p_.add(Node::EPS);
            p_.nodes_[static_cast<std::size_t>(split)].out = f.start;
            p_.nodes_[static_cast<std::size_t>(split)].out1 = out;
            if (op == '?') {
                p_.link(f, out);
                f = {split, out};
            } else {
                p_.link(f, split);
                f = {op == '*' ? split : f.start, out};
            }
        }
    }

    Frag atom()
    {
        const int c = peek();
        ++i_;
        switch (c) {
        case '(': {
            Frag f = alternatives();
            expect(')');
            return f;
        }
        case '"': {
            Frag f = p_.eps_frag();
            while (peek() != '"') {
                if (at_end())
                    bad();
                const int ch = peek() == '\\' ? (++i_, escaped()) : src_[i_++];
                Frag g = p_.char_frag(one_char(ch));
                p_.link(f, g.start);
                f.end = g.end;
            }
            ++i_;
            return f;
        }
        case '[':
            return p_.char_frag(char_class());
        case '.': {
            CharSet set;
            set.set();
            set.reset('\n');
            return p_.char_frag(set);
        }
        case '{': {
            const std::size_t close = src_.find('}', i_);
            if (close == std::string_view::npos)
                bad();
            const std::string_view name = src_.substr(i_, close - i_);
            i_ = close + 1;
            for (const NamedPattern& np : named_patterns)
                if (name == np.name) {
                    Parser sub(p_, np.pattern);
                    Frag f = sub.alternatives();
                    if (!sub.at_end())
                        bad();
                    return f;
                }
            bad();
        }
        case '\\':
            return p_.char_frag(one_char(escaped()));
        default:
            return p_.char_frag(one_char(c));
        }
    }

    // The character after a backslash (i_ is on it).
    int escaped()
    {
        if (at_end())
            bad();
        const int c = static_cast<unsigned char>(src_[i_++]);
        switch (c) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'x': {
            if (i_ + 2 > src_.size())
                bad();
            const std::string hex(src_.substr(i_, 2));
            i_ += 2;
            return static_cast<int>(std::strtol(hex.c_str(), nullptr, 16));
        }
        default: return c;
        }
    }

    static CharSet one_char(int c)
    {
        CharSet set;
        set.set(static_cast<std::size_t>(static_cast<unsigned char>(c)));
        fold_case(set);
        return set;
    }

    // [...] after the '['.
    CharSet char_class()
    {
        CharSet set;
        const bool negated = peek() == '^';
        if (negated)
            ++i_;
        while (peek() != ']') {
            if (at_end())
                bad();
            if (src_.compare(i_, 2, "[:") == 0) {
                const std::size_t close = src_.find(":]", i_ + 2);
                if (close == std::string_view::npos ||
                    !named_class(src_.substr(i_ + 2, close - i_ - 2), set))
                    bad();
                i_ = close + 2;
                continue;
            }
            const int lo = peek() == '\\' ? (++i_, escaped()) : static_cast<unsigned char>(src_[i_++]);
            int hi = lo;
            if (peek() == '-' && i_ + 1 < src_.size() && src_[i_ + 1] != ']') {
                ++i_;
                hi = peek() == '\\' ? (++i_, escaped()) : static_cast<unsigned char>(src_[i_++]);
            }
            for (int ch = lo; ch <= hi; ++ch)
                set.set(static_cast<std::size_t>(ch));
        }
        ++i_;
        fold_case(set);
        if (negated)
            set.flip();
        return set;
    }

    Pattern& p_;
    std::string_view src_;
    std::size_t i_ = 0;
};

Pattern::Pattern(std::string_view source)
{
    Parser parser(*this, source);
    head_ = finish(parser.alternatives());
    if (parser.peek() == '/') {
        parser.expect('/');
        trail_ = finish(parser.alternatives());
    }
    if (!parser.at_end())
        internal_error_at("malformed input-scanner pattern");
    compute_closures();
    first_chars(head_);
    mark_.assign(nodes_.size(), 0);
}

// For every node, the nodes that consume a character or accept and that
// are reachable from it without consuming one.
void Pattern::compute_closures()
{
    closure_.assign(nodes_.size(), {});
    std::vector<unsigned> seen(nodes_.size(), 0);
    std::vector<int> stack;
    for (std::size_t s = 0; s < nodes_.size(); ++s) {
        const auto gen = static_cast<unsigned>(s + 1);
        stack.assign(1, static_cast<int>(s));
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            if (n < 0 || seen[static_cast<std::size_t>(n)] == gen)
                continue;
            seen[static_cast<std::size_t>(n)] = gen;
            const Node& node = nodes_[static_cast<std::size_t>(n)];
            if (node.kind == Node::SPLIT) {
                stack.push_back(node.out1);
                stack.push_back(node.out);
            } else if (node.kind == Node::EPS) {
                stack.push_back(node.out);
            } else {
                closure_[s].push_back(n);
            }
        }
    }
}

// The characters a match can begin with; an empty head lets the trailing
// context's first characters in too.
void Pattern::first_chars(int start)
{
    for (int n : closure_[static_cast<std::size_t>(start)]) {
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        if (node.kind == Node::CHAR)
            first_ |= node.set;
        else if (start == head_ && trail_ >= 0)
            first_chars(trail_);
    }
}

// Adds the closure of s to list, each node once per step.
void Pattern::add_closure(int s, std::vector<int>& list) const
{
    for (int n : closure_[static_cast<std::size_t>(s)])
        if (mark_[static_cast<std::size_t>(n)] != gen_) {
            mark_[static_cast<std::size_t>(n)] = gen_;
            list.push_back(n);
        }
}

// Simulates the NFA from `start` on text[from...]; returns the length of
// the longest match, -1 if none.  With `ends`, every match length is
// recorded (shortest first).  The set of live nodes is carried one
// character at a time, so the cost is linear in the text examined.
int Pattern::longest(int start, std::string_view text, std::size_t from, std::vector<int>* ends) const
{
    int best = -1;
    auto note_accepts = [&](int len) {
        for (int n : cur_)
            if (nodes_[static_cast<std::size_t>(n)].kind == Node::ACCEPT) {
                best = len;
                if (ends)
                    ends->push_back(len);
                return;
            }
    };
    auto next_generation = [&] {
        if (++gen_ == 0) {   // wrapped: forget every old mark
            std::fill(mark_.begin(), mark_.end(), 0u);
            gen_ = 1;
        }
    };
    next_generation();
    cur_.clear();
    add_closure(start, cur_);
    note_accepts(0);
    for (std::size_t i = from; i < text.size() && !cur_.empty(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        next_generation();
        next_.clear();
        for (int n : cur_) {
            const Node& node = nodes_[static_cast<std::size_t>(n)];
            if (node.kind == Node::CHAR && node.set[c])
                add_closure(node.out, next_);
        }
        cur_.swap(next_);
        note_accepts(static_cast<int>(i + 1 - from));
    }
    return best;
}

Pattern::Match Pattern::match(std::string_view text) const
{
    Match m;
    if (trail_ < 0) {
        m.total = m.head = longest(head_, text, 0, nullptr);
        return m;
    }
    std::vector<int> heads;
    longest(head_, text, 0, &heads);
    for (int h : heads) {
        const int t = longest(trail_, text, static_cast<std::size_t>(h), nullptr);
        if (t >= 0 && h + t > m.total) {
            m.total = h + t;
            m.head = h;
        }
    }
    return m;
}

// ===========================================================================
// Scanner state kept between calls.
// ===========================================================================
Input input;
int yy_start = S_DEFS;                 // current state
std::vector<int> yy_state_stack;       // states to return to (push/pop)
bool at_bol = true;                    // the next match begins a line
bool first_call = true;                // POSIXLY_CORRECT not yet looked at
bool yyin_is_ours = false;             // yyin was opened by set_input_file

bool indented_code = false;            // the code block came from an indented line
int defs_code_next_line = 0;           // the line that follows the last copied code line
int bracelevel = 0;                    // brace depth of the code being copied
bool didadef = false;                  // a definition text was seen on this line
bool option_sense = false;             // sense of the next option keyword
bool doing_rule_action = false;        // the action being copied belongs to a rule
bool doing_codeblock = false;          // a %{ %} block between rules is being copied
int brace_depth = 0;                   // brace depth inside %top
int brace_start_line = 0;              // line of the %top that opened the block
int opener_offset = -1;                // file offset of the '"', '[' or '{' last opened in a pattern

void BEGIN(int state) { yy_start = state; }

void yy_push_state(int state)
{
    yy_state_stack.push_back(yy_start);
    yy_start = state;
}

void yy_pop_state()
{
    if (yy_state_stack.empty())
        internal_error_at("input scanner state stack underflow");
    yy_start = yy_state_stack.back();
    yy_state_stack.pop_back();
}

// "Keep n": only the first n characters of the match are consumed; the
// rest is scanned again.
void keep(std::size_t n)
{
    input.unconsume(yytext.size() - n);
    yytext.resize(n);
}

void unput(char c) { input.push_back(std::string_view(&c, 1)); }

bool compat_mode() { return settings.lex_compat || settings.posix_compat; }

// Action-buffer copies of the user's text.
void copy(const std::string& text) { add_user_action(text.c_str()); }
void copy(const char* text) { add_user_action(text); }

// Reports a name or text that does not fit its 2048-byte buffer; the run
// ends at once, through the closing duties, so that an output file already
// created is removed.
[[noreturn]] void too_long(const char* msg, const char* arg = nullptr)
{
    if (arg)
        format_synerr(msg, arg);
    else
        synerr(msg);
    sornend(1);
}

// An unfinished string, class or repeat count: the error points at its
// opening character, where the construct the user left open begins.
void synerr_at_opener(const char* msg)
{
    ErrorSpot at(opener_offset);
    synerr(msg);
}

// The REJECT and yymore checks: the scanner finds the words without regard
// to case; only the exact spelling counts.
void check_action_word(int rule)
{
    copy(yytext);
    if (rule == 223 && all_upper(yytext.c_str()))
        specification.reject = true;
    else if (rule == 224 && all_lower(yytext.c_str()))
        specification.yymore_used = true;
}

// ===========================================================================
// The rule tables.  Each state lists its rules in priority order: rule
// number, whether the rule matches only at the beginning of a line, and
// its pattern.  The state's action function runs the chosen rule.
// ===========================================================================
constexpr bool BOL = true;    // line-start rule
constexpr bool ANY = false;   // applies anywhere

struct RuleRow {
    int number;
    bool bol;
    std::string pattern;
};

// ---------------------------------------------------------------------------
// S_DEFS: the definitions section between constructs.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> defs_rules = {
    {1, BOL, R"P({blanks})P"},
    {2, BOL, R"P("/*")P"},
    {3, BOL, R"P("#"{optblanks}"line"{blanks})P"},
    {4, BOL, R"P("%s"{ident}?)P"},
    {5, BOL, R"P("%x"{ident}?)P"},
    {6, BOL, R"P("%{".*{eol})P"},
    {7, BOL, R"P("%top"{optblanks}"{"{optblanks}{eol})P"},
    {8, BOL, R"P("%top".*)P"},
    {9, ANY, R"P({blanks})P"},
    {10, BOL, R"P("%%".*)P"},
    {11, BOL, R"P("%pointer".*{eol})P"},
    {12, BOL, R"P("%array".*{eol})P"},
    {13, BOL, R"P("%option")P"},
    {14, BOL, R"P("%"[aceknopr]{optblanks}[[:digit:]]*{optblanks}{eol})P"},
    {15, BOL, R"P("%"[aceknopr]{blanks}.*{eol})P"},
    {16, BOL, R"P("%"[^sxaceknopr{}].*)P"},
    {17, BOL, R"P({ident})P"},
    {18, ANY, R"P({ident})P"},
    {19, BOL, R"P({optblanks}{eol})P"},
    {20, ANY, R"P({optblanks}{eol})P"},
    {250, ANY, R"P(.|\n)P"},
};

// The end of the definitions section: close the definitions region, put a
// line directive for the %% line at the head of the prolog.
int end_of_definitions()
{
    sectnum = 2;
    bracelevel = 0;
    mark_defs1();
    line_directive_out(nullptr, 1);
    BEGIN(S_RULES_PROLOG);
    return TOK_SECTION_END;
}

int bad_character()
{
    format_synerr(_("bad character: %s"), yytext.c_str());
    return SCAN_ON;
}

int defs_action(int rule)
{
    switch (rule) {
    case 1:   // indented code: one line, without its leading blanks
        if (linenum != defs_code_next_line)   // not right after copied code
            line_directive_out(nullptr, 1);
        indented_code = true;
        BEGIN(S_DEFS_CODE);
        return SCAN_ON;
    case 2:
        copy("/*");
        yy_push_state(S_COPY_COMMENT);
        return SCAN_ON;
    case 3:
        yy_push_state(S_LINE_DIR);
        return SCAN_ON;
    case 4:
        return TOK_DECL_INCL;
    case 5:
        return TOK_DECL_EXCL;
    case 6:   // %{ : the rest of its line is dropped
        ++linenum;
        line_directive_out(nullptr, 1);
        indented_code = false;
        BEGIN(S_DEFS_CODE);
        return SCAN_ON;
    case 7:   // %top{
        brace_start_line = linenum;
        ++linenum;
        top_line_directive();
        brace_depth = 1;
        yy_push_state(S_TOP_BLOCK);
        return SCAN_ON;
    case 8:
        synerr(_("malformed '%top' directive"));
        return SCAN_ON;
    case 9:
        return SCAN_ON;
    case 10:
        return end_of_definitions();
    case 11:
        settings.yytext_is_array = false;
        ++linenum;
        return SCAN_ON;
    case 12:
        settings.yytext_is_array = true;
        ++linenum;
        return SCAN_ON;
    case 13:
        BEGIN(S_OPTIONS);
        return TOK_OPTION;
    case 14:   // old table-size directives: ignored
    case 15:
        ++linenum;
        return SCAN_ON;
    case 16:
        synerr(_("unrecognized '%' directive"));
        return SCAN_ON;
    case 17:   // a definition name; its text follows on the line
        if (yytext.size() >= MAX_NAME)
            too_long(_("Definition name too long\n"));
        std::strcpy(nmstr, yytext.c_str());
        didadef = false;
        BEGIN(S_DEF_TEXT);
        return SCAN_ON;
    case 18:   // a name of a start-condition declaration
        if (yytext.size() >= MAX_NAME)
            too_long(_("Input line too long\n"));
        std::strcpy(nmstr, yytext.c_str());
        return TOK_NAME;
    case 19:
        ++linenum;
        return SCAN_ON;
    case 20:
        copy(yytext);
        ++linenum;
        return SCAN_ON;
    default:
        return bad_character();
    }
}

// ---------------------------------------------------------------------------
// S_DEFS_CODE: a %{ %} block or one indented line, copied as user text.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> defs_code_rules = {
    {38, BOL, R"P("%}".*{eol})P"},
    {39, ANY, R"P("[[")P"},
    {40, ANY, R"P("]]")P"},
    {41, ANY, R"P(.)P"},
    {42, ANY, R"P({eol})P"},
    {223, ANY, R"P(REJECT)P"},
    {224, ANY, R"P(yymore)P"},
};

int defs_code_action(int rule)
{
    switch (rule) {
    case 38:
        ++linenum;
        BEGIN(S_DEFS);
        break;
    case 39: copy("[["); break;
    case 40: copy("]]"); break;
    case 41: copy(yytext); break;
    case 42:
        ++linenum;
        copy(yytext);
        defs_code_next_line = linenum;
        if (indented_code)
            BEGIN(S_DEFS);
        break;
    default:
        check_action_word(rule);
    }
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_COPY_COMMENT: a C comment copied into the action buffer.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> copy_comment_rules = {
    {21, ANY, R"P("*/")P"},
    {22, ANY, R"P("*")P"},
    {23, ANY, R"P("[[")P"},
    {24, ANY, R"P("]]")P"},
    {25, ANY, R"P(.)P"},
    {26, ANY, R"P({eol})P"},
};

int copy_comment_action(int rule)
{
    switch (rule) {
    case 21:
        copy(yytext);
        yy_pop_state();
        break;
    case 23: copy("[["); break;
    case 24: copy("]]"); break;
    case 26:
        ++linenum;
        copy(yytext);
        break;
    default:   // 22, 25
        copy(yytext);
    }
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_LINE_DIR: the rest of a #line line.  Its own line end is not counted,
// so the next line gets the number the directive gave.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> line_dir_rules = {
    {34, ANY, R"P(\n)P"},
    {35, ANY, R"P([[:digit:]]+)P"},
    {36, ANY, R"P(\"[^"\n]*\")P"},
    {37, ANY, R"P(.)P"},
};

int line_dir_action(int rule)
{
    switch (rule) {
    case 34: yy_pop_state(); break;
    case 35: linenum = myctoi(yytext.c_str()); break;
    case 36: infilename = yytext.substr(1, yytext.size() - 2); break;
    default: break;
    }
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_TOP_BLOCK: the body of %top{ ... }, collected into top_buf.  Braces are
// counted without regard to strings or comments.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> top_block_rules = {
    {43, ANY, R"P("}")P"},
    {44, ANY, R"P("{")P"},
    {45, ANY, R"P({eol})P"},
    {46, ANY, R"P("[[")P"},
    {47, ANY, R"P("]]")P"},
    {48, ANY, R"P([^\r\n])P"},
    {250, ANY, R"P(.|\n)P"},
};

void collect(const char* text) { add_user_top(text); }

int top_block_action(int rule)
{
    switch (rule) {
    case 43:
        if (--brace_depth == 0)
            yy_pop_state();
        else
            collect(yytext.c_str());
        return SCAN_ON;
    case 44:
        ++brace_depth;
        collect(yytext.c_str());
        return SCAN_ON;
    case 45:
        ++linenum;
        collect(yytext.c_str());
        return SCAN_ON;
    case 46: collect("[["); return SCAN_ON;
    case 47: collect("]]"); return SCAN_ON;
    case 48: collect(yytext.c_str()); return SCAN_ON;
    default: return bad_character();
    }
}

int top_block_eof()
{
    linenum = brace_start_line;
    synerr(_("Unmatched '{'"));
    return 0;
}

// ---------------------------------------------------------------------------
// S_DEF_TEXT: the text of a name definition, after the name.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> def_text_rules = {
    {49, ANY, R"P({blanks})P"},
    {50, ANY, R"P([^[:blank:]\r\n][^\r\n]*)P"},
    {51, ANY, R"P({eol})P"},
    {250, ANY, R"P(.|\n)P"},
};

int def_text_action(int rule)
{
    switch (rule) {
    case 49:
        return SCAN_ON;
    case 50: {   // stored without its trailing blanks
        if (yytext.size() >= MAX_NAME)
            too_long(_("Definition value for {%s} too long\n"), nmstr);
        std::string text = yytext;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        ndinstal(nmstr, reinterpret_cast<const unsigned char*>(text.c_str()));
        didadef = true;
        return SCAN_ON;
    }
    case 51:
        if (!didadef)
            synerr(_("incomplete name definition"));
        ++linenum;
        BEGIN(S_DEFS);
        return SCAN_ON;
    default:
        return bad_character();
    }
}

// ---------------------------------------------------------------------------
// S_OPTIONS: the rest of an %option line.
//
// The keywords and their effects are the option list's (options.h): each
// acts with the current sense (true: as written, false: after a "no"), or
// announces a quoted value.
// ---------------------------------------------------------------------------

// Rule numbers below 1000 are the table's; a keyword row is 1000 + its index.
constexpr int KEYWORD_RULE = 1000;

std::vector<RuleRow> make_options_rules()
{
    std::vector<RuleRow> r = {
        {52, ANY, R"P({eol})P"},
        {53, ANY, R"P({blanks})P"},
        {54, ANY, R"P("=")P"},
        {55, ANY, R"P(no)P"},
    };
    for (int k = 0; k < option_keyword_count(); ++k)
        r.push_back({KEYWORD_RULE + k, ANY, std::string("\"") + option_keyword(k) + "\""});
    r.push_back({129, ANY, R"P(\"[^"\n]*\")P"});
    r.push_back({130, ANY, R"P({badword})P"});
    return r;
}
const std::vector<RuleRow> options_rules = make_options_rules();

int options_action(int rule)
{
    if (rule >= KEYWORD_RULE) {
        if (int token = apply_option_keyword(settings, rule - KEYWORD_RULE, option_sense))
            return token;
        return SCAN_ON;
    }
    switch (rule) {
    case 52:
        ++linenum;
        BEGIN(S_DEFS);
        return SCAN_ON;
    case 53:
        option_sense = true;
        return SCAN_ON;
    case 54:
        return '=';
    case 55:
        option_sense = !option_sense;
        return SCAN_ON;
    case 129:   // a quoted value
        if (yytext.size() - 2 >= MAX_NAME - 1)
            too_long(_("Option line too long\n"));
        std::strcpy(nmstr, yytext.substr(1, yytext.size() - 2).c_str());
        return TOK_NAME;
    default:    // 130
        format_synerr(_("unrecognized %%option: %s"), yytext.c_str());
        BEGIN(S_SKIP_LINE);
        return SCAN_ON;
    }
}

// ---------------------------------------------------------------------------
// S_SKIP_LINE: the rest of a bad option line.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> skip_line_rules = {
    {131, ANY, R"P(.*{eol})P"},
    {250, ANY, R"P(.|\n)P"},
};

int skip_line_action(int rule)
{
    if (rule != 131)
        return bad_character();
    ++linenum;
    BEGIN(S_DEFS);
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_RULES_PROLOG: the rules section before its first rule.  Lines inside
// %{ %} and indented lines are code for the start of the scanning function.
// Rules 303 and 304 are ours: pairs of brackets are copied as they are,
// like all copied code (user text never passes through m4).
// ---------------------------------------------------------------------------
const std::vector<RuleRow> rules_prolog_rules = {
    {132, BOL, R"P("%{".*)P"},
    {133, BOL, R"P("%}".*)P"},
    {134, BOL, R"P({blanks}.*)P"},
    {135, BOL, R"P([^[:blank:]\r\n].*)P"},
    {136, ANY, R"P(.)P"},
    {137, ANY, R"P({eol})P"},
    {303, ANY, R"P("[[")P"},
    {304, ANY, R"P("]]")P"},
};

int rules_prolog_action(int rule)
{
    switch (rule) {
    case 132:   // the markers are not copied; the rest of the line is
        ++bracelevel;
        keep(2);
        break;
    case 133:
        --bracelevel;
        keep(2);
        break;
    case 134:
        copy(yytext);
        break;
    case 135:   // the first rule: scanned again in S_RULES at a line start
        if (bracelevel <= 0) {
            keep(0);
            at_bol = true;
            mark_prolog();
            BEGIN(S_RULES);
        } else {
            copy(yytext);
        }
        break;
    case 136: copy(yytext); break;
    case 137:
        ++linenum;
        copy(yytext);
        break;
    case 303: copy("[["); break;
    case 304: copy("]]"); break;
    default: break;
    }
    return SCAN_ON;
}

int rules_prolog_eof()
{
    mark_prolog();
    sectnum = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Characters of a pattern, shared by S_RULES, S_PAT_STRING and the bracket
// states.  In UTF-8 mode a character is a code point: a multi-byte
// sequence is one TOK_CHAR (rules 252 and 253, the second escaped), \u
// gives one by number (254), \p{...} is a property class (255), and a
// byte above 127 that begins no well-formed sequence is an error.  A byte
// escape (\xC3, \303) still means that byte.  Without UTF-8 mode rules
// 252 to 255 give the first byte, or the escape of the first character,
// and scan the rest again, so every byte is a character as always.
// ---------------------------------------------------------------------------
void malformed_utf8(unsigned char byte)
{
    char msg[80];
    std::snprintf(msg, sizeof msg, _("malformed UTF-8 in a pattern: byte \\x%02X"), byte);
    synerr(msg);
}

// One byte of a pattern (rules 164, 172, 186, 188).
int pattern_byte()
{
    const auto byte = static_cast<unsigned char>(yytext[0]);
    yylval = byte;
    if (settings.utf8_mode && byte >= 0x80) {
        malformed_utf8(byte);
        yylval = UTF8_RAW_BYTE + byte;
    }
    return TOK_CHAR;
}

// An escape sequence (rule 245).
int escape_token()
{
    const auto* text = reinterpret_cast<const unsigned char*>(yytext.c_str());
    yylval = myesc(text);
    if (!settings.utf8_mode)
        return TOK_CHAR;
    if (text[1] >= 0x80) {
        malformed_utf8(text[1]);
        yylval = UTF8_RAW_BYTE + text[1];
    } else if (yylval >= 0x80) {
        yylval += UTF8_RAW_BYTE;   // a byte escape: the byte itself
    } else if (text[1] != '\0' && std::strchr("uUpP", text[1])) {
        format_synerr(_("incomplete escape %s in UTF-8 mode"), yytext.c_str());
    }
    return TOK_CHAR;
}

// \u{hex}, \uXXXX, \UXXXXXXXX (and \U{hex}); the scanner matched the
// letter in either case and four or eight digits after either.
int unicode_escape()
{
    std::string digits;
    if (yytext[2] == '{') {
        digits = yytext.substr(3, yytext.size() - 4);
    } else if (yytext[1] == 'u') {
        keep(6);   // \u takes four digits; more are characters of their own
        digits = yytext.substr(2);
    } else if (yytext.size() == 10) {
        digits = yytext.substr(2);
    } else {
        format_synerr(_("%s: \\U takes eight hexadecimal digits"), yytext.c_str());
        yylval = 0xFFFD;
        return TOK_CHAR;
    }
    const unsigned long value = digits.size() <= 8 ? std::strtoul(digits.c_str(), nullptr, 16)
                                                   : MAX_CODE_POINT + 1UL;
    if (!is_scalar_value(static_cast<code_point>(value)) || value > MAX_CODE_POINT) {
        format_synerr(_("%s is not a Unicode scalar value"), yytext.c_str());
        yylval = 0xFFFD;
        return TOK_CHAR;
    }
    yylval = static_cast<int>(value);
    return TOK_CHAR;
}

// \p{name} or \P{name}: a class of UTF-8 mode, or an error (with the
// empty class, so that parsing goes on).  A string holds characters only.
int property_token()
{
    if (yy_start == S_PAT_STRING) {
        format_synerr(_("a property class cannot stand in a string: %s"), yytext.c_str());
        yylval = 0xFFFD;
        return TOK_CHAR;
    }
    const std::string name = yytext.substr(3, yytext.size() - 4);
    yylval = uclass_property(name, yytext[1] == 'P');
    if (yylval == 0) {
        format_synerr(_("unknown Unicode property %s"), yytext.c_str());
        yylval = uclass_new();
    }
    return TOK_PROPERTY;
}

// Rules 252 to 255.
int utf8_token(int rule)
{
    if (!settings.utf8_mode) {
        keep(rule == 252 ? 1 : 2);
        yylval = rule == 252 ? static_cast<unsigned char>(yytext[0])
                             : myesc(reinterpret_cast<const unsigned char*>(yytext.c_str()));
        return TOK_CHAR;
    }
    if (rule == 254)
        return unicode_escape();
    if (rule == 255)
        return property_token();
    const std::size_t skip = rule == 253 ? 1 : 0;   // the backslash
    code_point c = 0;
    utf8_decode(reinterpret_cast<const unsigned char*>(yytext.data()) + skip, yytext.size() - skip, c);
    yylval = static_cast<int>(c);
    return TOK_CHAR;
}

// ---------------------------------------------------------------------------
// S_RULES: the rules section, between rules and inside patterns.  Extended
// mode is bit x of the top scan-flags entry.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> rules_rules = {
    {138, BOL, R"P({optblanks}{eol})P"},
    {139, BOL, R"P({optblanks}"%{")P"},
    {140, BOL, R"P({optblanks}"<")P"},
    {141, BOL, R"P({optblanks}"^")P"},
    {142, ANY, R"P(\")P"},
    {143, ANY, R"P("{"/[[:digit:]])P"},
    {144, ANY, R"P("$"/([[:blank:]]|{eol}))P"},
    {145, ANY, R"P({blanks}"%{")P"},
    {146, ANY, R"P({blanks}"|".*{eol})P"},
    {147, BOL, R"P({blanks}"/*")P"},
    {148, BOL, R"P({blanks})P"},
    {149, ANY, R"P({blanks})P"},
    {150, ANY, R"P({optblanks}{eol})P"},
    {151, BOL, R"P({optblanks}"<<EOF>>")P"},
    {152, ANY, R"P("<<EOF>>")P"},
    {153, BOL, R"P("%%".*)P"},
    {154, ANY, R"P("["[^\n])P"},
    {155, ANY, R"P("{-}")P"},
    {156, ANY, R"P("{+}")P"},
    {157, ANY, R"P("{"{ident}"}"[[:space:]]?)P"},
    {158, ANY, R"P("/*")P"},
    {159, ANY, R"P("(?#")P"},
    {160, ANY, R"P("(?")P"},
    {161, ANY, R"P("(")P"},
    {162, ANY, R"P(")")P"},
    {163, ANY, R"P([/|*+?.{}])P"},
    {164, ANY, R"P([^\n])P"},
    {245, ANY, R"P({escseq})P"},
    {252, ANY, R"P({u8char})P"},
    {253, ANY, R"P(\\{u8char})P"},
    {254, ANY, R"P({uesc})P"},
    {255, ANY, R"P({propesc})P"},
};

// The hand-over from a pattern to its action (rules 149 and 150): the
// parser gets the '\n' token and finishes the rule before the action text
// is scanned.
int begin_action()
{
    bracelevel = 0;
    continued_action = false;
    BEGIN(S_BRACE_ACTION);
    if (in_rule) {
        doing_rule_action = true;
        in_rule = false;
        return '\n';
    }
    return SCAN_ON;
}

// A {name} reference (rule 157): the definition's text is pushed back into
// the input, in parentheses unless it must stay bare, and scanned again in
// the current state with the current flags.
int expand_name()
{
    const char last = yytext.back();
    const bool ends_in_space = last != '}';
    if (yytext.size() >= MAX_NAME + 1)
        too_long(_("Input line too long\n"));
    std::string name = yytext.substr(1);
    name.erase(name.find('}'));
    std::strcpy(nmstr, name.c_str());

    const unsigned char* found = ndlookup(nmstr);
    if (!found) {
        format_synerr(_("undefined definition {%s}"), nmstr);
        return SCAN_ON;
    }
    // A definition that refers to itself, directly or through others,
    // would expand without end.
    if (input.expanding(name, yytext.size())) {
        format_synerr(_("definition {%s} refers to itself"), nmstr);
        sornend(1);
    }
    const std::string def(reinterpret_cast<const char*>(found));
    if (ends_in_space)
        unput(last);
    const bool bare = settings.lex_compat || (!def.empty() && def.front() == '^') ||
                      (!def.empty() && def.back() == '$');
    if (!bare) {
        input.push_expansion(name, "(" + def + ")");
    } else {
        input.push_expansion(name, def);
        if (!def.empty() && def.front() == '^')
            BEGIN(S_AFTER_COND_LIST);
    }
    return SCAN_ON;
}

int rules_action(int rule)
{
    switch (rule) {
    case 138:
        ++linenum;
        return SCAN_ON;
    case 139:   // a code block between rules
        indented_code = false;
        doing_codeblock = true;
        bracelevel = 1;
        BEGIN(S_CODE_ACTION);
        return SCAN_ON;
    case 140:
        if (!sf_skip_ws())
            BEGIN(S_COND_LIST);
        return '<';
    case 141:
        return '^';
    case 142:
        opener_offset = input.token_origin();
        BEGIN(S_PAT_STRING);
        return '"';
    case 143:
        opener_offset = input.token_origin();
        BEGIN(S_REPEAT);
        return compat_mode() ? TOK_SEQ_REPEAT_OPEN : TOK_REPEAT_OPEN;
    case 144:
        return '$';
    case 145:   // the action is a %{ %} block
        bracelevel = 1;
        continued_action = false;
        BEGIN(S_CODE_ACTION);
        if (in_rule) {
            doing_rule_action = true;
            in_rule = false;
            return '\n';
        }
        return SCAN_ON;
    case 146:   // '|': the next rule's action is this rule's too
        if (sf_skip_ws()) {
            keep(yytext.find('|'));
            return SCAN_ON;
        }
        continued_action = true;
        ++linenum;
        return '\n';
    case 147:   // a comment line between rules
        if (sf_skip_ws()) {
            yy_push_state(S_PAT_COMMENT);
            return SCAN_ON;
        }
        keep(yytext.size() - 2);
        bracelevel = 0;
        continued_action = false;
        BEGIN(S_BRACE_ACTION);
        return SCAN_ON;
    case 148:
        return SCAN_ON;
    case 149:
        if (sf_skip_ws())
            return SCAN_ON;
        return begin_action();
    case 150:   // the pattern ends with the line: the action is that line end
        if (sf_skip_ws()) {
            ++linenum;
            return SCAN_ON;
        }
        unput('\n');
        return begin_action();
    case 151:
    case 152:
        return TOK_EOF_RULE;
    case 153:   // the end of the rules section
        sectnum = 3;
        BEGIN(S_USER_CODE);
        return 0;
    case 154:
        opener_offset = input.token_origin();
        keep(1);
        BEGIN(S_CCL_START);
        return '[';
    case 155:
        return TOK_CLASS_DIFF;
    case 156:
        return TOK_CLASS_UNION;
    case 157:
        return expand_name();
    case 158:
        if (sf_skip_ws()) {
            yy_push_state(S_PAT_COMMENT);
            return SCAN_ON;
        }
        keep(1);
        return '/';
    case 159:   // (?# comment )
        if (compat_mode()) {
            keep(1);
            sf_push();
            return '(';
        }
        yy_push_state(S_GROUP_COMMENT);
        return SCAN_ON;
    case 160:   // (?flags: group )
        sf_push();
        if (compat_mode())
            keep(1);
        else
            BEGIN(S_FLAGS_ON);
        return '(';
    case 161:
        sf_push();
        return '(';
    case 162:
        sf_pop();
        return ')';
    case 163:
        return static_cast<unsigned char>(yytext[0]);
    case 164:
        return pattern_byte();
    case 245:
        return escape_token();
    default:    // 252 to 255
        return utf8_token(rule);
    }
}

// ---------------------------------------------------------------------------
// S_COND_LIST: after a '<' at the beginning of a line.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> cond_list_rules = {
    {165, ANY, R"P({optblanks}{eol}{optblanks})P"},
    {166, ANY, R"P([,*])P"},
    {167, ANY, R"P(">")P"},
    {168, ANY, R"P(">"/"^")P"},
    {169, ANY, R"P({ident})P"},
    {170, ANY, R"P(.|\n)P"},
};

int cond_list_action(int rule)
{
    switch (rule) {
    case 165:
        ++linenum;
        return SCAN_ON;
    case 166:
        return static_cast<unsigned char>(yytext[0]);
    case 167:
        BEGIN(S_RULES);
        return '>';
    case 168:
        BEGIN(S_AFTER_COND_LIST);
        return '>';
    case 169:
        if (yytext.size() >= MAX_NAME)
            too_long(_("Input line too long\n"));
        std::strcpy(nmstr, yytext.c_str());
        return TOK_NAME;
    default:
        format_synerr(_("bad <start condition>: %s"), yytext.c_str());
        return SCAN_ON;
    }
}

// ---------------------------------------------------------------------------
// S_AFTER_COND_LIST: a '^' here is the line-start anchor.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> after_cond_list_rules = {
    {171, ANY, R"P("^")P"},
    {250, ANY, R"P(.|\n)P"},
};

int after_cond_list_action(int rule)
{
    if (rule != 171)
        return bad_character();
    BEGIN(S_RULES);
    return '^';
}

// ---------------------------------------------------------------------------
// S_PAT_STRING: inside "..." of a pattern.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> pat_string_rules = {
    {172, ANY, R"P([^"\n])P"},
    {173, ANY, R"P(\")P"},
    {174, ANY, R"P({eol})P"},
    {245, ANY, R"P({escseq})P"},
    {252, ANY, R"P({u8char})P"},
    {253, ANY, R"P(\\{u8char})P"},
    {254, ANY, R"P({uesc})P"},
    {255, ANY, R"P({propesc})P"},
};

int pat_string_action(int rule)
{
    switch (rule) {
    case 172:
        return pattern_byte();
    case 173:
        BEGIN(S_RULES);
        return '"';
    case 174:
        synerr_at_opener(_("missing quote"));
        BEGIN(S_RULES);
        ++linenum;
        return '"';
    case 245:
        return escape_token();
    default:    // 252 to 255
        return utf8_token(rule);
    }
}

// ---------------------------------------------------------------------------
// Bracket expressions: S_CCL_START (first position) and S_CCL_BODY.  The
// named classes (rules 191 to 215), escapes (245) and the UTF-8 rules
// (252 to 255) apply in both.
// ---------------------------------------------------------------------------
constexpr const char* class_names[] = {
    "alnum", "alpha", "blank", "cntrl", "digit", "graph",
    "lower", "print", "punct", "space", "upper", "xdigit",
};
constexpr int num_class_names = static_cast<int>(sizeof class_names / sizeof class_names[0]);
static_assert(num_class_names == 12 && TOK_CLASS_NOT_ALNUM - TOK_CLASS_ALNUM == 12,
              "one token per class name, then the negated ones");

void add_class_rules(std::vector<RuleRow>& r)
{
    for (int k = 0; k < num_class_names; ++k)
        r.push_back({191 + k, ANY, std::string("\"[:") + class_names[k] + ":]\""});
    for (int k = 0; k < num_class_names; ++k)
        r.push_back({203 + k, ANY, std::string("\"[:^") + class_names[k] + ":]\""});
    r.push_back({215, ANY, R"P("[:""^"?[[:alpha:]]+":]")P"});
    r.push_back({245, ANY, R"P({escseq})P"});
    r.push_back({252, ANY, R"P({u8char})P"});
    r.push_back({253, ANY, R"P(\\{u8char})P"});
    r.push_back({254, ANY, R"P({uesc})P"});
    r.push_back({255, ANY, R"P({propesc})P"});
}

std::vector<RuleRow> make_ccl_start_rules()
{
    std::vector<RuleRow> r = {
        {184, ANY, R"P("^"/[^\-\]\n])P"},
        {185, ANY, R"P("^"/[\-\]])P"},
        {186, ANY, R"P([^\n])P"},
    };
    add_class_rules(r);
    r.push_back({250, ANY, R"P(\n)P"});
    return r;
}

std::vector<RuleRow> make_ccl_body_rules()
{
    std::vector<RuleRow> r = {
        {187, ANY, R"P("-"/[^\]\n])P"},
        {188, ANY, R"P([^\]\n])P"},
        {189, ANY, R"P("]")P"},
        {190, ANY, R"P({eol})P"},
    };
    add_class_rules(r);
    return r;
}
const std::vector<RuleRow> ccl_start_rules = make_ccl_start_rules();
const std::vector<RuleRow> ccl_body_rules = make_ccl_body_rules();

// Rules 191 to 215, 245 and 252 to 255, shared by both bracket states.
int ccl_common_action(int rule)
{
    BEGIN(S_CCL_BODY);
    if (rule == 245)
        return escape_token();
    if (rule >= 252)
        return utf8_token(rule);
    if (rule == 215) {
        format_synerr(_("bad character class expression: %s"), yytext.c_str());
        return TOK_CLASS_ALNUM;
    }
    return TOK_CLASS_ALNUM + (rule - 191);
}

int ccl_start_action(int rule)
{
    switch (rule) {
    case 184:
        BEGIN(S_CCL_BODY);
        return '^';
    case 185:   // the '-' or ']' after it is a literal first member
        return '^';
    case 186:
        BEGIN(S_CCL_BODY);
        return pattern_byte();
    case 250:
        return bad_character();
    default:
        return ccl_common_action(rule);
    }
}

int ccl_body_action(int rule)
{
    switch (rule) {
    case 187:
        return '-';
    case 188:
        return pattern_byte();
    case 189:
        BEGIN(S_RULES);
        return ']';
    case 190:
        synerr_at_opener(_("bad character class"));
        ++linenum;
        BEGIN(S_RULES);
        return ']';
    default:
        return ccl_common_action(rule);
    }
}

// ---------------------------------------------------------------------------
// S_REPEAT: inside {n,m}.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> repeat_rules = {
    {216, ANY, R"P([[:digit:]]+)P"},
    {217, ANY, R"P(",")P"},
    {218, ANY, R"P("}")P"},
    {219, ANY, R"P(.)P"},
    {220, ANY, R"P({eol})P"},
};

int repeat_action(int rule)
{
    switch (rule) {
    case 216:
        yylval = myctoi(yytext.c_str());
        return TOK_NUMBER;
    case 217:
        return ',';
    case 218:
        BEGIN(S_RULES);
        return compat_mode() ? TOK_SEQ_REPEAT_CLOSE : TOK_REPEAT_CLOSE;
    case 219:
        synerr(_("bad character inside {}'s"));
        BEGIN(S_RULES);
        return '}';
    default:    // 220
        synerr_at_opener(_("missing }"));
        BEGIN(S_RULES);
        ++linenum;
        return '}';
    }
}

// ---------------------------------------------------------------------------
// S_FLAGS_ON, S_FLAGS_OFF: the flag letters of a "(?" group, up to ':'.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> flags_on_rules = {
    {175, ANY, R"P(i)P"},
    {176, ANY, R"P(s)P"},
    {177, ANY, R"P(x)P"},
    {178, ANY, R"P("-")P"},
    {179, ANY, R"P(":")P"},
    {250, ANY, R"P(.|\n)P"},
};

const std::vector<RuleRow> flags_off_rules = {
    {180, ANY, R"P(i)P"},
    {181, ANY, R"P(s)P"},
    {182, ANY, R"P(x)P"},
    {183, ANY, R"P(":")P"},
    {250, ANY, R"P(.|\n)P"},
};

int flags_action(int rule)
{
    switch (rule) {
    case 175: sf_set_case_ins(true); break;
    case 176: sf_set_dot_all(true); break;
    case 177: sf_set_skip_ws(true); break;
    case 178: BEGIN(S_FLAGS_OFF); break;
    case 179:
    case 183: BEGIN(S_RULES); break;
    case 180: sf_set_case_ins(false); break;
    case 181: sf_set_dot_all(false); break;
    case 182: sf_set_skip_ws(false); break;
    default: return bad_character();
    }
    return SCAN_ON;
}

int eof_in_pattern()
{
    synerr(_("EOF encountered inside pattern"));
    return 0;
}

// ---------------------------------------------------------------------------
// Comments inside patterns: S_GROUP_COMMENT for (?# ), S_PAT_COMMENT for
// a C comment in extended mode.  Neither gives a token.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> group_comment_rules = {
    {31, ANY, R"P(")")P"},
    {32, ANY, R"P([^)\n]+)P"},
    {33, ANY, R"P({eol})P"},
};

const std::vector<RuleRow> pat_comment_rules = {
    {27, ANY, R"P("*/")P"},
    {28, ANY, R"P("*")P"},
    {29, ANY, R"P(.)P"},
    {30, ANY, R"P({eol})P"},
};

int pattern_comment_action(int rule)
{
    switch (rule) {
    case 27:
    case 31: yy_pop_state(); break;
    case 30:
    case 33: ++linenum; break;
    default: break;
    }
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_BRACE_ACTION: the action of a rule, up to the first line end outside
// braces.  A whole identifier is matched at once, so REJECT and yymore
// count only as whole words here.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> brace_action_rules = {
    {222, ANY, R"P("/*")P"},
    {223, ANY, R"P(REJECT)P"},
    {224, ANY, R"P(yymore)P"},
    {229, ANY, R"P("{")P"},
    {230, ANY, R"P("}")P"},
    {231, ANY, R"P("[[")P"},
    {232, ANY, R"P("]]")P"},
    {233, ANY, R"P([^[:alpha:]_{}"'/\[\]\n]+)P"},
    {234, ANY, R"P([\[\]])P"},
    {235, ANY, R"P({ident})P"},
    {236, ANY, R"P("'"([^'\\\n]|\\.)*"'")P"},
    {237, ANY, R"P(\")P"},
    {238, ANY, R"P({eol})P"},
    {239, ANY, R"P(.)P"},
};

// The line end of an action or code block: at brace level 0 it ends the
// action, and a rule's action is closed with the end of its case.
void end_action_line()
{
    ++linenum;
    copy(yytext);
    if (bracelevel == 0) {
        if (doing_rule_action)
            add_action(YY_BREAK);
        doing_rule_action = false;
        doing_codeblock = false;
        BEGIN(S_RULES);
    }
}

// Rule 222 of both action states.
void begin_copied_comment()
{
    copy(yytext);
    yy_push_state(S_COPY_COMMENT);
}

int brace_action_action(int rule)
{
    switch (rule) {
    case 222: begin_copied_comment(); break;
    case 223:
    case 224: check_action_word(rule); break;
    case 229:
        copy(yytext);
        ++bracelevel;
        break;
    case 230:
        copy(yytext);
        --bracelevel;
        break;
    case 231: copy("[["); break;
    case 232: copy("]]"); break;
    case 237:
        copy(yytext);
        BEGIN(S_ACTION_QUOTE);
        break;
    case 236: copy(yytext); break;   // a multi-character constant may hold "[["
    case 238: end_action_line(); break;
    default:    // 233, 234, 235, 239
        copy(yytext);
    }
    return SCAN_ON;
}

int eof_in_action()
{
    synerr(_("EOF encountered inside an action"));
    return 0;
}

// ---------------------------------------------------------------------------
// S_ACTION_QUOTE: a string literal inside an action.  Rules 301 and 302
// are ours: a "[[" or "]]" inside a string is copied like one outside.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> action_quote_rules = {
    {240, ANY, R"P([^"\\\n\[\]]+)P"},
    {241, ANY, R"P(\\.)P"},
    {242, ANY, R"P({eol})P"},
    {243, ANY, R"P(\")P"},
    {244, ANY, R"P(.)P"},
    {301, ANY, R"P("[[")P"},
    {302, ANY, R"P("]]")P"},
};

int action_quote_action(int rule)
{
    switch (rule) {
    case 242:
        ++linenum;
        copy(yytext);
        BEGIN(S_BRACE_ACTION);
        break;
    case 243:
        copy(yytext);
        BEGIN(S_BRACE_ACTION);
        break;
    case 301: copy("[["); break;
    case 302: copy("]]"); break;
    default:    // 240, 241, 244
        copy(yytext);
    }
    return SCAN_ON;
}

// ---------------------------------------------------------------------------
// S_CODE_ACTION: %{ ... %} in the rules section, a rule's action or a block
// between rules.  Matched a character at a time, so REJECT and yymore count
// wherever they occur.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> code_action_rules = {
    {221, ANY, R"P({optblanks}"%}".*)P"},
    {222, ANY, R"P("/*")P"},
    {223, ANY, R"P(REJECT)P"},
    {224, ANY, R"P(yymore)P"},
    {225, ANY, R"P("[[")P"},
    {226, ANY, R"P("]]")P"},
    {227, ANY, R"P(.)P"},
    {228, ANY, R"P({eol})P"},
};

int code_action_action(int rule)
{
    switch (rule) {
    case 221: bracelevel = 0; break;   // the marker and the rest of its line are dropped
    case 222: begin_copied_comment(); break;
    case 223:
    case 224: check_action_word(rule); break;
    case 225: copy("[["); break;
    case 226: copy("]]"); break;
    case 228: end_action_line(); break;
    default: copy(yytext);   // 227
    }
    return SCAN_ON;
}

// The end of the input inside %{ without its %}: reported, like the other
// unfinished actions (once %} was seen, only its line end was missing).
int code_action_eof()
{
    if (bracelevel > 0)
        return eof_in_action();
    return 0;
}

// ---------------------------------------------------------------------------
// S_USER_CODE: the user-code section, written as user text.
// ---------------------------------------------------------------------------
const std::vector<RuleRow> user_code_rules = {
    {246, ANY, R"P("[[")P"},
    {247, ANY, R"P("]]")P"},
    {248, ANY, R"P([^\[\]\n]*\n?)P"},
    {249, ANY, R"P(.)P"},
};

// The section's text, written in one piece at its end.
std::string user_code;

int user_code_action(int rule)
{
    user_code += yytext;
    if (rule != 246 && rule != 247 && !yytext.empty() && yytext.back() == '\n')
        ++linenum;
    return SCAN_ON;
}

int user_code_eof()
{
    out_user(user_code.data(), user_code.size(), yyout ? yyout : stdout);
    user_code.clear();
    sectnum = 0;
    return 0;
}

int eof_quietly() { return 0; }

// ===========================================================================
// The states, indexed by state number.
// ===========================================================================
struct StateTable {
    const std::vector<RuleRow>* rules;
    int (*action)(int rule);
    int (*at_eof)();
};

const StateTable state_tables[NUM_SCAN_STATES] = {
    /* S_DEFS            */ {&defs_rules, defs_action, eof_quietly},
    /* S_RULES           */ {&rules_rules, rules_action, eof_quietly},
    /* S_RULES_PROLOG    */ {&rules_prolog_rules, rules_prolog_action, rules_prolog_eof},
    /* S_USER_CODE       */ {&user_code_rules, user_code_action, user_code_eof},
    /* S_DEFS_CODE       */ {&defs_code_rules, defs_code_action, eof_quietly},
    /* S_DEF_TEXT        */ {&def_text_rules, def_text_action, eof_quietly},
    /* S_COND_LIST       */ {&cond_list_rules, cond_list_action, eof_quietly},
    /* S_AFTER_COND_LIST */ {&after_cond_list_rules, after_cond_list_action, eof_quietly},
    /* S_REPEAT          */ {&repeat_rules, repeat_action, eof_quietly},
    /* S_PAT_STRING      */ {&pat_string_rules, pat_string_action, eof_quietly},
    /* S_CCL_START       */ {&ccl_start_rules, ccl_start_action, eof_quietly},
    /* S_CCL_BODY        */ {&ccl_body_rules, ccl_body_action, eof_quietly},
    /* S_BRACE_ACTION    */ {&brace_action_rules, brace_action_action, eof_in_action},
    /* S_SKIP_LINE       */ {&skip_line_rules, skip_line_action, eof_quietly},
    /* S_COPY_COMMENT    */ {&copy_comment_rules, copy_comment_action, eof_in_action},
    /* S_ACTION_QUOTE    */ {&action_quote_rules, action_quote_action, eof_in_action},
    /* S_CODE_ACTION     */ {&code_action_rules, code_action_action, code_action_eof},
    /* S_OPTIONS         */ {&options_rules, options_action, eof_quietly},
    /* S_LINE_DIR        */ {&line_dir_rules, line_dir_action, eof_quietly},
    /* S_TOP_BLOCK       */ {&top_block_rules, top_block_action, top_block_eof},
    /* S_FLAGS_ON        */ {&flags_on_rules, flags_action, eof_in_pattern},
    /* S_FLAGS_OFF       */ {&flags_off_rules, flags_action, eof_in_pattern},
    /* S_GROUP_COMMENT   */ {&group_comment_rules, pattern_comment_action, eof_in_pattern},
    /* S_PAT_COMMENT     */ {&pat_comment_rules, pattern_comment_action, eof_in_action},
};

// A rule with its compiled pattern.
struct CompiledRule {
    int number;
    bool bol;
    Pattern pattern;
};

// The compiled rules of a state, built on first use.
const std::vector<CompiledRule>& compiled_rules(int state)
{
    static std::vector<std::vector<CompiledRule>> compiled(NUM_SCAN_STATES);
    std::vector<CompiledRule>& c = compiled[static_cast<std::size_t>(state)];
    if (c.empty())
        for (const RuleRow& r : *state_tables[state].rules)
            c.push_back({r.number, r.bol, Pattern(r.pattern)});
    return c;
}

// The rule of the current state that matches the longest text at the
// start of `text` (the first listed on a tie); -1 if none does.
int choose_rule(std::string_view text, Pattern::Match& best)
{
    const std::vector<CompiledRule>& rules = compiled_rules(yy_start);
    const auto c0 = static_cast<unsigned char>(text[0]);
    int chosen = -1;
    best = Pattern::Match{};
    for (const CompiledRule& r : rules) {
        if ((r.bol && !at_bol) || !r.pattern.may_start_with(c0))
            continue;
        const Pattern::Match m = r.pattern.match(text);
        if (m.total > best.total && m.total > 0) {
            best = m;
            chosen = r.number;
        }
    }
    return chosen;
}

}   // namespace

// ===========================================================================
// Entry points.
// ===========================================================================

// The scanner: matches and runs rules until an action returns a token; at
// the end of the last input file, runs the current state's end-of-input
// action.
int sornscan()
{
    if (first_call) {
        first_call = false;
        if (std::getenv("POSIXLY_CORRECT"))
            settings.posix_compat = true;
    }
    for (;;) {
        const std::string_view text = input.rest();
        if (text.empty()) {
            if (yywrap() == 0)
                continue;
            return state_tables[yy_start].at_eof();
        }
        input.start_token();
        Pattern::Match m;
        const int rule = choose_rule(text, m);
        if (rule < 0) {
            std::fputs("sorn scanner jammed\n", stderr);
            throw sorn_exit{EXIT_STATUS_JAMMED};
        }
        yytext.assign(text.substr(0, static_cast<std::size_t>(m.head)));
        input.consume(yytext.size());
        at_bol = !yytext.empty() && yytext.back() == '\n';
        const int token = state_tables[yy_start].action(rule);
        if (token != SCAN_ON)
            return token;
    }
}

// Makes `file` the current input; null or "-" is standard input.
void set_input_file(const char* file)
{
    if (yyin && yyin_is_ours)
        std::fclose(yyin);
    yyin_is_ours = false;
    if (file && std::strcmp(file, "-") != 0) {
        infilename = file;
        yyin = std::fopen(file, "r");
        if (!yyin) {
            // A missing file keeps its message of old; any other failure
            // names the system's reason.
            if (errno == ENOENT)
                lerrsf(_("can't open %s"), file);
            lerrsf_errno(_("can't open %s"), file, errno);
        }
        yyin_is_ours = true;
        // A directory opens but cannot be read: say so before any output.
        struct stat st;
        if (fstat(fileno(yyin), &st) == 0 && S_ISDIR(st.st_mode))
            report_unreadable_input(EISDIR);
    } else {
        yyin = stdin;
        infilename = "<stdin>";
    }
    linenum = 1;
    input.reset();
    at_bol = true;
}

// At the end of an input file: go on with the next one, if any.
int yywrap()
{
    if (--settings.num_input_files > 0) {
        ++settings.input_files;
        set_input_file(settings.input_files[0]);
        return 0;
    }
    return 1;
}

void scan_reset()
{
    input.reset();
    yy_start = S_DEFS;
    yy_state_stack.clear();
    at_bol = true;
    first_call = true;
    indented_code = false;
    defs_code_next_line = 0;
    bracelevel = 0;
    didadef = false;
    option_sense = false;
    doing_rule_action = false;
    doing_codeblock = false;
    continued_action = false;
    opener_offset = -1;
}

// Diagnostics ask where the current token stands in the current file.
int scan_token_offset()
{
    return input.token_origin();
}

// The current token's offset while a pattern of the rules section is being
// scanned, else -1: messages about other text get no caret.
int scan_error_offset()
{
    switch (yy_start) {
    case S_RULES:
    case S_COND_LIST:
    case S_AFTER_COND_LIST:
    case S_REPEAT:
    case S_PAT_STRING:
    case S_CCL_START:
    case S_CCL_BODY:
    case S_FLAGS_ON:
    case S_FLAGS_OFF:
    case S_GROUP_COMMENT:
        return sectnum == 2 ? input.token_origin() : -1;
    default:
        return -1;
    }
}

const std::string& scan_source()
{
    return input.source();
}
