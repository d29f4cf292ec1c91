// runtime_test.cpp: the runtime that every generated scanner carries.
//
// Each case is a complete specification with its own main program: it is
// generated, compiled with the sanitizers and run, and its output, error
// text and exit status are compared.  The cases aim at the runtime's own
// paths (buffers, push-back, direct input, in-memory buffers, buffer
// stacks, end of input, start-condition stack, line counting, reentrant
// and prefixed scanners, headers, the bison bridge, C++ classes and the
// tables loader); the matching itself is covered by the conformance suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::vector<std::string> sanitizer_flags()
{
    return {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined", "-fno-omit-frame-pointer"};
}

ScannerOptions checked(ScannerOptions o = {})
{
    for (const std::string& f : sanitizer_flags())
        o.cflags.push_back(f);
    return o;
}

// Runs sorn for a second scanner in `dir`.
void generate(const std::string& dir, const std::string& name, const std::string& spec,
              std::vector<std::string> args)
{
    write_file(dir + "/" + name, spec);
    args.push_back(name);
    RunResult r = run_sorn(args, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
}

struct RuntimeCase {
    const char* name;
    std::vector<std::string> args;                             // sorn options
    const char* spec;
    std::string input;                                         // standard input
    std::string out;                                           // expected standard output
    int status;                                                // expected exit status
    std::vector<std::string> err;                              // texts expected on standard error
    std::vector<std::pair<std::string, std::string>> files;    // files the program reads
};

class Runtime : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(Runtime, Behaves)
{
    const RuntimeCase& c = GetParam();
    ScannerOptions options = checked();
    options.dir = make_temp_dir();
    for (const auto& f : c.files)
        write_file(options.dir + "/" + f.first, f.second);
    ScannerRun r = build_and_run_scanner(c.spec, c.args, c.input, options);
    ASSERT_EQ(r.gen.status, 0) << r.describe();
    ASSERT_EQ(r.compile.status, 0) << r.describe();
    EXPECT_EQ(r.run.status, c.status) << r.describe();
    EXPECT_EQ(r.run.out, c.out) << r.describe();
    for (const std::string& e : c.err)
        EXPECT_NE(r.run.err.find(e), std::string::npos) << "wanted on stderr: " << e << "\n" << r.describe();
    if (c.err.empty()) {
        EXPECT_EQ(r.run.err, "") << r.describe();
    }
}

const std::string k_long_x(20000, 'x');

// clang-format off
const RuntimeCase k_cases[] = {
    {"unput_at_buffer_start", {}, R"spec(%option noyywrap noinput
%%
^a      { unput('X'); unput('Y'); }
[A-Z]   { printf("<%s>", yytext); }
%%
int main(void) { yylex(); return 0; }
)spec", "abc\n", "<Y><X>bc\n", 0, {}, {}},

    {"pushback_overflow", {}, R"spec(%option noyywrap noinput
%%
a       { unput('1'); unput('2'); unput('3'); }
%%
int main(void) { yy_scan_string("a"); yylex(); return 0; }
)spec", "", "", 2, {"sorn scanner push-back overflow"}, {}},

    {"input_reads_nul_and_eof", {}, R"spec(%option noyywrap nounput
%%
x       { int c; while ( (c = input()) != EOF ) printf("[%d]", c); printf("[EOF]"); }
%%
int main(void) { yylex(); return 0; }
)spec", std::string("x\0y\n", 4), "[0][121][10][EOF]", 0, {}, {}},

    {"reject_cannot_grow_buffer", {}, R"spec(%option noyywrap nounput noinput
%%
x+      { printf("%d\n", (int) yyleng); }
y       { REJECT; }
%%
int main(void) { yylex(); return 0; }
)spec", k_long_x, "", 2, {"input buffer overflow, can't enlarge buffer because scanner uses REJECT"}, {}},

    // REJECT keeps one state per character: a long in-memory buffer needs
    // a larger state buffer than a file buffer.
    {"reject_long_in_memory_buffer", {}, R"spec(%option noyywrap nounput noinput
%%
x+      { printf("%d\n", (int) yyleng); }
y       { REJECT; }
%%
#include <stdlib.h>
int main(void)
{
	char *s = (char *) malloc( 20001 );
	memset( s, 'x', 20000 );
	yy_scan_bytes( s, 20000 );
	yylex();
	yylex_destroy();
	free( s );
	return 0;
}
)spec", "", "20000\n", 0, {}, {}},

    {"scan_string_and_bytes", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+  { printf("<%s>", yytext); return 1; }
\0      { printf("<NUL>"); }
.|\n    { printf("."); }
%%
int main(void)
{
	YY_BUFFER_STATE b = yy_scan_string( "ab cd" );
	while ( yylex() )
		;
	yy_delete_buffer( b );
	printf( "|" );
	b = yy_scan_bytes( "x\0y", 3 );
	while ( yylex() )
		;
	yy_delete_buffer( b );
	printf( "|" );
	b = yy_scan_string( "" );
	printf( "%d\n", yylex() );
	yy_delete_buffer( b );
	yylex_destroy();
	return 0;
}
)spec", "", "<ab>.<cd>|<x><NUL><y>|0\n", 0, {}, {}},

    {"scan_buffer_needs_two_nuls", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+  { printf("<%s>", yytext); }
%%
int main(void)
{
	char bad[4] = { 'a', 'b', 0, 'x' };
	char good[4] = { 'a', 'b', 0, 0 };
	YY_BUFFER_STATE b;
	printf( "%s ", yy_scan_buffer( bad, sizeof bad ) ? "taken" : "refused" );
	printf( "%s ", yy_scan_buffer( good, 1 ) ? "taken" : "refused" );
	b = yy_scan_buffer( good, sizeof good );
	yylex();
	yy_delete_buffer( b );
	yylex_destroy();
	printf( "\n" );
	return 0;
}
)spec", "", "refused refused <ab>\n", 0, {}, {}},

    // input() running into the end of an in-memory buffer, with a token
    // pending or not, returns EOF (again on a second call) and never
    // restarts the buffer on a file; the scanner then ends normally.
    {"input_at_end_of_scan_buffer", {}, R"spec(%option noyywrap nounput
%%
"/*"    { int c; printf("[");
          while ( (c = input()) != EOF )
              putchar(c);
          printf("%s]", input() == EOF ? "EOF" : "more"); }
<<EOF>> { printf("<eof>"); yyterminate(); }
.       ECHO;
%%
int main(void)
{
	YY_BUFFER_STATE b = yy_scan_bytes( "a /* b", 6 );
	yylex();
	yylex();
	yy_delete_buffer( b );
	b = yy_scan_string( "/*" );
	yylex();
	yy_delete_buffer( b );
	yylex_destroy();
	printf( "\n" );
	return 0;
}
)spec", "", "a [ bEOF]<eof><eof>[EOF]<eof>\n", 0, {}, {}},

    // The end-of-file action runs again on a second call at the end.
    {"eof_rule_initial", {}, R"spec(%option noyywrap nounput noinput
%x Q
%%
\"                { BEGIN(Q); }
<Q>\"             { BEGIN(INITIAL); }
<Q>.|\n           { ECHO; }
<Q><<EOF>>        { printf("[eof in Q]"); yyterminate(); }
<INITIAL><<EOF>>  { printf("[eof]"); yyterminate(); }
%%
int main(void) { yylex(); printf("%d\n", yylex()); return 0; }
)spec", "a\"b\"c", "abc[eof][eof]0\n", 0, {}, {}},

    {"eof_rule_exclusive", {}, R"spec(%option noyywrap nounput noinput
%x Q
%%
\"                { BEGIN(Q); }
<Q>\"             { BEGIN(INITIAL); }
<Q>.|\n           { ECHO; }
<Q><<EOF>>        { printf("[eof in Q]"); yyterminate(); }
<INITIAL><<EOF>>  { printf("[eof]"); yyterminate(); }
%%
int main(void) { yylex(); printf("%d\n", yylex()); return 0; }
)spec", "a\"b", "ab[eof in Q][eof in Q]0\n", 0, {}, {}},

    {"start_stack_underflow", {}, R"spec(%option noyywrap nounput noinput stack
%%
"("     { yy_push_state(INITIAL); printf("push%d ", yy_top_state()); }
")"     { yy_pop_state(); printf("pop "); }
%%
int main(void) { yylex(); return 0; }
)spec", "()\n)", "push0 pop \n", 2, {"start-condition stack underflow"}, {}},

    {"array_yymore_yyless", {}, R"spec(%option noyywrap nounput noinput
%array
%%
a       { yymore(); }
b       { printf("[%s:%d]", yytext, (int) yyleng); }
cde     { yyless(1); printf("{%s}", yytext); }
\n      ECHO;
%%
int main(void) { yylex(); return 0; }
)spec", "aab\nb\ncde\n", "[aab:3]\n[b:1]\n{c}de\n", 0, {}, {}},

    // Only the newly matched part of a yymore() token counts its newlines.
    {"lineno_with_yymore", {}, R"spec(%option noyywrap nounput noinput yylineno
%%
x\n     { yymore(); }
y       { printf("%d[%d]", yylineno, (int) yyleng); }
\n      ;
%%
int main(void) { yylex(); printf(" %d\n", yylineno); return 0; }
)spec", "x\nx\ny\n", "3[5] 4\n", 0, {}, {}},

    {"lineno_with_yyless", {}, R"spec(%option noyywrap nounput noinput yylineno
%%
a\nb\nc   { yyless(2); printf("<%d>", yylineno); }
b\nc      { printf("(%d)", yylineno); }
\n        ;
%%
int main(void) { yylex(); printf(" %d\n", yylineno); return 0; }
)spec", "a\nb\nc\n", "<2>(3) 4\n", 0, {}, {}},

    {"jammed_with_s", {"-s"}, R"spec(%option noyywrap nounput noinput
%%
a       ECHO;
%%
int main(void) { yylex(); return 0; }
)spec", "aab", "aa", 2, {"sorn scanner jammed"}, {}},

    {"debug_trace", {"-d"}, R"spec(%option noyywrap nounput noinput
%%
a       ;
%%
int main(void) { yylex(); return 0; }
)spec", "ab", "b", 0,
     {"--accepting rule at line 3 (\"a\")", "--accepting default rule (\"b\")",
      "--(end of buffer or a NUL)", "--EOF (start condition 0)"}, {}},

    // yylex_destroy returns a non-reentrant scanner to its first state.
    {"destroy_then_restart", {}, R"spec(%option noyywrap nounput noinput
%x Q
%%
<INITIAL>a   { printf("I"); BEGIN(Q); }
<Q>a         { printf("Q"); }
<*>.|\n      ;
%%
int main(void)
{
	yy_scan_string( "aa" );
	yylex();
	yylex_destroy();
	yylex();
	yylex_destroy();
	printf( "\n" );
	return 0;
}
)spec", "aa", "IQIQ\n", 0, {}, {}},

    // ... and drops a yymore pending at the end of the last scan, with
    // yytext an array too.
    {"destroy_drops_pending_yymore", {}, R"spec(%option noyywrap nounput noinput
%array
%%
a       yymore();
b       ECHO;
%%
int main(void)
{
	yy_scan_string( "a" );
	yylex();
	yylex_destroy();
	yy_scan_string( "b" );
	yylex();
	yylex_destroy();
	printf( "\n" );
	return 0;
}
)spec", "", "b\n", 0, {}, {}},

    {"main_option", {}, R"spec(%option main nounput noinput
%%
a       { printf("A"); }
)spec", "xa\n", "xA\n", 0, {}, {}},

    {"yywrap_second_file", {}, R"spec(%option nounput noinput
%%
[a-z]+  { printf("<%s>", yytext); }
%%
int yywrap(void)
{
	static int done;
	if ( done++ )
		return 1;
	yyin = fopen( "second.txt", "r" );
	return yyin == NULL;
}
int main(void) { yylex(); fclose( yyin ); yylex_destroy(); printf("|\n"); return 0; }
)spec", "ab cd\n", "<ab> <cd>\n<ef>\n|\n", 0, {}, {{"second.txt", "ef\n"}}},

    {"include_stack", {}, R"spec(%option noyywrap nounput noinput
%x INCL
%%
include[ ]+     { BEGIN(INCL); }
<INCL>[a-z.]+   {
		FILE *f = fopen( yytext, "r" );
		if ( ! f )
			{
			printf( "[cannot open %s]", yytext );
			yyterminate();
			}
		yypush_buffer_state( yy_create_buffer( f, YY_BUF_SIZE ) );
		BEGIN(INITIAL);
		}
<<EOF>>         {
		if ( yyin != stdin )
			fclose( yyin );
		yypop_buffer_state();
		if ( ! YY_CURRENT_BUFFER )
			yyterminate();
		}
[a-z0-9]+       { printf("<%s>", yytext); }
%%
int main(void) { yylex(); yylex_destroy(); return 0; }
)spec", "a include b.txt c\n", "<a> <b1> <d1>\n <b2>\n <c>\n", 0, {},
     {{"b.txt", "b1 include d.txt b2\n"}, {"d.txt", "d1\n"}}},

    {"reentrant_side_by_side", {}, R"spec(%option noyywrap nounput noinput reentrant
%option extra-type="int *"
%%
[a-z]+  { ++*yyextra; return 1; }
.|\n    ;
%%
int main(void)
{
	int na = 0, nb = 0;
	yyscan_t a, b;
	if ( yylex_init_extra( &na, &a ) || yylex_init_extra( &nb, &b ) )
		return 3;
	yy_scan_string( "one two three", a );
	yy_scan_string( "x y", b );
	while ( yylex( a ) )
		{
		printf( "a:%s ", yyget_text( a ) );
		if ( yylex( b ) )
			printf( "b:%s ", yyget_text( b ) );
		}
	printf( "%d %d\n", na, nb );
	yylex_destroy( a );
	yylex_destroy( b );
	return 0;
}
)spec", "", "a:one b:x a:two b:y a:three 3 2\n", 0, {}, {}},

    {"reentrant_line_and_column", {}, R"spec(%option noyywrap nounput noinput reentrant yylineno
%%
[a-z]+  { printf("%s@%d,%d ", yytext, yylineno, yycolumn); yycolumn += (int) yyleng; }
" "     { ++yycolumn; }
\n      ;
%%
int main(void)
{
	yyscan_t s;
	yylex_init( &s );
	yy_scan_string( "ab cd\nef", s );
	yyset_column( 0, s );
	yylex( s );
	printf( "%d\n", yyget_lineno( s ) );
	yylex_destroy( s );
	return 0;
}
)spec", "", "ab@1,0 cd@1,3 ef@2,0 2\n", 0, {}, {}},

    {"reentrant_without_buffer", {}, R"spec(%option noyywrap nounput noinput reentrant
%%
.|\n    ;
%%
#include <errno.h>
int main(void)
{
	yyscan_t s;
	int r;
	errno = 0;
	r = yylex_init( NULL );
	printf( "%d %d ", r, errno == EINVAL );
	yylex_init( &s );
	printf( "%d %d\n", yyget_lineno( s ), yyget_column( s ) );
	fflush( stdout );
	yyset_lineno( 5, s );
	return 0;
}
)spec", "", "1 1 0 0\n", 2, {"yyset_lineno called with no buffer"}, {}},
};
// clang-format on

std::string case_name(const ::testing::TestParamInfo<RuntimeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, Runtime, ::testing::ValuesIn(k_cases), case_name);

// An interactive scanner returns each line as soon as it is complete: the
// program writes one line into a pipe, scans it, and only then writes the
// next.  A scanner that read ahead would wait for ever (the alarm ends it).
// Tokens that cross refills: the input arrives a few bytes per read, so
// that long strings (built with yymore), comments, words and a pattern that
// backs up are continued from the state reached before each read, while
// yyless(0) with a new start condition, unput() and input() put a token at
// a place where another one started.  However the input is cut, and in
// every representation, the tokens must be the same.
std::string refill_spec(bool reentrant)
{
    return std::string("%option noyywrap") + (reentrant ? " reentrant" : "") +
           "\n%x STR RW\n%{\n#include <stdio.h>\n"
           "#define YY_INPUT(buf, result, max) \\\n"
           "    (result) = (int) fread(buf, 1, (max) < CHUNK ? (size_t) (max) : CHUNK, yyin)\n%}\n%%\n"
           "\\\"\t{ BEGIN(STR); yymore(); }\n"
           "<STR>[^\"\\\\]+\tyymore();\n"
           "<STR>\\\\.\tyymore();\n"
           "<STR>\\\"\t{ printf(\"<s%d>\", (int) yyleng); BEGIN(INITIAL); }\n"
           "\"/*\"([^*]|\"*\"+[^*/])*\"*\"+\"/\"\tprintf(\"<c%d>\", (int) yyleng);\n"
           "[a-z]+\tprintf(\"<w%d>\", (int) yyleng);\n"
           "ab[0-9]+x\tprintf(\"<n%d>\", (int) yyleng);\n"
           "R[a-z]+\t{ printf(\"<R>\"); yyless(0); BEGIN(RW); }\n"
           "<RW>R[a-z]+\t{ printf(\"<r%d>\", (int) yyleng); BEGIN(INITIAL); }\n"
           "U\t{ unput('q'); unput('q'); }\n"
           "I\t{ int c = input(" +
           std::string(reentrant ? "yyscanner" : "") +
           "); printf(\"<i%d>\", c); }\n"
           "<*>.|\\n\tprintf(\"<%d>\", (int) (unsigned char) yytext[0]);\n%%\n" +
           (reentrant ? "int main(void) { yyscan_t s; yylex_init(&s); yyset_in(stdin, s);"
                        " yylex(s); yylex_destroy(s); return 0; }\n"
                      : "int main(void) { yylex(); return 0; }\n");
}

TEST(RuntimeRefill, TokensThatCrossReadsComeOutTheSame)
{
    std::string in;
    for (int i = 0; i < 40; ++i) {
        in += "\"a long string with \\\" escapes " + std::string(i, 'z') + "\" /* comment ";
        in += std::string(i % 7, '*') + " more */ word" + std::string(i, 'k') + " ab" +
              std::to_string(i * 7919) + (i % 2 ? "x" : "y") + " Rabc U I" + "\n";
    }
    ScannerOptions whole = checked();
    whole.cflags.push_back("-DCHUNK=65536");
    ScannerRun ref = build_and_run_scanner(refill_spec(false), {"-B"}, in, whole);
    ASSERT_TRUE(ref.ok()) << ref.describe();
    ASSERT_NE(ref.run.out.find("<R><r4>"), std::string::npos) << ref.run.out;
    // clang-format off
    const std::vector<std::vector<std::string>> modes = {
        {}, {"-B"}, {"-Cf"}, {"-CF"}, {"-Cem", "-B"}, {"-7", "-B"}, {"-Cf", "-8"}, {"-R"},
        {"-Cf", "-R"}, {"-CF", "-R"}, {"-Cfs"}, {"-CFs"}};
    // clang-format on
    for (const auto& m : modes) {
        const bool reentrant = std::find(m.begin(), m.end(), "-R") != m.end();
        for (const char* chunk : {"1", "3", "7"}) {
            ScannerOptions o = checked();
            o.cflags.push_back(std::string("-DCHUNK=") + chunk);
            ScannerRun r = build_and_run_scanner(refill_spec(reentrant), m, in, o);
            ASSERT_TRUE(r.ok()) << r.describe();
            EXPECT_EQ(r.run.out, ref.run.out) << (m.empty() ? "default" : m[0]) << " reading " << chunk;
        }
    }
}

TEST(RuntimeInteractive, ReadsLineByLineFromAPipe)
{
    const char* spec = R"spec(%option noyywrap nounput noinput always-interactive
%%
[a-z]+\n    { printf("<%.*s>", (int) yyleng - 1, yytext); fflush(stdout); return 1; }
%%
#include <unistd.h>
int main(void)
{
	int fds[2];
	const char *lines[] = { "one\n", "two\n", "three\n" };
	int i;
	alarm( 30 );
	if ( pipe( fds ) != 0 )
		return 3;
	yyin = fdopen( fds[0], "r" );
	for ( i = 0; i < 3; ++i )
		{
		if ( write( fds[1], lines[i], strlen( lines[i] ) ) < 0 )
			return 4;
		if ( yylex() != 1 )
			return 5;
		}
	close( fds[1] );
	printf( "[%d]\n", yylex() );
	fclose( yyin );
	yylex_destroy();
	return 0;
}
)spec";
    ScannerRun r = build_and_run_scanner(spec, {}, "", checked());
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "<one><two><three>[0]\n");
}

// A program that uses two scanners, prefixed foo and bar, through their
// headers.
const char* const k_two_prefixes_main = R"spec(#include <stdio.h>
#include "foo.h"
#include "bar.h"
int main(void)
{
	YY_BUFFER_STATE f = foo_scan_string( "ab 12 cd" );
	YY_BUFFER_STATE b = bar_scan_string( "7 x 88" );
	while ( foolex() )
		printf( "foo:%s ", footext );
	while ( barlex() )
		printf( "bar:%s ", bartext );
	foo_delete_buffer( f );
	bar_delete_buffer( b );
	foolex_destroy();
	barlex_destroy();
	printf( "%d\n", foolineno + barlineno );
	return 0;
}
)spec";

// Two scanners with different prefixes in one program, each used through
// its header from another translation unit; one has full tables, whose
// yy_nxt (written during the subset construction) stays out of its header.
TEST(RuntimePrefix, TwoPrefixedScannersThroughTheirHeaders)
{
    const std::string dir = make_temp_dir();
    generate(dir, "bar.l", R"spec(%option noyywrap nounput noinput prefix="bar"
%%
[0-9]+  { return 2; }
.|\n    ;
)spec",
             {"-Cf", "-obar.c", "--header-file=bar.h"});
    write_file(dir + "/main.c", k_two_prefixes_main);
    ScannerOptions options = checked();
    options.dir = dir;
    options.extra_sources = {"bar.c", "main.c"};
    ScannerRun r = build_and_run_scanner(R"spec(%option noyywrap nounput noinput
%%
[a-z]+  { return 1; }
.|\n    ;
%%
)spec",
                                         {"-Pfoo", "--header-file=foo.h"}, "", options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "foo:ab foo:cd bar:7 bar:88 2\n");

    // The header holds the interface only.
    const std::string header = read_file(dir + "/foo.h");
    for (const char* absent : {"yy_accept", "foo_sorn_debug = ", "yy_get_next_buffer", "yy_fatal_error"})
        EXPECT_EQ(header.find(absent), std::string::npos) << absent;
    EXPECT_NE(header.find("foolex"), std::string::npos);
    const std::string full_header = read_file(dir + "/bar.h");
    EXPECT_EQ(full_header.find("yy_nxt"), std::string::npos);
    EXPECT_NE(full_header.find("barlex"), std::string::npos);
}

// Two %array scanners with different prefixes in one program, compiled as
// C and as C++: each keeps its own token text and its own pointer into the
// buffer, so nothing is defined twice and each scans what it was given.
TEST(RuntimePrefix, TwoPrefixedArrayScannersLinkAndRun)
{
    for (const bool as_cxx : {false, true}) {
        SCOPED_TRACE(as_cxx ? "as C++" : "as C");
        const std::string dir = make_temp_dir();
        generate(dir, "bar.l", R"spec(%option noyywrap nounput noinput array prefix="bar"
%%
[0-9]+  { return 2; }
.|\n    ;
)spec",
                 {"-obar.c", "--header-file=bar.h"});
        write_file(dir + "/main.c", k_two_prefixes_main);
        ScannerOptions options = checked();
        options.dir = dir;
        options.extra_sources = {"bar.c", "main.c"};
        if (as_cxx) {
            options.compiler = "c++";
            options.cflags.insert(options.cflags.begin(), {"-x", "c++"});
        }
        ScannerRun r = build_and_run_scanner(R"spec(%option noyywrap nounput noinput array
%%
[a-z]+  { return 1; }
.|\n    ;
%%
)spec",
                                             {"-Pfoo", "--header-file=foo.h"}, "", options);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.run.out, "foo:ab foo:cd bar:7 bar:88 2\n");
    }
}

// Two full-speed scanners with different prefixes and different widths of
// transition record, compiled as C++ into one program with link-time
// optimisation: each record type is the scanner's own, so the linker finds
// no type defined twice in different ways.
TEST(RuntimePrefix, FullSpeedRecordsOfTwoScannersNeverClash)
{
    const std::string dir = make_temp_dir();
    generate(dir, "wide.l", R"spec(%option noyywrap nounput noinput prefix="wide"
%%
[0-9]+  { return 2; }
.|\n    ;
)spec",
             {"-CFa", "-owide.cc"});
    write_file(dir + "/main.cc", R"spec(#include <stdio.h>
typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE narrow_scan_string(const char *);
YY_BUFFER_STATE wide_scan_string(const char *);
int narrowlex(void);
int widelex(void);
int main()
{
	int n = 0, w = 0;
	narrow_scan_string("ab 12 cd");
	wide_scan_string("7 x 88");
	while (narrowlex())
		++n;
	while (widelex())
		++w;
	printf("%d %d\n", n, w);
	return 0;
}
)spec");
    ScannerOptions options = checked();
    options.cplusplus = true;
    options.dir = dir;
    options.cflags.insert(options.cflags.end(), {"-O1", "-flto"});
    options.extra_sources = {"wide.cc", "main.cc"};
    ScannerRun r = build_and_run_scanner(R"spec(%option noyywrap nounput noinput
%%
[a-z]+  { return 1; }
.|\n    ;
%%
)spec",
                                         {"-CF", "-Pnarrow"}, "", options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "2 2\n");
    EXPECT_NE(read_file(dir + "/wide.cc").find("#define yy_trans_info wide_trans_info"), std::string::npos);
}

// A bison pure parser with locations drives a reentrant bridge scanner.
TEST(RuntimeBison, PureParserDrivesReentrantScanner)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/parse.y", R"spec(%define api.pure full
%locations
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner}
%code requires {
#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void *yyscan_t;
#endif
}
%code {
#include <stdio.h>
int yylex(YYSTYPE *, YYLTYPE *, yyscan_t);
static void yyerror(YYLTYPE *loc, yyscan_t scanner, const char *msg)
{
	(void) scanner;
	fprintf(stderr, "%d: %s\n", loc->first_line, msg);
}
}
%union { int num; }
%token <num> NUM
%token EOL
%type <num> expr
%left '+' '-'
%left '*'
%%
input: %empty | input line ;
line: EOL
    | expr EOL { printf("%d@%d\n", $1, @1.first_line); } ;
expr: NUM
    | expr '+' expr { $$ = $1 + $3; }
    | expr '-' expr { $$ = $1 - $3; }
    | expr '*' expr { $$ = $1 * $3; }
    ;
)spec");
    RunResult b = run_command({"bison", "-d", "-o", "parse.tab.c", "parse.y"}, "", dir);
    ASSERT_EQ(b.status, 0) << b.err;
    ScannerOptions options = checked();
    options.dir = dir;
    options.extra_sources = {"parse.tab.c"};
    ScannerRun r = build_and_run_scanner(R"spec(%option reentrant bison-bridge bison-locations
%option noyywrap nounput noinput yylineno
%{
#include <stdlib.h>
#include "parse.tab.h"
#define YY_USER_ACTION yylloc->first_line = yylineno;
%}
%%
[0-9]+   { yylval->num = atoi(yytext); return NUM; }
\n       { return EOL; }
[-+*]    { return yytext[0]; }
[ \t]+   ;
%%
int main(void)
{
	yyscan_t scanner;
	int r;
	if ( yylex_init( &scanner ) )
		return 3;
	r = yyparse( scanner );
	yylex_destroy( scanner );
	return r;
}
)spec",
                                         {}, "1 + 2 * 3\n\n4*5-1\n", options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "7@1\n19@3\n");
}

// ---------------------------------------------------------------------------
// C++ scanners.
// ---------------------------------------------------------------------------

ScannerOptions checked_cxx()
{
    ScannerOptions o = checked();
    o.cplusplus = true;
    return o;
}

struct CxxCase {
    const char* name;
    std::vector<std::string> args;
    const char* spec;
    std::string input;
    std::string out;
    int status;
    std::string err;   // text expected on standard error, if any
};

class RuntimeCxx : public ::testing::TestWithParam<CxxCase> {};

TEST_P(RuntimeCxx, Behaves)
{
    const CxxCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("-+");
    ScannerRun r = build_and_run_scanner(c.spec, args, c.input, checked_cxx());
    ASSERT_EQ(r.gen.status, 0) << r.describe();
    ASSERT_EQ(r.compile.status, 0) << r.describe();
    EXPECT_EQ(r.run.status, c.status) << r.describe();
    EXPECT_EQ(r.run.out, c.out) << r.describe();
    EXPECT_NE(r.run.err.find(c.err), std::string::npos) << r.describe();
}

// clang-format off
const CxxCase k_cxx_cases[] = {
    {"two_objects_interleaved", {}, R"spec(%option noyywrap nounput
%%
[a-z]+    { return 1; }
[0-9]+    { return 2; }
.|\n      ;
%%
#include <sstream>
int main()
{
	std::istringstream a( "one two three" ), b( "1 2" );
	yySornLexer la( &a ), lb( &b );
	SornLexer* s = &la;
	while ( s->yylex() )
		{
		std::cout << "a:" << la.YYText() << " ";
		if ( lb.yylex() )
			std::cout << "b:" << lb.YYText() << " ";
		}
	std::cout << std::endl;
	return 0;
}
)spec", "", "a:one b:1 a:two b:2 a:three \n", 0, ""},

    {"reject", {}, R"spec(%option noyywrap nounput
%%
abc     { std::cout << "[abc]"; REJECT; }
ab      { std::cout << "[ab]"; REJECT; }
[a-z]   { std::cout << "(" << yytext << ")"; }
\n      { std::cout << std::endl; }
%%
int main() { yySornLexer l; l.yylex(); return 0; }
)spec", "abc\n", "[abc][ab](a)(b)(c)\n", 0, ""},

    {"switch_streams_output_only", {}, R"spec(%option noyywrap nounput
%%
[a-z]+    { ECHO; return 1; }
.|\n      ;
%%
#include <sstream>
int main()
{
	std::istringstream in( "ab cd ef" );
	std::ostringstream o1, o2;
	yySornLexer l( &in, &o1 );
	l.yylex();
	l.switch_streams( 0, &o2 );
	while ( l.yylex() )
		;
	std::cout << "[" << o1.str() << "][" << o2.str() << "]" << std::endl;
	return 0;
}
)spec", "", "[ab][cdef]\n", 0, ""},

    // An interactive scanner asks its LexerInput for one character at a time.
    {"interactive_reads_one_character", {"-I"}, R"spec(%option noyywrap nounput
%%
[a-z]+    { return 1; }
.|\n      ;
%%
#include <sstream>
class Counting : public yySornLexer
{
public:
	Counting( std::istream* in ) : yySornLexer( in ), calls( 0 ), most( 0 ) { }
	int calls, most;
protected:
	int LexerInput( char* buf, int max_size )
	{
		int n = yySornLexer::LexerInput( buf, max_size );
		++calls;
		if ( n > most )
			most = n;
		return n;
	}
};
int main()
{
	std::istringstream in( "ab cd\nef\n" );
	Counting c( &in );
	int tokens = 0;
	while ( c.yylex() )
		++tokens;
	std::cout << tokens << " " << c.calls << " " << c.most << std::endl;
	return 0;
}
)spec", "", "3 10 1\n", 0, ""},

    {"yyclass_derived", {}, R"spec(%option noyywrap nounput yyclass="Words"
%{
#include <sstream>
class Words : public yySornLexer
{
public:
	Words( std::istream* in ) : yySornLexer( in ), count( 0 ) { }
	int yylex();
	int count;
};
%}
%%
[a-z]+    { ++count; }
.|\n      ;
%%
int main()
{
	std::istringstream in( "a bb ccc" );
	Words w( &in );
	w.yylex();
	std::cout << w.count << std::endl;
	return 0;
}
)spec", "", "3\n", 0, ""},

    {"yyclass_base_yylex", {}, R"spec(%option noyywrap nounput yyclass="Words"
%{
class Words : public yySornLexer
{
public:
	int yylex();
};
%}
%%
.|\n      ;
%%
int main()
{
	yySornLexer plain;
	plain.yylex();
	return 0;
}
)spec", "", "", 2, "yySornLexer::yylex invoked but %option yyclass used"},
};
// clang-format on

std::string cxx_case_name(const ::testing::TestParamInfo<CxxCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeCxx, ::testing::ValuesIn(k_cxx_cases), cxx_case_name);

// Two differently prefixed C++ scanners in one program, driven through the
// common base class.
TEST(RuntimeCxxPrefix, TwoPrefixedClassesInOneProgram)
{
    const std::string dir = make_temp_dir();
    generate(dir, "bar.l", R"spec(%option noyywrap nounput
%%
[0-9]+  { return 2; }
.|\n    ;
)spec",
             {"-+", "-Pbar", "-obar.cc"});
    write_file(dir + "/main.cc", R"spec(#include <sstream>
#define yySornLexer fooSornLexer
#include <SornLexer.h>
#undef yySornLexer
#define yySornLexer barSornLexer
#include <SornLexer.h>
#undef yySornLexer
int main()
{
	std::istringstream a( "ab 12 cd" ), b( "7 x 88" );
	fooSornLexer f( &a );
	barSornLexer g( &b );
	SornLexer* all[] = { &f, &g };
	for ( SornLexer* s : all )
		while ( int t = s->yylex() )
			std::cout << t << ":" << s->YYText() << " ";
	std::cout << std::endl;
	return 0;
}
)spec");
    ScannerOptions options = checked_cxx();
    options.dir = dir;
    options.extra_sources = {"bar.cc", "main.cc"};
    ScannerRun r = build_and_run_scanner(R"spec(%option noyywrap nounput
%%
[a-z]+  { return 1; }
.|\n    ;
)spec",
                                         {"-+", "-Pfoo"}, "", options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "1:ab 1:cd 2:7 2:88 \n");
    EXPECT_NE(read_file(dir + "/scan.cc").find("fooSornLexer::yylex"), std::string::npos);
}

// A REJECT scanner whose state buffer cannot grow to the size of a large
// input buffer (new throws) keeps the buffer it had: the lexer is
// destroyed afterwards without freeing anything twice.
TEST(RuntimeCxx, RejectStateBufferSurvivesAThrowingNew)
{
    const std::string spec = R"spec(%option noyywrap nounput
%{
#include <cstdio>
#include <cstdlib>
#include <new>
static bool failing = false;
%}
%%
a+      { REJECT; }
a+      { std::printf( "%d ", static_cast<int>(yyleng) ); }
.|\n    ;
%%
void* operator new[]( std::size_t n )
{
	void *p = failing ? nullptr : std::malloc( n ? n : 1 );
	if ( ! p )
		throw std::bad_alloc();
	return p;
}
void operator delete[]( void *p ) noexcept { std::free( p ); }
void operator delete[]( void *p, std::size_t ) noexcept { std::free( p ); }

int main()
{
	yySornLexer lexer;
	lexer.yy_switch_to_buffer( lexer.yy_create_buffer( &std::cin, 1000000 ) );
	failing = true;
	try
		{
		lexer.yylex();
		}
	catch ( const std::bad_alloc& )
		{
		std::printf( "bad_alloc\n" );
		}
	failing = false;
	return 0;
}
)spec";
    ScannerRun r = build_and_run_scanner(spec, {"-+"}, "aaa\n", checked());
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "bad_alloc\n");
}

// The settings a C++ scanner cannot have.
TEST(RuntimeCxx, RejectedCombinations)
{
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {{"-+", "-CF"}, 1, "Can't use -+ with -CF option"},
        {{"-+", "--reentrant"}, 1, "Options -+ and --reentrant are mutually exclusive."},
        {{"-+", "--bison-bridge"}, 1, "bison bridge not supported for the C++ scanner."},
        {{"-+", "--array"}, 0, "%array incompatible with -+ option"},
    };
    for (const Row& row : rows) {
        const std::string dir = make_temp_dir();
        write_file(dir + "/scan.l", "%%\na ;\n");
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"-oscan.cc", "scan.l"});
        RunResult r = run_sorn(args, "", dir);
        EXPECT_EQ(r.status, row.status) << row.message;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
}

// ---------------------------------------------------------------------------
// The tables loader.
// ---------------------------------------------------------------------------

const char* const k_tables_spec = R"spec(%option noyywrap nounput noinput
%%
[a-z]+    { printf("W(%s)", yytext); }
[0-9]+    { printf("N(%s)", yytext); }
"="/[0-9]  { printf("EQ"); }
\n        { printf("\n"); }
.         { printf("<%s>", yytext); }
%%
)spec";

// Loads scan.tables, scans, frees; reports whether every table pointer was
// set by the load and cleared by yytables_destroy.
const char* const k_tables_main = R"spec(
static int tables_set(void)
{
	struct yytbl_dmap *m;
	int set = 0, all = 0;
	for ( m = yydmap; m->dm_id; ++m, ++all )
		set += *m->dm_arr != NULL;
	return set == all ? 1 : set == 0 ? 0 : -1;
}
int main(void)
{
	FILE *f = fopen( "scan.tables", "rb" );
	if ( ! f || yytables_fload( f ) != 0 )
		return 3;
	fclose( f );
	printf( "[%d]", tables_set() );
	yylex();
	yylex_destroy();
	yytables_destroy();
	printf( "[%d]\n", tables_set() );
	return 0;
}
)spec";

const char* const k_tables_main_reentrant = R"spec(
int main(void)
{
	yyscan_t s;
	FILE *f = fopen( "scan.tables", "rb" );
	if ( yylex_init( &s ) || ! f || yytables_fload( f, s ) != 0 )
		return 3;
	fclose( f );
	yylex( s );
	yytables_destroy( s );
	yylex_destroy( s );
	return 0;
}
)spec";

class TablesLoaded : public ::testing::TestWithParam<std::vector<std::string>> {};

// Every representation scans alike from loaded tables and compiled-in ones.
TEST_P(TablesLoaded, ScansLikeCompiledTables)
{
    const std::vector<std::string>& args = GetParam();
    const bool reentrant = std::find(args.begin(), args.end(), "-R") != args.end();
    const std::string input = "hello 42 =7 =!\n";

    ScannerRun compiled = build_and_run_scanner(
        std::string(k_tables_spec) +
            (reentrant
                 ? "int main(void) { yyscan_t s; yylex_init(&s); yylex(s); yylex_destroy(s); return 0; }\n"
                 : "int main(void) { yylex(); return 0; }\n"),
        args, input, checked());
    ASSERT_TRUE(compiled.ok()) << compiled.describe();

    std::vector<std::string> with_file = args;
    with_file.push_back("--tables-file=scan.tables");
    ScannerRun loaded = build_and_run_scanner(std::string(k_tables_spec) +
                                                  (reentrant ? k_tables_main_reentrant : k_tables_main),
                                              with_file, input, checked());
    ASSERT_TRUE(loaded.ok()) << loaded.describe();
    EXPECT_EQ(compiled.run.out, "W(hello)< >N(42)< >EQN(7)< ><=><!>\n");
    EXPECT_EQ(loaded.run.out, reentrant ? compiled.run.out : "[1]" + compiled.run.out + "[0]\n");
}

INSTANTIATE_TEST_SUITE_P(Representations, TablesLoaded,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-Cf"},
                                           std::vector<std::string>{"-CF"}, std::vector<std::string>{"-Cem"},
                                           std::vector<std::string>{"-Cfe"}, std::vector<std::string>{"-Ca"},
                                           std::vector<std::string>{"-R"},
                                           std::vector<std::string>{"-CF", "-R"}));

std::string be32(unsigned v)
{
    return {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}

std::string be16(unsigned v) { return {char((v >> 8) & 0xff), char(v & 0xff)}; }

// A table-set header for "2.5.37" and `name`, with the given sizes.
std::string set_header(unsigned hsize, unsigned ssize, const std::string& name = "yytables")
{
    std::string h =
        be32(0x5A17C0DE) + be32(hsize) + be32(ssize) + be16(0) + std::string("2.5.37\0", 7) + name + '\0';
    h.resize(32, '\0');
    return h;
}

// Files the loader must refuse, each with its message.
TEST(TablesLoader, RejectsBadFiles)
{
    struct Row {
        const char* what;
        std::string file;
        const char* message;
    };
    // A record for yy_acclist, which a scanner without REJECT does not have.
    const std::string acclist = be16(0x0C) + be16(0x01) + be32(0) + be32(1) + std::string("\1\0\0\0", 4);
    const Row rows[] = {
        {"bad magic", std::string("\x12\x34\x56\x78", 4) + std::string(28, '\0'), "bad magic number"},
        {"header size 15", be32(0x5A17C0DE) + be32(15) + be32(32) + std::string(20, '\0'),
         "insane header size detected"},
        {"header size 1025", be32(0x5A17C0DE) + be32(1025) + be32(2048) + std::string(20, '\0'),
         "insane header size detected"},
        {"unknown table", set_header(32, 48) + acclist, "table id not found in map."},
    };
    for (const Row& row : rows) {
        ScannerOptions options = checked();
        options.dir = make_temp_dir();
        write_file(options.dir + "/scan.tables", row.file);
        std::vector<std::string> args{"--tables-file=generated.tables"};
        ScannerRun r =
            build_and_run_scanner(std::string(k_tables_spec) + k_tables_main, args, "a\n", options);
        ASSERT_EQ(r.compile.status, 0) << r.describe();
        EXPECT_EQ(r.run.status, 2) << row.what << "\n" << r.describe();
        EXPECT_NE(r.run.err.find(row.message), std::string::npos) << row.what << "\n" << r.describe();
    }
}

// A file of two sets: the scanner skips the other scanner's set.
// The records of a table set as the writer lays them out: where each
// one's elements start and how wide they are.
struct TablesRecord {
    unsigned id, flags, hilen, lolen;
    std::size_t data;   // offset of the first element
    unsigned width;     // bytes per element
};

unsigned get_be(const std::string& f, std::size_t at, unsigned n)
{
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(f[at + i]);
    return v;
}

void put_be(std::string& f, std::size_t at, unsigned n, unsigned v)
{
    for (unsigned i = 0; i < n; ++i)
        f[at + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xff);
}

std::vector<TablesRecord> tables_records(const std::string& f)
{
    std::vector<TablesRecord> records;
    std::size_t at = get_be(f, 4, 4);
    const std::size_t end = get_be(f, 8, 4);
    while (at + 12 <= end) {
        TablesRecord r{
            get_be(f, at, 2), get_be(f, at + 2, 2), get_be(f, at + 4, 4), get_be(f, at + 8, 4), at + 12, 0};
        r.width = (r.flags & 1) ? 1 : (r.flags & 2) ? 2 : 4;
        std::size_t n = std::size_t(r.lolen) * (r.hilen ? r.hilen : 1) * (r.id == 0x0B ? 2 : 1);
        at = r.data + n * r.width;
        at += (8 - at % 8) % 8;
        records.push_back(r);
    }
    return records;
}

// Tables files that are well formed but do not fit the scanner: each is
// refused through YY_FATAL_ERROR (status 2, its message) or as a short
// read (status 3 from the program), never read by yylex.  The scanners
// run under the sanitizers, so a table used unchecked would show.
TEST(TablesLoader, RefusesTablesThatDoNotFit)
{
    enum { ACCEPT = 0x01, BASE = 0x02, DEF = 0x04, EC = 0x05, NXT = 0x08, START = 0x0A, TRANSITION = 0x0B };
    struct Change {
        const char* what;
        std::function<void(std::string&, const std::vector<TablesRecord>&)> apply;
        int status;
        const char* message;
    };
    auto record = [](const std::vector<TablesRecord>& rs, unsigned id) {
        for (const TablesRecord& r : rs)
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no record " << id;
        return rs.front();
    };
    // Element i of a record set to the largest value its width holds, or
    // to -1.
    auto set_max = [&](unsigned id, std::size_t i) {
        return [=](std::string& f, const std::vector<TablesRecord>& rs) {
            TablesRecord r = record(rs, id);
            put_be(f, r.data + i * r.width, r.width, (1u << (8 * r.width - 1)) - 1);
        };
    };
    auto set_minus_one = [&](unsigned id, std::size_t i) {
        return [=](std::string& f, const std::vector<TablesRecord>& rs) {
            TablesRecord r = record(rs, id);
            put_be(f, r.data + i * r.width, r.width, 0xffffffffu);
        };
    };
    // The state that accepts the end-of-buffer action (the largest
    // accepting number) made to accept the first rule instead.
    auto eob_state_accepts_rule = [&](std::string& f, const std::vector<TablesRecord>& rs) {
        TablesRecord r = record(rs, ACCEPT);
        std::size_t at = 0;
        for (std::size_t i = 1; i < r.lolen; ++i)
            if (get_be(f, r.data + i * r.width, r.width) > get_be(f, r.data + at * r.width, r.width))
                at = i;
        put_be(f, r.data + at * r.width, r.width, 1);
    };
    // clang-format off
    const std::vector<Change> common = {
        // A set size far beyond the file: the loader reads what there is.
        {"set size 4 GiB", [](std::string& f, const std::vector<TablesRecord>&) { put_be(f, 8, 4, 0xfffffff0u); },
         3, ""},
        // Sizes whose product overflows 32 bits.
        {"huge dimensions", [](std::string& f, const std::vector<TablesRecord>& rs) {
             put_be(f, rs[0].data - 8, 4, 0x10000);
             put_be(f, rs[0].data - 4, 4, 0x10001);
         }, 2, "table dimensions do not match the scanner"},
        {"no width flag", [](std::string& f, const std::vector<TablesRecord>& rs) {
             put_be(f, rs[0].data - 10, 2, 0);
         }, 2, "invalid td_flags"},
        {"last table cut off", [](std::string& f, const std::vector<TablesRecord>& rs) {
             put_be(f, 8, 4, static_cast<unsigned>(rs.back().data - 12));
         }, 2, "table missing from the tables file"},
    };
    // clang-format on
    struct Representation {
        std::vector<std::string> args;
        std::vector<Change> changes;
    };
    // clang-format off
    const std::vector<Representation> representations = {
        {{}, {{"class beyond the classes", set_max(EC, 'a'), 2, "character class outside the tables"},
              {"negative base", set_minus_one(BASE, 1), 2, "transition outside the tables"},
              {"default beyond the states", set_max(DEF, 1), 2, "transition outside the tables"},
              {"rule beyond the rules", set_max(ACCEPT, 3), 2, "accepted rule outside the scanner"},
              // The jam state (the last entry) accepting: the match would
              // take the character after the end of the buffer.
              {"jam state accepts", [&](std::string& f, const std::vector<TablesRecord>& rs) {
                   TablesRecord r = record(rs, ACCEPT);
                   put_be(f, r.data + (r.lolen - 1) * r.width, r.width, 1);
               }, 2, "the jam state accepts"},
              // A token taking the end-of-buffer character would leave the
              // next one to start past the end.
              {"token through the end of the buffer", eob_state_accepts_rule, 2, "end of buffer inside a token"}}},
        {{"-Cf"}, {{"state beyond the rows", set_max(NXT, 300), 2, "transition outside the tables"},
                   {"token through the end of the buffer", eob_state_accepts_rule, 2, "end of buffer inside a token"},
                   {"move after the end of the buffer", [&](std::string& f, const std::vector<TablesRecord>& rs) {
                        // The state an end-of-buffer character leads to
                        // from state 1 moves on 'a'.
                        TablesRecord r = record(rs, NXT);
                        unsigned eob = get_be(f, r.data + r.lolen * r.width, r.width);
                        put_be(f, r.data + (eob * r.lolen + 'a') * r.width, r.width, 1);
                    }, 2, "end of buffer inside a token"}}},
        {{"-CF"}, {{"start state beyond the table", set_max(START, 1), 2, "start state outside the transition table"},
                   {"move beyond the table", [&](std::string& f, const std::vector<TablesRecord>& rs) {
                        TablesRecord r = record(rs, TRANSITION);
                        // Every move on 'a' leaps past the end.
                        for (std::size_t i = 0; i < std::size_t(r.lolen) * 2; i += 2)
                            if (get_be(f, r.data + i * r.width, r.width) == 'a')
                                put_be(f, r.data + (i + 1) * r.width, r.width, (1u << (8 * r.width - 1)) - 1);
                    }, 2, "transition outside the tables"}}},
    };
    // clang-format on
    for (const Representation& rep : representations) {
        std::vector<std::string> args = rep.args;
        args.push_back("--tables-file=scan.tables");
        ScannerRun built =
            build_and_run_scanner(std::string(k_tables_spec) + k_tables_main, args, "ab 12\n", checked());
        ASSERT_TRUE(built.ok()) << built.describe();
        const std::string dir = built.run.dir;
        const std::string genuine = read_file(dir + "/scan.tables");
        const std::vector<TablesRecord> records = tables_records(genuine);
        std::vector<Change> changes = common;
        changes.insert(changes.end(), rep.changes.begin(), rep.changes.end());
        for (const Change& c : changes) {
            std::string file = genuine;
            c.apply(file, records);
            write_file(dir + "/scan.tables", file);
            RunResult r = run_command({dir + "/scanner"}, "ab 12\n", dir);
            const std::string what =
                (rep.args.empty() ? std::string("default") : rep.args[0]) + ": " + c.what + "\n" + r.err;
            EXPECT_EQ(r.status, c.status) << what;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << what;
            EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what;
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what;
        }
    }
}

TEST(TablesLoader, SkipsOtherSets)
{
    const std::string dir = make_temp_dir();
    generate(dir, "other.l", "%option noyywrap\n%%\nq+ ;\n",
             {"-Pother", "--tables-file=other.tables", "-oother.c"});
    generate(dir, "mine.l", k_tables_spec, {"--tables-file=mine.tables", "-omine.c"});
    write_file(dir + "/scan.tables", read_file(dir + "/other.tables") + read_file(dir + "/mine.tables"));
    ScannerOptions options = checked();
    options.dir = dir;
    ScannerRun r = build_and_run_scanner(std::string(k_tables_spec) + k_tables_main,
                                         {"--tables-file=mine.tables"}, "ab 7\n", options);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "[1]W(ab)< >N(7)\n[0]\n");
}

// A C++ scanner loads its tables through the free function
// yytables_fload, and a bad file ends the program with the message, as the
// default LexerError does.
TEST(TablesLoader, CxxScannerLoadsItsTables)
{
    const std::string spec = R"spec(%option noyywrap nounput
%%
[a-z]+  { std::printf( "W(%s)", yytext ); }
[0-9]+  { std::printf( "N(%s)", yytext ); }
.|\n    ECHO;
%%
int main( int argc, char **argv )
{
	FILE *f = std::fopen( argc > 1 ? argv[1] : "scan.tables", "rb" );
	if ( ! f || yytables_fload( f ) != 0 )
		return 3;
	std::fclose( f );
	yySornLexer lexer;
	lexer.yylex();
	yytables_destroy();
	return 0;
}
)spec";
    for (const char* representation : {"-Cem", "-Cf"}) {
        SCOPED_TRACE(representation);
        ScannerRun r = build_and_run_scanner(spec, {"-+", representation, "--tables-file=scan.tables"},
                                             "ab 12\n", checked());
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.run.out, "W(ab) N(12)\n");

        write_file(r.run.dir + "/bad.tables", "not a tables file");
        RunResult bad = run_command({r.run.dir + "/scanner", "bad.tables"}, "", r.run.dir);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err, "bad magic number\n");
    }
}

// Verification accepts the scanner's own tables and refuses another's.
TEST(TablesLoader, VerifiesAgainstCompiledTables)
{
    const std::string dir = make_temp_dir();
    generate(dir, "other.l", "%option noyywrap\n%%\nq+ ;\n[0-9] ;\n",
             {"--tables-file=other.tables", "-oother.c"});
    ScannerOptions options = checked();
    options.dir = dir;
    const std::string main = R"spec(
int main(int argc, char **argv)
{
	FILE *f = fopen( argc > 1 ? argv[1] : "scan.tables", "rb" );
	if ( ! f || yytables_fload( f ) != 0 )
		return 3;
	fclose( f );
	yylex();
	yylex_destroy();
	yytables_destroy();
	return 0;
}
)spec";
    ScannerRun own = build_and_run_scanner(k_tables_spec + main,
                                           {"--tables-file=scan.tables", "--tables-verify"}, "ab\n", options);
    ASSERT_TRUE(own.ok()) << own.describe();
    EXPECT_EQ(own.run.out, "W(ab)\n");

    RunResult r = run_command({dir + "/scanner", "other.tables"}, "ab\n", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("tables verification failed at"), std::string::npos) << r.err;
}

}  // namespace
