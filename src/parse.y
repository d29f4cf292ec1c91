/* parse.y: the rule parser.
 *
 * An LALR(1) grammar over the tokens of the input scanner.  While it
 * reduces, it declares the start conditions, stores the value options,
 * builds one NFA machine per rule through the constructors of nfa.cpp and
 * ccl.cpp, hangs each rule from the start conditions it belongs to, keeps
 * the trailing-context bookkeeping of the rule, turns <<EOF>> rules into
 * case labels and, at the very end, adds the default rule.
 *
 * Entry point: parse_rules(), called once by readin.  Everything else here is
 * private to the grammar: its state is a RuleParser, the parse parameter.
 *
 * The order in which actions run matters and follows from the grammar:
 *  - rule_start (an empty rule) is reduced only once the first token of a
 *    pattern is the lookahead, so new_rule records the line of that token;
 *  - a rule is finished (accepting state, case label, line directive) when
 *    its '\n' token is read, before the scanner copies the action text;
 *  - reductions that read nmstr or the scanner flags happen in states with
 *    a single reduction, without a lookahead that could have changed them.
 *
 * The value of every grammar symbol is an int: a machine (NFA state), a
 * class number, a character, a number or a stack height.
 */

/* bison's own names carry this prefix, so that they do not clash with the
 * scanner's (yylex in particular).  The parser is pure: its lookahead
 * lives in the parse, and its one parameter is the RuleParser. */
%define api.prefix {rp_yy}
%define api.pure full
%define api.value.type {int}
%param {RuleParser& p}
/* Each token's location is where it begins in the input file (a byte
 * offset, in first_column), so that an error can point at the token it is
 * about. */
%locations

%code requires {
struct RuleParser;
}

%code top {
#include <cctype>
#include <cstdio>
#include <cstdlib>

/* bison's enum declares the token names; sorndef.h checks and shares them. */
#define PARSE_TOKENS_FROM_BISON 1
#include "sorndef.h"
#include "options.h"
#include "explain.h"
#include "utf8_pattern.h"

#define rp_yylex next_token

/* Parser stack: 200 entries at first, doubled as needed, never beyond
 * 10000 (the parse then returns 2). */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

}

%token TOK_CHAR 258
%token TOK_NUMBER 259
%token TOK_SECTION_END 260
%token TOK_DECL_INCL 261
%token TOK_DECL_EXCL 262
%token TOK_NAME 263
%token TOK_EOF_RULE 265
%token TOK_OPTION 266
%token TOK_OUTFILE 267
%token TOK_PREFIX 268
%token TOK_YYCLASS 269
%token TOK_HEADER 270
%token TOK_EXTRA_TYPE 271
%token TOK_TABLES_FILE 272
%token TOK_CLASS_ALNUM 273
%token TOK_CLASS_ALPHA 274
%token TOK_CLASS_BLANK 275
%token TOK_CLASS_CNTRL 276
%token TOK_CLASS_DIGIT 277
%token TOK_CLASS_GRAPH 278
%token TOK_CLASS_LOWER 279
%token TOK_CLASS_PRINT 280
%token TOK_CLASS_PUNCT 281
%token TOK_CLASS_SPACE 282
%token TOK_CLASS_UPPER 283
%token TOK_CLASS_XDIGIT 284
%token TOK_CLASS_NOT_ALNUM 285
%token TOK_CLASS_NOT_ALPHA 286
%token TOK_CLASS_NOT_BLANK 287
%token TOK_CLASS_NOT_CNTRL 288
%token TOK_CLASS_NOT_DIGIT 289
%token TOK_CLASS_NOT_GRAPH 290
%token TOK_CLASS_NOT_LOWER 291
%token TOK_CLASS_NOT_PRINT 292
%token TOK_CLASS_NOT_PUNCT 293
%token TOK_CLASS_NOT_SPACE 294
%token TOK_CLASS_NOT_UPPER 295
%token TOK_CLASS_NOT_XDIGIT 296
%token TOK_CLASS_UNION 297
%token TOK_CLASS_DIFF 298
%token TOK_SEQ_REPEAT_OPEN 299
%token TOK_SEQ_REPEAT_CLOSE 300
%token TOK_REPEAT_OPEN 301
%token TOK_REPEAT_CLOSE 302
%token TOK_PROPERTY 303

%code {
static int next_token(int* value, RP_YYLTYPE* location, RuleParser& p);
/* The grammar reports its syntax errors itself (synerr); the parser's own
 * message would only repeat them. */
static void rp_yyerror(RP_YYLTYPE*, RuleParser&, const char*) {}

/* The grammar's numbers and the shared list must agree. */
#define SORN_CHECK_TOKEN(name, code, text) \
    static_assert(name == code, #name " has the code the scanner uses");
SORN_TOKENS(SORN_CHECK_TOKEN)
#undef SORN_CHECK_TOKEN

/* The parser's record: the state of the rule being parsed and of the
 * declarations, and the records the grammar fills.  parse_rules makes one
 * for the parse; every action reaches it as `p`. */
struct RuleParser {
    explicit RuleParser(Reader& reader)
        : reader(reader), settings(reader.settings), spec(reader.spec), nfa(spec.nfa),
          rules(spec.rules), ccls(spec.ccls), ecs(spec.ecs), scs(spec.scs), build(settings, spec)
    {
    }

    Reader& reader;           /* the scanner's record: the last token, the scan flags */
    Settings& settings;       /* %option lines set values through the grammar */
    Specification& spec;
    NfaStore& nfa;
    RuleTable& rules;
    CclStore& ccls;
    EcsStore& ecs;
    ScTable& scs;
    NfaBuilder build;         /* every machine of the rules; its state_type marks trailing context */

    int trlcontxt = 0;                  /* the current rule has trailing context */
    int xcluflg = 0;                    /* the start-condition declaration being read is exclusive */
    int previous_continued_action = 0;  /* the rule before this one ended with the '|' marker */
    int pat = 0, scnum = 0, eps = 0;    /* last rule's machine; start condition just read; '$' epsilon */
    int rulelen = 0;                    /* characters matched so far while the pattern has fixed length */
    int headcnt = 0, trailcnt = 0;      /* fixed lengths of head and trailing context (0 = unknown) */
    int varlength = 0;                  /* the pattern parsed so far has variable length */
    int variable_trail_rule = 0;        /* the current rule has variable trailing context */
    int currccl = 0;                    /* the bracket expression being built */
    int madeany = 0, ccldot = 0, cclany = 0;   /* '.' classes built yet; every char but '\n'; every char */
    std::vector<int> scon_stk;          /* [1..scon_stk_ptr] start conditions of the current rule;
                                         * lastsc + 1 entries, allocated at the end of section 1 */
    int scon_stk_ptr = 0;               /* height of scon_stk */
    PendingPattern pending_pattern;     /* the pattern whose text is being kept */

    ccl_member* class_members(int cclp);
    void class_to_ecs(int cclp);
    void push_condition(int sc);
    bool condition_stacked(int sc);
    void begin_rule();
    void finish_anchored_rule(int mach, bool bol);
    void continued_action_makes_variable();
    void trail_head_seen();
    int nonempty_head(int head);
    int trailing_context(int head, int trail);
    int end_of_line_anchor(int mach);
    void plain_rule_end();
    int repeat_bounded(int mach, int lb, int ub);
    int repeat_open(int mach, int lb);
    int repeat_exact(int mach, int n);
    int utf8_unit(const Utf8Unit& u);
    int char_machine(int c);
    int any_char_machine();
    int class_machine(int cclp);
    int class_new();
    int class_close(int cclp);
    void class_negate(int cclp);
    int class_diff(int a, int b);
    int class_union(int a, int b);
    void add_class_char(int cclp, int c);
    void add_class_range(int cclp, int a, int b);
    template <typename Test>
    void add_codes(bool ascii_only, Test test);
    void add_named_class(int token);
    void cond_name_seen();
    int push_all_conditions();
    void eof_rule();
    void build_eof_action();
    void add_default_rule();
};
}

%%

spec            : begin_initial defs_section defs_end rules_section rule_start
                        { p.add_default_rule(); }
                ;

begin_initial   : %empty
                        { scinstal(p.build, p.spec.symbols, p.scs, "INITIAL", 0); }
                ;

defs_section    : defs_section decl_kind decl_names
                | defs_section option_line
                | %empty
                | error
                        { synerr(_("unknown error processing section 1")); }
                ;

defs_end        : TOK_SECTION_END
                        {
                        check_options(p.settings, p.spec, p.reader.skelfile);
                        allocate_array(p.scon_stk, p.scs.lastsc + 1);
                        p.scon_stk_ptr = 0;
                        }
                ;

decl_kind       : TOK_DECL_INCL         { p.xcluflg = 0; }
                | TOK_DECL_EXCL         { p.xcluflg = 1; }
                ;

decl_names      : decl_names TOK_NAME   { scinstal(p.build, p.spec.symbols, p.scs, p.reader.nmstr, p.xcluflg); }
                | TOK_NAME              { scinstal(p.build, p.spec.symbols, p.scs, p.reader.nmstr, p.xcluflg); }
                | error                 { synerr(_("bad start condition list")); }
                ;

option_line     : TOK_OPTION option_items
                ;

option_items    : option_items option_item
                | %empty
                ;

option_item     : value_keyword '=' TOK_NAME
                        { apply_option_value(p.settings, p.spec, $1, p.reader.nmstr); }
                ;

value_keyword   : TOK_OUTFILE           { $$ = TOK_OUTFILE; }
                | TOK_EXTRA_TYPE        { $$ = TOK_EXTRA_TYPE; }
                | TOK_PREFIX            { $$ = TOK_PREFIX; }
                | TOK_YYCLASS           { $$ = TOK_YYCLASS; }
                | TOK_HEADER            { $$ = TOK_HEADER; }
                | TOK_TABLES_FILE       { $$ = TOK_TABLES_FILE; }
                ;

rules_section   : rules_section cond_prefix rule_start rule_body '\n'
                        { p.scon_stk_ptr = $2; }
                | rules_section cond_prefix '{' rules_section '}'
                        { p.scon_stk_ptr = $2; }
                | %empty
                ;

rule_start      : %empty
                        { p.begin_rule(); }
                ;

rule_body       : '^' anchored
                        { p.finish_anchored_rule($2, true); }
                | anchored
                        { p.finish_anchored_rule($1, false); }
                | TOK_EOF_RULE
                        { p.eof_rule(); }
                | error
                        { synerr(_("unrecognized rule")); }
                ;

cond_mark       : %empty
                        { $$ = p.scon_stk_ptr; }
                ;

cond_prefix     : '<' cond_mark cond_names '>'
                        { $$ = $2; }
                | '<' '*' '>'
                        { $$ = p.push_all_conditions(); }
                | %empty
                        { $$ = p.scon_stk_ptr; }
                ;

cond_names      : cond_names ',' cond_name
                | cond_name
                | error
                        { synerr(_("bad start condition list")); }
                ;

cond_name       : TOK_NAME
                        { ErrorSpot at(@1.first_column); p.cond_name_seen(); }
                ;

anchored        : trail_head pattern
                        { $$ = p.trailing_context($1, $2); }
                | trail_head pattern '$'
                        {
                        ErrorSpot at(@3.first_column);
                        synerr(_("trailing context used twice"));
                        $$ = $1;
                        }
                | trail_head extra_trails pattern
                        { $$ = $1; }
                | trail_head extra_trails pattern '$'
                        { $$ = $1; }
                | pattern '$'
                        { ErrorSpot at(@2.first_column); $$ = p.end_of_line_anchor($1); }
                | pattern
                        {
                        $$ = $1;
                        p.plain_rule_end();
                        }
                ;

pattern         : pattern '|' sequence
                        {
                        p.varlength = true;
                        $$ = p.build.mkor($1, $3);
                        }
                | sequence
                ;

trail_head      : pattern '/'
                        {
                        ErrorSpot at(@2.first_column);
                        p.trail_head_seen();
                        $$ = $1;
                        }
                ;

/* A second '/' (trail_head_seen reports it, once for the rule); the rule
 * is kept as its head. */
extra_trails    : trail_head
                | extra_trails pattern '/'
                ;

sequence        : sequence unit
                        { $$ = p.build.link_machines($1, $2); }
                | unit
                | sequence TOK_SEQ_REPEAT_OPEN TOK_NUMBER ',' TOK_NUMBER TOK_SEQ_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_bounded($1, $3, $5); }
                | sequence TOK_SEQ_REPEAT_OPEN TOK_NUMBER ',' TOK_SEQ_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_open($1, $3); }
                | sequence TOK_SEQ_REPEAT_OPEN TOK_NUMBER TOK_SEQ_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_exact($1, $3); }
                ;

unit            : unit '*'
                        {
                        p.varlength = true;
                        $$ = p.build.mkclos($1);
                        }
                | unit '+'
                        {
                        p.varlength = true;
                        $$ = p.build.mkposcl($1);
                        }
                | unit '?'
                        {
                        p.varlength = true;
                        $$ = p.build.mkopt($1);
                        }
                | unit TOK_REPEAT_OPEN TOK_NUMBER ',' TOK_NUMBER TOK_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_bounded($1, $3, $5); }
                | unit TOK_REPEAT_OPEN TOK_NUMBER ',' TOK_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_open($1, $3); }
                | unit TOK_REPEAT_OPEN TOK_NUMBER TOK_REPEAT_CLOSE
                        { ErrorSpot at(@2.first_column); $$ = p.repeat_exact($1, $3); }
                | '.'
                        { $$ = p.any_char_machine(); }
                | class_expr
                        { $$ = p.class_machine($1); }
                | '"' quoted '"'
                        { $$ = $2; }
                | '(' pattern ')'
                        { $$ = $2; }
                | TOK_CHAR
                        { $$ = p.char_machine($1); }
                | TOK_PROPERTY
                        { $$ = p.class_machine($1); }
                ;

class_expr      : class_expr TOK_CLASS_DIFF bracket
                        { $$ = p.class_diff($1, $3); }
                | class_expr TOK_CLASS_UNION bracket
                        { $$ = p.class_union($1, $3); }
                | bracket
                ;

bracket         : '[' bracket_items ']'
                        { $$ = p.class_close($2); }
                | '[' '^' bracket_items ']'
                        {
                        p.class_negate($3);
                        $$ = $3;
                        }
                ;

bracket_items   : %empty
                        { $$ = p.currccl = p.class_new(); }
                | bracket_items TOK_CHAR
                        {
                        p.add_class_char($1, $2);
                        $$ = $1;
                        }
                | bracket_items TOK_CHAR '-' TOK_CHAR
                        {
                        ErrorSpot at(@2.first_column);
                        p.add_class_range($1, $2, $4);
                        $$ = $1;
                        }
                | bracket_items named_class
                        { $$ = $1; }
                | bracket_items TOK_PROPERTY
                        {
                        uclass_add_class(p.spec.uclasses, $1, $2);
                        $$ = $1;
                        }
                ;

named_class     : TOK_CLASS_ALNUM       { p.add_named_class(TOK_CLASS_ALNUM); }
                | TOK_CLASS_ALPHA       { p.add_named_class(TOK_CLASS_ALPHA); }
                | TOK_CLASS_BLANK       { p.add_named_class(TOK_CLASS_BLANK); }
                | TOK_CLASS_CNTRL       { p.add_named_class(TOK_CLASS_CNTRL); }
                | TOK_CLASS_DIGIT       { p.add_named_class(TOK_CLASS_DIGIT); }
                | TOK_CLASS_GRAPH       { p.add_named_class(TOK_CLASS_GRAPH); }
                | TOK_CLASS_LOWER       { p.add_named_class(TOK_CLASS_LOWER); }
                | TOK_CLASS_PRINT       { p.add_named_class(TOK_CLASS_PRINT); }
                | TOK_CLASS_PUNCT       { p.add_named_class(TOK_CLASS_PUNCT); }
                | TOK_CLASS_SPACE       { p.add_named_class(TOK_CLASS_SPACE); }
                | TOK_CLASS_UPPER       { p.add_named_class(TOK_CLASS_UPPER); }
                | TOK_CLASS_XDIGIT      { p.add_named_class(TOK_CLASS_XDIGIT); }
                | TOK_CLASS_NOT_ALNUM   { p.add_named_class(TOK_CLASS_NOT_ALNUM); }
                | TOK_CLASS_NOT_ALPHA   { p.add_named_class(TOK_CLASS_NOT_ALPHA); }
                | TOK_CLASS_NOT_BLANK   { p.add_named_class(TOK_CLASS_NOT_BLANK); }
                | TOK_CLASS_NOT_CNTRL   { p.add_named_class(TOK_CLASS_NOT_CNTRL); }
                | TOK_CLASS_NOT_DIGIT   { p.add_named_class(TOK_CLASS_NOT_DIGIT); }
                | TOK_CLASS_NOT_GRAPH   { p.add_named_class(TOK_CLASS_NOT_GRAPH); }
                | TOK_CLASS_NOT_LOWER   { p.add_named_class(TOK_CLASS_NOT_LOWER); }
                | TOK_CLASS_NOT_PRINT   { p.add_named_class(TOK_CLASS_NOT_PRINT); }
                | TOK_CLASS_NOT_PUNCT   { p.add_named_class(TOK_CLASS_NOT_PUNCT); }
                | TOK_CLASS_NOT_SPACE   { p.add_named_class(TOK_CLASS_NOT_SPACE); }
                | TOK_CLASS_NOT_UPPER   { p.add_named_class(TOK_CLASS_NOT_UPPER); }
                | TOK_CLASS_NOT_XDIGIT  { p.add_named_class(TOK_CLASS_NOT_XDIGIT); }
                ;

quoted          : %empty
                        { $$ = p.build.mkstate(EPS_SYMBOL); }
                | quoted TOK_CHAR
                        { $$ = p.build.link_machines($1, p.char_machine($2)); }
                ;

%%

namespace {

/* The 2048-byte buffer messages and generated lines are formatted into. */
struct message_buffer {
    char text[2048];
};

}   // namespace

/* The members of class cclp, packed in ccltbl. */
ccl_member* RuleParser::class_members(int cclp)
{
    return ccls.ccltbl.data() + ccls.cclmap[cclp];
}

/* Splits the equivalence classes so that the members of cclp never share
 * a class with non-members.  The members must be in ascending order. */
void RuleParser::class_to_ecs(int cclp)
{
    if (settings.useecs)
        mkeccl(class_members(cclp), ccls.ccllen[cclp], ecs.nextecm, ecs.ecgroup,
               settings.csize, settings.csize);
}

/* Pushes start condition sc on the rule's condition stack.  The stack was
 * sized for every declared condition, and no condition is pushed twice, so
 * growing is only a guard. */
void RuleParser::push_condition(int sc)
{
    if (scon_stk_ptr + 1 >= static_cast<int>(scon_stk.size()))
        reallocate_array(scon_stk, scon_stk_ptr + 2);
    scon_stk[++scon_stk_ptr] = sc;
}

/* The condition is on the stack already, pushed by this prefix or by an
 * enclosing scope. */
bool RuleParser::condition_stacked(int sc)
{
    for (int i = 1; i <= scon_stk_ptr; ++i)
        if (scon_stk[i] == sc)
            return true;
    return false;
}

/* rule_start: fresh per-rule state and a new rule number.  Reduced with the
 * pattern's first token as lookahead, so the rule's line is that token's. */
void RuleParser::begin_rule()
{
    varlength = false;
    variable_trail_rule = false;
    trlcontxt = false;
    rulelen = 0;
    headcnt = 0;
    trailcnt = 0;
    build.state_type = KIND_NORMAL;
    previous_continued_action = reader.continued_action;
    reader.in_rule = true;
    build.new_rule(diagnostics.position.line);
    rule_text_begin(spec, pending_pattern, rules.num_rules, scan_token_offset(reader));
}

/* rule_body -> ['^'] anchored: give the machine its accepting state and
 * action prologue, then hang it from the entry (line-start or ordinary) of
 * each condition it belongs to: the stacked ones, or else every inclusive
 * one. */
void RuleParser::finish_anchored_rule(int mach, bool bol)
{
    pat = mach;
    add_action(spec, build.finish_rule(pat, variable_trail_rule, headcnt, trailcnt, previous_continued_action,
                                 diagnostics.position.line, reader.continued_action)
                   .c_str());
    line_directive_out(settings, spec);

    std::vector<int>& entry = bol ? scs.scbol : scs.scset;
    if (scon_stk_ptr > 0) {
        for (int i = 1; i <= scon_stk_ptr; ++i)
            entry[scon_stk[i]] = build.mkbranch(entry[scon_stk[i]], pat);
    } else {
        for (int i = 1; i <= scs.lastsc; ++i)
            if (!scs.scxclu[i])
                entry[i] = build.mkbranch(entry[i], pat);
    }

    if (bol && !rules.bol_needed) {
        rules.bol_needed = true;
        if (settings.performance_report > 1)
            pinpoint_message(_("'^' operator results in sub-optimal performance"));
    }
}

/* The rule before this one ended with '|': its action is this rule's, so
 * the trailing context cannot be cut back by a fixed count. */
void RuleParser::continued_action_makes_variable()
{
    warn(_("trailing context made variable due to preceding '|' action"));
}

/* trail_head -> pattern '/': from here on the states belong to the trailing
 * context.  headcnt keeps the head's length if it was fixed; rulelen starts
 * counting the trail. */
void RuleParser::trail_head_seen()
{
    if (trlcontxt) {
        synerr(_("trailing context used twice"));
    } else {
        trlcontxt = true;
    }

    if (varlength)
        varlength = false;
    else
        headcnt = rulelen;

    rulelen = 0;
    build.state_type = KIND_TRAILING;
}

/* A head that matches the empty string would match nothing of the input
 * when followed by its trailing context: the scanner would take the
 * empty match, give the trail back and take it again without end.  So the
 * rule matches only where its head takes at least one character. */
int RuleParser::nonempty_head(int head)
{
    if (!matches_empty(nfa, head))
        return head;
    bool moves = false;
    for (int s = nfa.firstst[head]; s <= nfa.lastst[head] && !moves; ++s)
        moves = nfa.transchar[s] != EPS_SYMBOL;
    if (!moves)
        rule_head_only_empty(spec, rules.num_rules);
    return build.mknonempty(head);
}

/* anchored -> trail_head pattern: joins head and trail.  The rule has fixed
 * trailing context when the head or the trail has a fixed length (trailcnt
 * records the trail's), and variable trailing context when both vary, when
 * the previous rule ended with '|', or always in lex-compatible mode; then
 * the end of the head is marked so the scanner can find it at run time. */
int RuleParser::trailing_context(int head, int trail)
{
    if (nfa.transchar[nfa.lastst[trail]] != EPS_SYMBOL)
        trail = build.link_machines(trail, build.mkstate(EPS_SYMBOL));

    build.mark_beginning_as_normal(trail);
    build.state_type = KIND_NORMAL;
    head = nonempty_head(head);

    if (previous_continued_action) {
        if (!varlength || headcnt != 0)
            continued_action_makes_variable();
        varlength = true;
        headcnt = 0;
    }

    if (settings.lex_compat || (varlength && headcnt == 0)) {
        build.add_accept(head, rules.num_rules + YY_TRAILING_HEAD_MASK);
        variable_trail_rule = true;
    } else {
        trailcnt = rulelen;
    }

    return build.link_machines(head, trail);
}

/* anchored -> pattern '$': the anchor is trailing context of one newline. */
int RuleParser::end_of_line_anchor(int mach)
{
    if (!trlcontxt)
        mach = nonempty_head(mach);
    headcnt = 0;
    trailcnt = 1;
    rulelen = 1;
    varlength = false;
    build.state_type = KIND_TRAILING;

    if (trlcontxt) {
        synerr(_("trailing context used twice"));
        return mach;
    }

    if (previous_continued_action) {
        continued_action_makes_variable();
        varlength = true;
    }

    if (settings.lex_compat || varlength) {
        build.add_accept(mach, rules.num_rules + YY_TRAILING_HEAD_MASK);
        variable_trail_rule = true;
    }

    trlcontxt = true;
    eps = build.mkstate(EPS_SYMBOL);
    return build.link_machines(mach, build.link_machines(eps, build.mkstate('\n')));
}

/* anchored -> pattern: a rule whose trailing context was noted elsewhere
 * is classified here like a '/' rule. */
void RuleParser::plain_rule_end()
{
    if (trlcontxt) {
        if (!settings.lex_compat && (!varlength || headcnt != 0))
            trailcnt = rulelen;
        else
            variable_trail_rule = true;
    }
}

/* {lb,ub}: lb copies then up to ub - lb optional ones; {0,ub} is an
 * optional {1,ub}.  On an error the machine stays unrepeated. */
int RuleParser::repeat_bounded(int mach, int lb, int ub)
{
    varlength = true;
    if (ub < lb || lb < 0) {
        synerr(_("bad iteration values"));
        return mach;
    }
    if (lb == 0) {
        if (ub <= 0) {
            synerr(_("bad iteration values"));
            return mach;
        }
        return build.mkopt(build.mkrep(mach, 1, ub));
    }
    return build.mkrep(mach, lb, ub);
}

/* {lb,}: lb copies, then any number more. */
int RuleParser::repeat_open(int mach, int lb)
{
    varlength = true;
    if (lb <= 0) {
        synerr(_("iteration value must be positive"));
        return mach;
    }
    return build.mkrep(mach, lb, REPEAT_UNBOUNDED);
}

/* {n}: the machine followed by n - 1 copies of itself. */
int RuleParser::repeat_exact(int mach, int n)
{
    varlength = true;
    if (n <= 0) {
        synerr(_("iteration value must be positive"));
        return mach;
    }
    return build.link_machines(mach, build.copysingl(mach, n - 1));
}

/* A unit of UTF-8 mode: its length in bytes counts towards a pattern of
 * fixed length, and a unit whose length varies makes the pattern vary. */
int RuleParser::utf8_unit(const Utf8Unit& u)
{
    if (u.length < 0)
        varlength = true;
    else
        rulelen += u.length;
    if (u.has_nl)
        rules.rule_has_nl[rules.num_rules] = true;
    return u.mach;
}

/* One literal character, in either case when the i flag is on. */
int RuleParser::char_machine(int c)
{
    if (settings.utf8_mode)
        return utf8_unit(utf8_char_unit(build, c, reader.flags.case_ins()));
    ++rulelen;
    if (c == '\n')
        rules.rule_has_nl[rules.num_rules] = true;

    if (reader.flags.case_ins() && has_case(c)) {
        // The other case's state is made first: state numbers reach the
        // tables, so they must not depend on the compiler's order of
        // evaluating arguments.
        int other = build.mkstate(reverse_case(c));
        return build.mkor(build.mkstate(c), other);
    }
    return build.mkstate(c);
}

/* '.': every character but the newline, or every character with the s
 * flag.  Both classes are made on first use and shared by every rule. */
int RuleParser::any_char_machine()
{
    if (settings.utf8_mode) {
        if (reader.flags.dot_all())
            rules.rule_has_nl[rules.num_rules] = true;
        return utf8_unit(utf8_any_unit(build, reader.flags.dot_all()));
    }
    if (!madeany) {
        ccldot = cclinit(ccls);
        ccladd(ccls, settings.csize, ccldot, '\n');
        cclnegate(ccls, ccldot);
        class_to_ecs(ccldot);

        cclany = cclinit(ccls);
        cclnegate(ccls, cclany);
        class_to_ecs(cclany);

        madeany = true;
    }

    ++rulelen;
    if (reader.flags.dot_all()) {
        rules.rule_has_nl[rules.num_rules] = true;
        return build.mkstate(-cclany);
    }
    return build.mkstate(-ccldot);
}

/* A bracket expression used as a unit: its members sorted (NUL last), the
 * equivalence classes split by it, one state on the negated class number. */
int RuleParser::class_machine(int cclp)
{
    if (settings.utf8_mode)
        return utf8_unit(utf8_class_unit(build, spec.uclasses, cclp, reader.flags.case_ins()));
    if (ccls.ccllen[cclp] > 1)
        std::qsort(class_members(cclp), static_cast<std::size_t>(ccls.ccllen[cclp]),
                   sizeof(ccl_member), cclcmp);
    class_to_ecs(cclp);

    ++rulelen;
    if (ccls.ccl_has_nl[cclp])
        rules.rule_has_nl[rules.num_rules] = true;

    return build.mkstate(-cclp);
}

/* A bracket expression's class: in UTF-8 mode a code-point set of
 * utf8_pattern, otherwise a byte class. */
int RuleParser::class_new()
{
    return settings.utf8_mode ? uclass_new(spec.uclasses) : cclinit(ccls);
}

/* The end of a bracket expression.  In UTF-8 mode the class is closed
 * over case folding here, while the flags of its group are still on the
 * stack (the class may be used only after the group's ')' was read). */
int RuleParser::class_close(int cclp)
{
    if (settings.utf8_mode)
        uclass_fold(spec.uclasses, cclp, reader.flags.case_ins());
    return cclp;
}

void RuleParser::class_negate(int cclp)
{
    if (settings.utf8_mode)
        uclass_negate(spec.uclasses, cclp, reader.flags.case_ins());
    else
        cclnegate(ccls, cclp);
}

int RuleParser::class_diff(int a, int b)
{
    return settings.utf8_mode ? uclass_diff(spec.uclasses, a, b, reader.flags.case_ins()) : ccl_set_diff(ccls, settings.csize, a, b);
}

int RuleParser::class_union(int a, int b)
{
    return settings.utf8_mode ? uclass_union(spec.uclasses, a, b, reader.flags.case_ins()) : ccl_set_union(ccls, settings.csize, a, b);
}

/* A character inside brackets, with its other case under the i flag (in
 * UTF-8 mode the whole class is closed over case folding at its end). */
void RuleParser::add_class_char(int cclp, int c)
{
    if (settings.utf8_mode) {
        uclass_add(spec.uclasses, cclp, c, c);
        return;
    }
    ccladd(ccls, settings.csize, cclp, c);
    if (reader.flags.case_ins() && has_case(c))
        ccladd(ccls, settings.csize, cclp, reverse_case(c));
}

namespace {

/* Under the i flag a range is ambiguous when its ends are not letters of
 * the same case, or when it holds letters but not their other case. */
bool range_is_ambiguous(int a, int b)
{
    bool case_a = has_case(a) != 0;
    bool case_b = has_case(b) != 0;
    if (case_a != case_b)
        return true;
    if (case_a && case_b) {
        bool lower_a = std::islower(a) != 0, lower_b = std::islower(b) != 0;
        bool upper_a = std::isupper(a) != 0, upper_b = std::isupper(b) != 0;
        return lower_a != lower_b || upper_a != upper_b;
    }
    return !range_covers_case(a, b);
}

}   // namespace

/* A range a-b inside brackets; under the i flag, the range of the other
 * case too when both ends are letters. */
void RuleParser::add_class_range(int cclp, int a, int b)
{
    if (settings.utf8_mode) {
        if (uclass_range_mixes(a, b))
            synerr(_("a range cannot join a character above 127 and a byte escape in UTF-8 mode"));
        else if (a > b)
            synerr(_("negative range in character class"));
        else
            uclass_add(spec.uclasses, cclp, a, b);
        return;
    }
    if (reader.flags.case_ins() && range_is_ambiguous(a, b)) {
        message_buffer msg;
        std::snprintf(msg.text, sizeof msg.text,
                      _("the character range [%c-%c] is ambiguous in a case-insensitive scanner"),
                      a, b);
        warn(msg.text);
    }

    if (a > b) {
        synerr(_("negative range in character class"));
        return;
    }

    for (int c = a; c <= b; ++c)
        ccladd(ccls, settings.csize, cclp, c);

    if (reader.flags.case_ins() && has_case(a) && has_case(b)) {
        int ra = reverse_case(a), rb = reverse_case(b);
        for (int c = ra; c <= rb; ++c)
            ccladd(ccls, settings.csize, cclp, c);
    }
}

/* Adds to currccl every code below csize that passes the test: only ASCII
 * codes for a positive class, every code for a negated one. */
template <typename Test>
void RuleParser::add_codes(bool ascii_only, Test test)
{
    if (settings.utf8_mode) {   // ASCII code points; a negated class all the others too
        for (int c = 0; c < 128; ++c)
            if (test(c))
                uclass_add(spec.uclasses, currccl, c, c);
        if (!ascii_only)
            uclass_add_non_ascii(spec.uclasses, currccl);
        return;
    }
    for (int c = 0; c < settings.csize; ++c)
        if ((!ascii_only || c < 128) && test(c))
            ccladd(ccls, settings.csize, currccl, c);
}

namespace {

bool is_blank(int c)
{
    return c == ' ' || c == '\t';
}

}   // namespace

/* [:name:] and [:^name:] inside brackets. */
void RuleParser::add_named_class(int token)
{
    const bool ci = reader.flags.case_ins();
    auto pos = [this](int (*f)(int)) { add_codes(true, [f](int c) { return f(c) != 0; }); };
    auto neg = [this](int (*f)(int)) { add_codes(false, [f](int c) { return f(c) == 0; }); };

    switch (token) {
    case TOK_CLASS_ALNUM:  pos(isalnum);  break;
    case TOK_CLASS_ALPHA:  pos(isalpha);  break;
    case TOK_CLASS_BLANK:  add_codes(true, is_blank);  break;
    case TOK_CLASS_CNTRL:  pos(iscntrl);  break;
    case TOK_CLASS_DIGIT:  pos(isdigit);  break;
    case TOK_CLASS_GRAPH:  pos(isgraph);  break;
    case TOK_CLASS_LOWER:
        pos(islower);
        if (ci)
            pos(isupper);
        break;
    case TOK_CLASS_PRINT:  pos(isprint);  break;
    case TOK_CLASS_PUNCT:  pos(ispunct);  break;
    case TOK_CLASS_SPACE:  pos(isspace);  break;
    case TOK_CLASS_UPPER:
        pos(isupper);
        if (ci)
            pos(islower);
        break;
    case TOK_CLASS_XDIGIT: pos(isxdigit); break;

    case TOK_CLASS_NOT_ALNUM:  neg(isalnum);  break;
    case TOK_CLASS_NOT_ALPHA:  neg(isalpha);  break;
    case TOK_CLASS_NOT_BLANK:
        add_codes(false, [](int c) { return !is_blank(c); });
        break;
    case TOK_CLASS_NOT_CNTRL:  neg(iscntrl);  break;
    case TOK_CLASS_NOT_DIGIT:  neg(isdigit);  break;
    case TOK_CLASS_NOT_GRAPH:  neg(isgraph);  break;
    case TOK_CLASS_NOT_LOWER:
        if (ci)
            warn(_("[:^lower:] is ambiguous in case insensitive scanner"));
        else
            neg(islower);
        break;
    case TOK_CLASS_NOT_PRINT:  neg(isprint);  break;
    case TOK_CLASS_NOT_PUNCT:  neg(ispunct);  break;
    case TOK_CLASS_NOT_SPACE:  neg(isspace);  break;
    case TOK_CLASS_NOT_UPPER:
        if (ci)
            warn(_("[:^upper:] ambiguous in case insensitive scanner"));
        else
            neg(isupper);
        break;
    case TOK_CLASS_NOT_XDIGIT: neg(isxdigit); break;
    default:
        internal_error_at("unknown named class token");
    }
}

/* cond_name -> TOK_NAME: push the named condition unless it is undeclared
 * (reported, the run goes on) or already on the stack (a warning). */
void RuleParser::cond_name_seen()
{
    scnum = sclookup(spec.symbols, reader.nmstr);
    if (scnum == 0) {
        format_pinpoint_message(_("undeclared start condition %s"), reader.nmstr);
        return;
    }
    if (condition_stacked(scnum)) {
        format_warn(_("<%s> specified twice"), scs.scname[scnum]);
        return;
    }
    push_condition(scnum);
}

/* cond_prefix -> '<' '*' '>': every condition, exclusive ones included.
 * The value is the stack height before the push. */
int RuleParser::push_all_conditions()
{
    int height = scon_stk_ptr;
    for (int i = 1; i <= scs.lastsc; ++i)
        if (!condition_stacked(i))
            push_condition(i);
    return height;
}

/* rule_body -> TOK_EOF_RULE: the action serves the stacked conditions, or
 * without a prefix every condition that has no <<EOF>> rule yet. */
void RuleParser::eof_rule()
{
    if (scon_stk_ptr > 0) {
        build_eof_action();
        return;
    }
    for (int i = 1; i <= scs.lastsc; ++i)
        if (!scs.sceof[i])
            push_condition(i);

    if (scon_stk_ptr == 0)
        warn(_("all start conditions already have <<EOF>> rules"));
    else
        build_eof_action();
}

/* The default rule, matching any one character, in every condition;
 * it echoes the character, or with -s ends the scanner. */
void RuleParser::add_default_rule()
{
    pat = cclinit(ccls);
    cclnegate(ccls, pat);

    int def_rule = build.mkstate(-pat);
    rules.default_rule = rules.num_rules;
    // It matches a newline like any other character, so a scanner that
    // counts lines must count the newlines it echoes.
    rules.rule_has_nl[rules.default_rule] = true;
    add_action(spec, build.finish_rule(def_rule, false, 0, 0, false, diagnostics.position.line, reader.continued_action)
                   .c_str());
    line_directive_out(settings, spec);

    for (int i = 1; i <= scs.lastsc; ++i)
        scs.scset[i] = build.mkbranch(scs.scset[i], def_rule);

    if (settings.spprdflt)
        add_action(spec, "YY_FATAL_ERROR( \"sorn scanner jammed\" )");
    else
        add_action(spec, "ECHO");
    add_action(spec, ";\n\tYY_BREAK\n");
}


/* Case labels YY_STATE_EOF(name) for the stacked conditions that have no
 * <<EOF>> rule yet; the action text the scanner copies next follows them.
 * The rule number new_rule took is given back: <<EOF>> rules are not
 * numbered. */
void RuleParser::build_eof_action()
{
    for (int i = 1; i <= scon_stk_ptr; ++i) {
        int k = scon_stk[i];
        if (scs.sceof[k]) {
            format_pinpoint_message(_("multiple <<EOF>> rules for start condition %s"),
                                    scs.scname[k]);
            continue;
        }
        scs.sceof[k] = true;
        if (previous_continued_action)
            add_action(spec, "YY_RULE_SETUP\n");

        add_action(spec, "case YY_STATE_EOF(");
        add_user_action(spec, scs.scname[k]);   /* the user's name */
        add_action(spec, "):\n");
    }

    line_directive_out(settings, spec);

    --rules.num_rules;
    ++rules.num_eof_rules;
}

/* The parser's token source: the token wrapper, with the scanner's value of
 * the token and its place handed to the parser.  Inside this file bison
 * maps yylex to its prefixed name; the token wrapper is meant here. */
#undef yylex
static int next_token(int* value, RP_YYLTYPE* location, RuleParser& p)
{
    Reader& r = p.reader;
    int tok = yylex(r);
    *value = r.yylval;
    location->first_line = location->last_line = diagnostics.position.line;
    location->first_column = location->last_column = scan_token_offset(r);
    if (tok == '\n')
        rule_text_end(p.spec, p.pending_pattern, scan_token_offset(r), r.source);   /* the end of every pattern */
    return tok;
}

int parse_rules(Reader& reader)
{
    RuleParser p(reader);
    return rp_yyparse(p);
}
