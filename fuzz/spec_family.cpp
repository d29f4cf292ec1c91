// spec_family.cpp: writes one specification of a seeded family of random
// specifications, for the scanner fuzz target, and a sample input for it.
//
//     spec_family SEED INDEX FEATURES SPEC.l [SAMPLE]
//
// The same SEED and INDEX always give the same specification (the random
// numbers come from a generator of our own, not from the library's
// distributions, whose results differ between implementations).  FEATURES
// is "none" or a comma-separated list of
//   reject   REJECT, and trailing context whose head and trail both vary
//            in length (which full tables cannot have)
//   8bit     bytes above 127 in the patterns (which 7-bit scanners cannot
//            have)
//
// A specification mixes what shapes an automaton and its runtime: classes
// (negated, ranges, named, bytes above 127, NUL), repeats and counted
// repeats, alternatives, named definitions, anchors, trailing context,
// inclusive and exclusive start conditions, end-of-file rules, and actions
// that call REJECT, yymore, yyless, unput, input, BEGIN, the start-condition
// stack, return and yyterminate, with options such as caseless, yylineno,
// nodefault and %array.  Every action prints what it did, so that two
// representations of one specification can be compared by their output.
// The alphabet is small (a, b, c, A, B, 0, 1, blank, newline, '/', NUL and
// a byte above 127) so that random input matches the rules often.
//
// The sample input is text built from the rules' patterns, joined by
// random bytes of the alphabet: a seed for the fuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

constexpr int unbounded = -1;   // the upper bound of "*", "+" and "{n,}"

// A pattern: its text and the pieces a text it matches is made from.  The
// generator counts any repeat or alternative as of variable length (as
// "a{2}" and "(a|b)" count for trailing context), so variable() asks for
// a pattern made of characters, classes and strings only.
struct Pattern {
    std::string text;
    // The pieces a sample is built from: one alternative is chosen for
    // each; a repeat takes its pieces between lo and hi times.
    enum Kind { Literal, Choice, Sequence, Repeat } kind = Literal;
    std::string literal;               // Literal: the bytes
    std::vector<Pattern> parts;        // Choice, Sequence: the parts; Repeat: one
    int lo = 0, hi = 0;                // Repeat
    bool variable() const
    {
        if (kind == Choice || kind == Repeat)
            return true;
        for (const Pattern& part : parts)
            if (part.variable())
                return true;
        return false;
    }
    // No "*", "+" or "{n,}": REJECT on such a rule would go back over
    // every shorter prefix of a long token, each time, which makes a scan
    // quadratic in the token's length and the fuzzer slow.
    bool bounded() const
    {
        if (kind == Repeat && hi == unbounded)
            return false;
        for (const Pattern& part : parts)
            if (!part.bounded())
                return false;
        return true;
    }
};

// One character of the alphabet, as pattern text and as the byte.
struct Symbol {
    const char* text;
    char byte;
};
// clang-format off
const Symbol symbols[] = {
    {"a", 'a'}, {"b", 'b'}, {"c", 'c'}, {"A", 'A'}, {"B", 'B'}, {"0", '0'}, {"1", '1'},
    {"\" \"", ' '}, {"\\n", '\n'}, {"\\/", '/'}, {"\\0", '\0'},
    {"\\xe9", '\xe9'},   // last: left out of 7-bit specifications
};
// clang-format on
const char sample_bytes[] = {'a', 'b', 'c', 'A', 'B', '0', '1', ' ', '\n', '/', '\0', '\xe9', 'a', 'b'};

// Classes and what one character each of them matches.
struct ClassText {
    const char* text;
    char sample;
};
// clang-format off
const ClassText classes[] = {
    {"[abc]", 'b'}, {"[a-c]", 'c'}, {"[^a\\n]", 'b'}, {"[^b]", 'a'}, {"[[:digit:]]", '1'},
    {"[[:alpha:]]", 'B'}, {"[a-c01]", '0'}, {"[^\\0a]", 'c'},
    {"[ \\t]", ' '}, {"[[:upper:]b]", 'A'}, {".", 'a'}, {"[^[:alnum:]]", ' '},
    {"[\\x80-\\xff]", '\xe9'},   // last: left out of 7-bit specifications
};
// clang-format on

Pattern literal(const std::string& text, const std::string& bytes)
{
    Pattern p;
    p.text = text;
    p.literal = bytes;
    return p;
}

class Family {
public:
    Family(std::uint64_t seed, int index, bool reject, bool high_bytes)
        : rng{seed * 1000003u + static_cast<std::uint64_t>(index)}, reject_ok(reject), eight_bit(high_bytes)
    {}
    void write(std::FILE* spec, std::FILE* sample);

private:
    Pattern atom(int depth);
    Pattern pattern(int depth);
    std::string action(int rule, bool may_reject);
    std::string start_conditions();
    void make_sample(const Pattern& p, std::string& out);

    Random rng;
    bool reject_ok;
    bool eight_bit;
    std::vector<std::string> names;         // definitions
    std::vector<Pattern> name_patterns;
    std::vector<std::string> conditions;    // start conditions, INITIAL first
    bool use_stack = false;
    bool use_lineno = false;
    std::vector<Pattern> heads;             // for the sample
};

Pattern Family::atom(int depth)
{
    switch (rng.below(depth > 2 ? 4 : 7)) {
    case 0:
    case 1: {
        const int n = static_cast<int>(sizeof symbols / sizeof symbols[0]) - (eight_bit ? 0 : 1);
        const Symbol& s = symbols[rng.below(n)];
        return literal(s.text, std::string(1, s.byte));
    }
    case 2: {
        const int n = static_cast<int>(sizeof classes / sizeof classes[0]) - (eight_bit ? 0 : 1);
        const ClassText& c = classes[rng.below(n)];
        return literal(c.text, std::string(1, c.sample));
    }
    case 3: {
        std::string text = "\"";
        std::string bytes;
        for (int n = 1 + rng.below(3); n > 0; --n) {
            const char c = "abcAB01 "[rng.below(8)];
            text += c;
            bytes += c;
        }
        return literal(text + "\"", bytes);
    }
    case 4:
        if (!names.empty()) {
            const int i = rng.below(static_cast<int>(names.size()));
            Pattern p = name_patterns[static_cast<std::size_t>(i)];
            p.text = "{" + names[static_cast<std::size_t>(i)] + "}";
            return p;
        }
        return atom(depth + 1);
    default: {
        Pattern inner = pattern(depth + 1);
        inner.text = "(" + inner.text + ")";
        return inner;
    }
    }
}

// A pattern without anchors or trailing context.
Pattern Family::pattern(int depth)
{
    Pattern p = atom(depth);
    // a repeat of the atom
    if (rng.chance(35)) {
        Pattern r;
        r.kind = Pattern::Repeat;
        // A quoted string repeats as a whole only in parentheses.
        const std::string base = p.text[0] == '"' ? "(" + p.text + ")" : p.text;
        switch (rng.below(6)) {
        // clang-format off
        case 0: r.lo = 0; r.hi = unbounded; r.text = base + "*"; break;
        case 1: r.lo = 1; r.hi = unbounded; r.text = base + "+"; break;
        case 2: r.lo = 0; r.hi = 1; r.text = base + "?"; break;
        case 3: r.lo = r.hi = 1 + rng.below(3); r.text = base + "{" + std::to_string(r.lo) + "}"; break;
        case 4: r.lo = 1 + rng.below(2); r.hi = unbounded; r.text = base + "{" + std::to_string(r.lo) + ",}"; break;
        // clang-format on
        default:
            r.lo = rng.below(2);
            r.hi = r.lo + 1 + rng.below(3);
            r.text = base + "{" + std::to_string(r.lo) + "," + std::to_string(r.hi) + "}";
            break;
        }
        r.parts.push_back(p);
        p = r;
    }
    // a sequence
    if (depth < 3 && rng.chance(45)) {
        Pattern next = pattern(depth + 1);
        Pattern s;
        s.kind = Pattern::Sequence;
        const bool wrap = next.text.find('|') != std::string::npos;
        s.text = p.text + (wrap ? "(" + next.text + ")" : next.text);
        if (p.text.find('|') != std::string::npos)
            s.text = "(" + p.text + ")" + (wrap ? "(" + next.text + ")" : next.text);
        s.parts = {p, next};
        p = s;
    }
    // an alternative
    if (depth < 2 && rng.chance(20)) {
        Pattern other = pattern(depth + 1);
        Pattern c;
        c.kind = Pattern::Choice;
        c.text = p.text + "|" + other.text;
        c.parts = {p, other};
        p = c;
    }
    return p;
}

void Family::make_sample(const Pattern& p, std::string& out)
{
    switch (p.kind) {
    case Pattern::Literal: out += p.literal; break;
    case Pattern::Sequence:
        for (const Pattern& part : p.parts)
            make_sample(part, out);
        break;
    case Pattern::Choice:
        make_sample(p.parts[static_cast<std::size_t>(rng.below(static_cast<int>(p.parts.size())))], out);
        break;
    case Pattern::Repeat: {
        const int hi = p.hi == unbounded ? p.lo + 3 : p.hi;
        for (int n = p.lo + rng.below(hi - p.lo + 1); n > 0; --n)
            make_sample(p.parts[0], out);
        break;
    }
    }
}

std::string Family::start_conditions()
{
    if (conditions.size() == 1 || rng.chance(50))
        return "";
    if (rng.chance(15))
        return "<*>";
    std::string list;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (rng.chance(45) || (list.empty() && i + 1 == conditions.size()))
            list += (list.empty() ? "" : ",") + conditions[i];
    }
    return "<" + list + ">";
}

std::string Family::action(int rule, bool may_reject)
{
    const std::string n = std::to_string(rule);
    std::string show = "printf(\"<" + n + ":\"); ECHO; printf(\">\");";
    if (use_lineno && rng.chance(30))
        show += " printf(\"@%d\", yylineno);";
    const std::string target =
        conditions[static_cast<std::size_t>(rng.below(static_cast<int>(conditions.size())))];
    if (reject_ok && may_reject && rng.chance(25))
        return "{ printf(\"<" + n + "!\"); ECHO; printf(\">\"); REJECT; }";
    switch (rng.below(16)) {
    case 1: return "{ printf(\"<" + n + "+>\"); yymore(); }";
    case 2: return "{ " + show + " if (yyleng > 1) yyless(yyleng / 2); }";
    case 3:
    case 4: return "{ " + show + " BEGIN(" + target + "); }";
    case 5: return "{ " + show + " if (yyleng > 1) unput(yytext[0]); }";
    case 6: return "{ int c; " + show + " c = FZ_INPUT(); printf(\"(%d)\", c); }";
    case 7: return "{ " + show + " return " + n + "; }";
    case 8:
        if (use_stack)
            return "{ " + show + " FZ_PUSH(" + target + "); }";
        return "{ " + show + " }";
    case 9:
        if (use_stack)
            return "{ " + show + " FZ_POP(); }";
        return "ECHO;";
    case 10: return rng.chance(20) ? "{ " + show + " yyterminate(); }" : ";";
    case 11: return "{ " + show + " yy_set_bol(" + std::to_string(rng.below(2)) + "); }";
    default: return "{ " + show + " }";
    }
}

void Family::write(std::FILE* spec, std::FILE* sample)
{
    std::string options = "noyywrap";
    if (rng.chance(30)) {
        options += " yylineno";
        use_lineno = true;
    }
    if (rng.chance(15))
        options += " caseless";
    if (rng.chance(15))
        options += " nodefault";
    if (rng.chance(30)) {
        options += " stack";
        use_stack = true;
    }
    std::fprintf(spec, "/* one of a seeded family of random specifications (fuzz/spec_family.cpp) */\n");
    std::fprintf(spec, "%%option %s\n", options.c_str());
    if (rng.chance(20))
        std::fprintf(spec, "%%array\n");

    conditions.push_back("INITIAL");
    for (int n = rng.below(4), i = 0; i < n; ++i) {
        conditions.push_back("S" + std::to_string(i));
        std::fprintf(spec, "%%%c S%d\n", rng.chance(50) ? 'x' : 's', i);
    }
    for (int n = rng.below(3), i = 0; i < n; ++i) {
        Pattern p = pattern(1);
        names.push_back("N" + std::to_string(i));
        std::fprintf(spec, "N%d %s\n", i, p.text.c_str());
        name_patterns.push_back(p);
    }
    std::fprintf(spec,
                 "%%{\n#include <stdio.h>\n"
                 "#ifdef SORN_FUZZ_REENTRANT\n"
                 "#define FZ_INPUT() input(yyscanner)\n"
                 "#define FZ_PUSH(s) yy_push_state((s), yyscanner)\n"
                 "#define FZ_POP() yy_pop_state(yyscanner)\n"
                 "#else\n"
                 "#define FZ_INPUT() input()\n"
                 "#define FZ_PUSH(s) yy_push_state(s)\n"
                 "#define FZ_POP() yy_pop_state()\n"
                 "#endif\n%%}\n%%%%\n");

    const int rules = 3 + rng.below(10);
    bool shared = false;          // the previous rule's action is "|"
    bool group_bounded = true;    // every rule of the "|" group so far is bounded
    for (int rule = 1; rule <= rules; ++rule) {
        // Same action as the next rule now and then.  Trailing context in
        // such a group is variable.
        const bool bar = rule < rules && rng.chance(8);
        const bool in_group = bar || shared;
        shared = bar;
        std::string text = start_conditions();
        if (rng.chance(15))
            text += "^";
        Pattern head = pattern(0);
        std::string trail;
        const int context = rng.below(100);
        if (in_group && !reject_ok) {
            heads.push_back(head);
        } else if (context < 15) {
            Pattern t = pattern(1);
            // Both sides of variable length need the REJECT machinery.
            if (reject_ok || !head.variable() || !t.variable()) {
                trail = "/" + t.text;
                Pattern both;
                both.kind = Pattern::Sequence;
                both.parts = {head, t};
                heads.push_back(both);
            } else {
                heads.push_back(head);
            }
        } else if (context < 25) {
            trail = "$";
            Pattern both;
            both.kind = Pattern::Sequence;
            both.parts = {head, literal("\\n", "\n")};
            heads.push_back(both);
        } else {
            heads.push_back(head);
        }
        const auto grouped = [](const std::string& t) {
            return t.find('|') == std::string::npos ? t : "(" + t + ")";
        };
        if (trail.size() > 1)
            trail = "/" + grouped(trail.substr(1));
        text += grouped(head.text) + trail;
        const bool all_bounded = group_bounded && head.bounded();
        group_bounded = bar ? all_bounded : true;
        const std::string act = bar ? "|" : action(rule, all_bounded);
        std::fprintf(spec, "%s\t%s\n", text.c_str(), act.c_str());
    }
    // End-of-file rules: each ends the scan, or moves an exclusive start
    // condition back to INITIAL, whose own end of file then ends it.
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (!rng.chance(40))
            continue;
        if (i > 0 && rng.chance(40))
            std::fprintf(spec, "<%s><<EOF>>\t{ printf(\"<eof %s>\"); BEGIN(INITIAL); }\n",
                         conditions[i].c_str(), conditions[i].c_str());
        else
            std::fprintf(spec, "<%s><<EOF>>\t{ printf(\"<eof %s%s>\"%s); yyterminate(); }\n",
                         conditions[i].c_str(), conditions[i].c_str(), use_lineno ? " @%d" : "",
                         use_lineno ? ", yylineno" : "");
    }
    std::fprintf(spec, "%%%%\n");

    if (!sample)
        return;
    std::string text;
    for (int n = 4 + rng.below(12); n > 0; --n) {
        make_sample(heads[static_cast<std::size_t>(rng.below(static_cast<int>(heads.size())))], text);
        if (rng.chance(40))
            text += sample_bytes[rng.below(sizeof sample_bytes)];
    }
    std::fwrite(text.data(), 1, text.size(), sample);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: spec_family SEED INDEX FEATURES SPEC.l [SAMPLE]\n");
        return 2;
    }
    bool reject = false;
    bool eight_bit = false;
    const std::string features = std::string(argv[3]) + ",";
    for (std::size_t at = 0, comma; (comma = features.find(',', at)) != std::string::npos; at = comma + 1) {
        const std::string f = features.substr(at, comma - at);
        if (f == "reject") {
            reject = true;
        } else if (f == "8bit") {
            eight_bit = true;
        } else if (f != "none") {
            std::fprintf(stderr, "spec_family: unknown feature '%s' (reject, 8bit, none)\n", f.c_str());
            return 2;
        }
    }
    std::FILE* spec = std::fopen(argv[4], "w");
    std::FILE* sample = argc > 5 ? std::fopen(argv[5], "wb") : nullptr;
    if (!spec || (argc > 5 && !sample)) {
        std::perror("spec_family");
        return 1;
    }
    Family(std::strtoull(argv[1], nullptr, 10), std::atoi(argv[2]), reject, eight_bit).write(spec, sample);
    if (std::fclose(spec) != 0 || (sample && std::fclose(sample) != 0)) {
        std::perror("spec_family");
        return 1;
    }
    return 0;
}
