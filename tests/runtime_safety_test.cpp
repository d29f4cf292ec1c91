// runtime_safety_test.cpp: call sequences of the runtime's public functions
// and macros that programs really write, each of which once reached freed
// or foreign memory, looped or misreported.
//
// Every case is a specification with its own main program, compiled with
// the address and undefined-behaviour sanitizers (leak detection included)
// and run; output, error text and exit status are compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct SafetyCase {
    const char* name;
    std::vector<std::string> args;       // sorn options ("-+" for a C++ scanner)
    std::string spec;
    std::string input;                   // standard input
    std::string out;                     // expected standard output
    int status;                          // expected exit status
    std::string err;                     // text expected on standard error ("" for none at all)
    std::vector<std::string> cflags = {};  // more compiler flags
};

ScannerOptions sanitized(bool cplusplus)
{
    ScannerOptions o;
    o.cplusplus = cplusplus;
    o.cflags = {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined", "-fno-omit-frame-pointer"};
    return o;
}

class RuntimeSafety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(RuntimeSafety, Behaves)
{
    const SafetyCase& c = GetParam();
    bool cxx = false;
    for (const std::string& a : c.args)
        cxx = cxx || a == "-+";
    ScannerOptions options = sanitized(cxx);
    options.cflags.insert(options.cflags.end(), c.cflags.begin(), c.cflags.end());
    ScannerRun r = build_and_run_scanner(c.spec, c.args, c.input, options);
    ASSERT_EQ(r.gen.status, 0) << r.describe();
    ASSERT_EQ(r.compile.status, 0) << r.describe();
    EXPECT_EQ(r.run.status, c.status) << r.describe();
    EXPECT_EQ(r.run.out, c.out) << r.describe();
    if (c.err.empty())
        EXPECT_EQ(r.run.err, "") << r.describe();
    else
        EXPECT_NE(r.run.err.find(c.err), std::string::npos) << "wanted on stderr: " << c.err << "\n"
                                                            << r.describe();
}

// Scanning an included string: the string's buffer is pushed, popped at
// its end, and the outer buffer goes on where it stopped.
const char* const k_include_string = R"spec(%option noyywrap nounput noinput
%%
"@"         { yypush_buffer_state( yy_scan_string( "in ner" ) ); }
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { yypop_buffer_state(); if ( ! YY_CURRENT_BUFFER ) yyterminate(); }
%%
int main(void) { yylex(); yylex_destroy(); return 0; }
)spec";

const char* const k_include_string_reentrant = R"spec(%option noyywrap nounput noinput reentrant
%%
"@"         { yypush_buffer_state( yy_scan_string( "in ner", yyscanner ), yyscanner ); }
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { yypop_buffer_state( yyscanner ); if ( ! YY_CURRENT_BUFFER ) yyterminate(); }
%%
int main(void)
{
	yyscan_t s;
	yylex_init( &s );
	yylex( s );
	yylex_destroy( s );
	return 0;
}
)spec";

// %array and %pointer, yyless from the user-code section and after yymore.
std::string less_spec(const char* form)
{
    return std::string("%") + form + R"spec(
%option noyywrap nounput noinput
%{
static void keep_two(void);
%}
%x MORE
%%
[a-z]+          { keep_two(); printf( "<%s>", yytext ); }
"="             { BEGIN(MORE); yymore(); }
<MORE>"b"+      { printf( "[%s]", yytext ); yyless( 2 ); printf( "<%s>", yytext ); BEGIN(INITIAL); }
%%
static void keep_two(void) { yyless( 2 ); }
int main(void) { yylex(); yylex_destroy(); return 0; }
)spec";
}

// A read interrupted by a signal: a child writes slowly into a pipe while
// a timer without SA_RESTART keeps interrupting the scanner's reads.
const char* const k_interrupted = R"spec(%option noyywrap nounput noinput
%{
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
%}
%%
[a-z]+      { printf( "<%s>", yytext ); }
%%
static void tick( int sig ) { (void) sig; }
int main(void)
{
	int fd[2];
	pid_t child;
	struct sigaction sa;
	struct itimerval t;
	if ( pipe( fd ) != 0 )
		return 3;
	child = fork();
	if ( child == 0 )
		{
		const char *parts[] = { "ab", " cd", " ef\n" };
		int i;
		close( fd[0] );
		for ( i = 0; i < 3; ++i )
			{
			usleep( 60000 );
			if ( write( fd[1], parts[i], strlen( parts[i] ) ) < 0 )
				_exit( 1 );
			}
		_exit( 0 );
		}
	close( fd[1] );
	memset( &sa, 0, sizeof sa );
	sa.sa_handler = tick;
	sigaction( SIGALRM, &sa, NULL );
	t.it_interval.tv_sec = t.it_value.tv_sec = 0;
	t.it_interval.tv_usec = t.it_value.tv_usec = 5000;
	setitimer( ITIMER_REAL, &t, NULL );
	yyin = fdopen( fd[0], "r" );
	yylex();
	t.it_value.tv_usec = t.it_interval.tv_usec = 0;
	setitimer( ITIMER_REAL, &t, NULL );
	waitpid( child, NULL, 0 );
	fclose( yyin );
	yylex_destroy();
	return 0;
}
)spec";

// input() at the end of the input (an unterminated comment).
const char* const k_input_at_end = R"spec(%option noyywrap nounput
%%
"/*"        { int c; while ( (c = input()) != 0 && c != EOF ) ; printf( "[%d]", c ); }
%%
int main(void) { yylex(); return 0; }
)spec";

// A REJECT scanner whose token outgrows the buffer, with a LexerError that
// reports and returns.
const char* const k_returning_lexer_error = R"spec(%option noyywrap nounput
%%
x+      { std::cout << yyleng << std::endl; }
y       { REJECT; }
%%
class Quiet : public yySornLexer
{
protected:
	void LexerError( const char* msg ) { std::cerr << "error: " << msg << std::endl; }
};
int main()
{
	Quiet q;
	std::cout << "yylex " << q.yylex() << std::endl;
	return 0;
}
)spec";

// A user's fatal-error handler that reports and returns, and a small YYLMAX.
const char* const k_array_too_long = R"spec(%option noyywrap nounput noinput
%array
%{
#include <stdio.h>
#undef YYLMAX
#define YYLMAX 16
static int fatal_count;
#define YY_FATAL_ERROR(msg) (++fatal_count, fprintf(stderr, "fatal: %s\n", msg))
%}
%%
[a-z]+   { printf("<%s:%d>", yytext, (int) yyleng); }
\n       { printf("\n"); }
%%
int main(void) { yylex(); return fatal_count == 1 ? 0 : 1; }
)spec";

const char* const k_array_more_too_long = R"spec(%option noyywrap nounput noinput
%array
%{
#include <stdio.h>
#undef YYLMAX
#define YYLMAX 16
static int fatal_count;
#define YY_FATAL_ERROR(msg) (++fatal_count, fprintf(stderr, "fatal: %s\n", msg))
%}
%%
[a-z]+"-"   { yymore(); }
[a-z]+      { printf("<%s:%d>", yytext, (int) yyleng); }
\n          { printf("\n"); }
%%
int main(void) { yylex(); return fatal_count == 1 ? 0 : 1; }
)spec";

// Allocation failures under a fatal-error handler that returns: the
// allocator refuses the one request the case is about.
const char* const k_failing_allocator = R"spec(
void *yyalloc( yy_size_t n ) { return n == FAILING_SIZE ? NULL : malloc( n ); }
void *yyrealloc( void *p, yy_size_t n ) { return n == FAILING_SIZE ? NULL : realloc( p, n ); }
void yyfree( void *p ) { free( p ); }
)spec";

// REJECT: the state buffer (one state per byte of the buffer and three
// more) cannot be had, so the scan ends, again on the next call.
const std::string k_state_buffer_fails =
    std::string(R"spec(%option noyywrap nounput noinput noyyalloc noyyrealloc noyyfree
%{
#include <stdio.h>
#include <stdlib.h>
static int fatal_count;
#define YY_FATAL_ERROR(msg) (++fatal_count, fprintf(stderr, "fatal: %s\n", msg))
#define FAILING_SIZE ((YY_BUF_SIZE + 3) * sizeof( yy_state_type ))
%}
%%
ab       { printf( "[ab]" ); REJECT; }
[a-z]+   { printf( "<%s>", yytext ); }
%%
)spec") +
    k_failing_allocator + R"spec(
int main(void)
{
	int a = yylex(), b = yylex();
	printf( "%d %d %d\n", a, b, fatal_count );
	yylex_destroy();
	return 0;
}
)spec";

// The start-condition stack cannot grow: the condition is not entered and
// the stack stays usable.
const std::string k_start_stack_fails =
    std::string(R"spec(%option noyywrap nounput noinput stack noyyalloc noyyrealloc noyyfree
%{
#include <stdio.h>
#include <stdlib.h>
static int fatal_count;
#define YY_FATAL_ERROR(msg) (++fatal_count, fprintf(stderr, "fatal: %s\n", msg))
#define FAILING_SIZE (YY_START_STACK_INCR * sizeof( int ))
%}
%x IN
%%
"("          { yy_push_state( IN ); printf( "push " ); }
<IN>")"      { yy_pop_state(); printf( "pop " ); }
<IN>[a-z]+   { printf( "in:%s ", yytext ); }
[a-z]+       { printf( "out:%s ", yytext ); }
<*>.|\n      ;
%%
)spec") +
    k_failing_allocator + R"spec(
int main(void)
{
	yylex();
	printf( "| %d\n", fatal_count );
	yylex_destroy();
	return 0;
}
)spec";

// clang-format off
const SafetyCase k_cases[] = {
    {"include_a_string", {}, k_include_string, "a @ b\n", "<a> <in> <ner> <b>\n", 0, ""},
    {"include_a_string_reentrant", {}, k_include_string_reentrant, "a @ b\n", "<a> <in> <ner> <b>\n", 0, ""},

    // After the last buffer is popped and the scan ended, yylex returns 0
    // again, on a fresh buffer over yyin.
    {"pop_last_then_yylex_again", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { yypop_buffer_state(); yyterminate(); }
%%
int main(void)
{
	int a = yylex(), b = yylex(), c = yylex();
	printf( "%d %d %d\n", a, b, c );
	yylex_destroy();
	return 0;
}
)spec", "ab\n", "<ab>\n0 0 0\n", 0, ""},

    {"delete_current_then_yylex", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+      { printf( "<%s>", yytext ); return 1; }
%%
int main(void)
{
	yylex();
	yy_delete_buffer( YY_CURRENT_BUFFER );
	while ( yylex() )
		;
	yylex_destroy();
	printf( "|\n" );
	return 0;
}
)spec", "ab cd\n", "<ab>|\n", 0, ""},

    // An action that deletes the current buffer or pops the last one and
    // goes on scanning: the scan ends there and yylex returns 0; the next
    // call scans yyin.  input() there reads the end of the input.
    {"pop_last_and_go_on_then_yylex_again", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { printf( "[eof]" ); yypop_buffer_state(); }
%%
int main(void)
{
	FILE *more = tmpfile();
	int a, b;
	fputs( "cd\n", more );
	rewind( more );
	a = yylex();
	yyin = more;
	b = yylex();
	printf( " %d %d\n", a, b );
	fclose( more );
	yylex_destroy();
	return 0;
}
)spec", "ab\n", "<ab>\n[eof]<cd>\n[eof] 0 0\n", 0, ""},
    {"pop_last_and_go_on_reentrant", {}, R"spec(%option noyywrap nounput noinput reentrant
%%
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { printf( "[eof]" ); yypop_buffer_state( yyscanner ); }
%%
int main(void)
{
	yyscan_t s;
	FILE *more = tmpfile();
	int a, b;
	fputs( "cd\n", more );
	rewind( more );
	yylex_init( &s );
	a = yylex( s );
	yyset_in( more, s );
	b = yylex( s );
	printf( " %d %d\n", a, b );
	fclose( more );
	yylex_destroy( s );
	return 0;
}
)spec", "ab\n", "<ab>\n[eof]<cd>\n[eof] 0 0\n", 0, ""},
    {"cxx_pop_last_and_go_on", {"-+"}, R"spec(%option noyywrap nounput
%{
#include <sstream>
%}
%%
[a-z]+      { std::cout << "<" << YYText() << ">"; }
<<EOF>>     { std::cout << "[eof]"; yypop_buffer_state(); }
%%
int main()
{
	yySornLexer l;
	std::istringstream more( "cd\n" );
	int a = l.yylex();
	l.switch_streams( &more );
	int b = l.yylex();
	std::cout << " " << a << " " << b << std::endl;
	return 0;
}
)spec", "ab\n", "<ab>\n[eof]<cd>\n[eof] 0 0\n", 0, ""},
    {"delete_current_in_an_action", {}, R"spec(%option noyywrap nounput noinput
%%
^[a-z]+     { printf( "<%s>", yytext ); }
"!"         { yy_delete_buffer( YY_CURRENT_BUFFER ); printf( "!" ); }
%%
int main(void)
{
	int a = yylex(), b = yylex();
	printf( " %d %d\n", a, b );
	yylex_destroy();
	return 0;
}
)spec", "ab! cd\n", "<ab>! 0 0\n", 0, ""},
    {"yyless_after_deleting_the_current", {}, R"spec(%option noyywrap nounput noinput
%%
"!"[a-z]+   { yy_delete_buffer( YY_CURRENT_BUFFER ); yyless( 3 ); printf( "[%d:%s]", (int) yyleng, yytext ); }
[a-z]+      { printf( "<%s>", yytext ); }
%%
int main(void) { int a = yylex(); printf( "|%d\n", a ); yylex_destroy(); return 0; }
)spec", "ab !cdef gh\n", "<ab> [0:]|0\n", 0, ""},
    {"yywrap_pops_the_last_with_yymore_pending", {}, R"spec(%option nounput noinput
%{
int yywrap(void) { yypop_buffer_state(); return 1; }
%}
%%
[a-z]+      { yymore(); }
" "         { printf( "<%s>", yytext ); }
<<EOF>>     { printf( "[eof %d]", (int) yyleng ); }
%%
int main(void) { int a = yylex(); printf( "|%d\n", a ); yylex_destroy(); return 0; }
)spec", "ab cdefgh", "<ab >[eof 0]|0\n", 0, ""},
    {"input_after_popping_the_last", {}, R"spec(%option noyywrap nounput
%%
[a-z]+      { printf( "<%s>", yytext ); }
<<EOF>>     { yypop_buffer_state(); printf( "[%d]", input() ); }
%%
int main(void) { int a = yylex(); printf( " %d\n", a ); yylex_destroy(); return 0; }
)spec", "ab\n", "<ab>\n[-1] 0\n", 0, ""},

    // Sizes and lengths that cannot work are refused.
    {"create_buffer_size_zero", {}, R"spec(%option noyywrap nounput noinput
%%
%%
int main(void) { yy_create_buffer( stdin, 0 ); return 0; }
)spec", "", "", 2, "bad buffer size in yy_create_buffer()"},
    {"create_buffer_size_negative", {}, R"spec(%option noyywrap nounput noinput
%%
%%
int main(void) { yy_create_buffer( stdin, -5 ); return 0; }
)spec", "", "", 2, "bad buffer size in yy_create_buffer()"},
    {"scan_bytes_minus_one", {}, R"spec(%option noyywrap nounput noinput
%%
%%
int main(void) { int n = -1; yy_scan_bytes( "abc", (yy_size_t) n ); return 0; }
)spec", "", "", 2, "bad length in yy_scan_bytes()"},

    // yyless outside 0 .. yyleng keeps all or nothing of the token.
    {"yyless_out_of_range", {}, R"spec(%option noyywrap nounput noinput
%x B
%%
abc         { yyless( 10 ); printf( "[%s]", yytext ); }
xyz         { yyless( -1 ); printf( "[%s]", yytext ); BEGIN(B); }
<B>xyz      { printf( "B" ); BEGIN(INITIAL); }
%%
int main(void) { yylex(); yylex_destroy(); return 0; }
)spec", "abcxyz", "[abc][]B", 0, ""},

    {"yyless_array", {}, less_spec("array"), "abcd\n=bbb\n", "<ab><cd>\n[=bbb]<=b><bb>\n", 0, ""},
    {"yyless_pointer", {}, less_spec("pointer"), "abcd\n=bbb\n", "<ab><cd>\n[=bbb]<=b><bb>\n", 0, ""},

    // Null where the manual gives it a meaning, before the first yylex.
    {"set_bol_and_interactive_before_yylex", {}, R"spec(%option noyywrap nounput noinput
%%
^[a-z]+     { printf( "<%s>", yytext ); }
%%
int main(void)
{
	yy_set_interactive( 0 );
	yy_set_bol( 1 );
	yylex();
	yylex_destroy();
	return 0;
}
)spec", "ab\ncd\n", "<ab>\n<cd>\n", 0, ""},
    {"restart_null_is_stdin", {}, R"spec(%option noyywrap nounput noinput
%%
[a-z]+      { printf( "<%s>", yytext ); }
%%
int main(void) { yyrestart( NULL ); yylex(); yylex_destroy(); return 0; }
)spec", "ab\n", "<ab>\n", 0, ""},
    {"switch_to_null_buffer", {}, R"spec(%option noyywrap nounput noinput
%%
%%
int main(void) { yy_switch_to_buffer( NULL ); return 0; }
)spec", "", "", 2, "yy_switch_to_buffer called with a null buffer"},
    {"cxx_restart_null_is_cin", {"-+"}, R"spec(%option noyywrap nounput
%%
[a-z]+      { std::cout << "<" << YYText() << ">"; }
%%
int main() { yySornLexer l; l.yyrestart( 0 ); l.yylex(); return 0; }
)spec", "ab\n", "<ab>\n", 0, ""},

    // Destruction frees the buffers below a deleted current one.
    {"destroy_frees_stacked_buffers", {}, R"spec(%option noyywrap nounput noinput
%%
%%
int main(void)
{
	yypush_buffer_state( yy_create_buffer( stdin, YY_BUF_SIZE ) );
	yypush_buffer_state( yy_create_buffer( stdin, YY_BUF_SIZE ) );
	yypush_buffer_state( yy_create_buffer( stdin, YY_BUF_SIZE ) );
	yy_delete_buffer( YY_CURRENT_BUFFER );
	yylex_destroy();
	return 0;
}
)spec", "", "", 0, ""},
    {"cxx_destroy_frees_stacked_buffers", {"-+"}, R"spec(%option noyywrap nounput
%%
%%
int main()
{
	yySornLexer l;
	l.yypush_buffer_state( l.yy_create_buffer( &std::cin, YY_BUF_SIZE ) );
	l.yypush_buffer_state( l.yy_create_buffer( &std::cin, YY_BUF_SIZE ) );
	l.yy_delete_buffer( l.yy_create_buffer( &std::cin, YY_BUF_SIZE ) );
	return 0;
}
)spec", "", "", 0, ""},

    // Interrupted reads are retried, in every input path.
    {"eintr_stdio", {}, k_interrupted, "", "<ab> <cd> <ef>\n", 0, ""},
    {"eintr_interactive", {"-I", "--always-interactive"}, k_interrupted, "", "<ab> <cd> <ef>\n", 0, ""},
    {"eintr_read", {"-Cr"}, k_interrupted, "", "<ab> <cd> <ef>\n", 0, ""},

    // A failed read of the user's YY_INPUT is an input error.
    {"user_input_minus_one", {}, R"spec(%option noyywrap nounput noinput
%{
#define YY_INPUT(buf,result,max_size) { errno = EIO; result = -1; }
%}
%%
%%
int main(void) { yylex(); return 0; }
)spec", "", "", 2, "input in sorn scanner failed: Input/output error"},

    {"cxx_lexer_error_returns", {"-+"}, k_returning_lexer_error, std::string(200, 'x'), "yylex 0\n", 0,
     "error: input buffer overflow, can't enlarge buffer because scanner uses REJECT", {"-DYY_BUF_SIZE=64"}},

    // input() at the end of the input: 0 under POSIX, EOF otherwise.
    {"input_end_posix", {"-X"}, k_input_at_end, "/* open", "[0]", 0, ""},
    {"input_end_lex", {"-l"}, k_input_at_end, "/* open", "[0]", 0, ""},
    {"input_end_default", {}, k_input_at_end, "/* open", "[-1]", 0, ""},

    // POSIX mode keeps POSIX types: yyleng is an int.
    {"posix_int_yyleng", {"-X"}, R"spec(%option noyywrap nounput noinput
%{
extern int yyleng;
%}
%%
[a-z]+      { int n = yyleng; printf( "%d ", n ); }
%%
int main(void) { yylex(); return 0; }
)spec", "ab cde\n", "2  3 \n", 0, ""},

    // %array: a token longer than YYLMAX under a fatal-error handler that
    // returns gets yytext filled up to its end and terminated, never more;
    // with yymore the kept text counts too.
    {"array_too_long_returning_handler", {}, k_array_too_long, "abc abcdefghijklmnopqrstuvwxyz xy\n",
     "<abc:3> <abcdefghijklmno:15> <xy:2>\n", 0, "fatal: token too large, exceeds YYLMAX"},
    {"array_too_long_returning_handler_lex", {"-l"}, k_array_too_long, "abc abcdefghijklmnopqrstuvwxyz xy\n",
     "<abc:3> <abcdefghijklmno:15> <xy:2>\n", 0, "fatal: token too large, exceeds YYLMAX"},
    {"array_more_too_long_returning_handler", {}, k_array_more_too_long, "abcdefgh-ijklmnopqrstuvwxyz\n",
     "<abcdefgh-ijklmn:15>\n", 0, "fatal: token too large, exceeds YYLMAX"},

    {"state_buffer_out_of_memory_returning_handler", {}, k_state_buffer_fails, "ab cd\n", "0 0 2\n", 0,
     "fatal: out of dynamic memory in yylex()"},
    {"start_stack_out_of_memory_returning_handler", {}, k_start_stack_fails, "(ab) cd\n",
     "push out:ab out:cd | 1\n", 0, "fatal: out of memory expanding start-condition stack"},
};
// clang-format on

std::string case_name(const ::testing::TestParamInfo<SafetyCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RuntimeSafety, ::testing::ValuesIn(k_cases), case_name);

// A token past 2 GiB: its length is right, and under -X, where yyleng is an
// int, it is a fatal error.  Needs about 5 GB of memory and a minute, so it
// runs only with SORN_BIG_TESTS=1 in the environment.
TEST(RuntimeSafetyBig, TokenPastTwoGibibytes)
{
    const char* big = std::getenv("SORN_BIG_TESTS");
    if (!big || std::string(big) != "1")
        GTEST_SKIP() << "set SORN_BIG_TESTS=1 to run";
    const char* spec = R"spec(%option noyywrap nounput noinput
%%
x+      { printf( "%llu\n", (unsigned long long) yyleng ); }
%%
#include <stdlib.h>
int main(void)
{
	size_t n = ((size_t) 1 << 31) + 10;
	char *s = (char *) malloc( n );
	if ( ! s )
		return 3;
	memset( s, 'x', n );
	yy_scan_bytes( s, n );
	free( s );
	yylex();
	yylex_destroy();
	return 0;
}
)spec";
    ScannerOptions o;
    o.cflags = {"-O2"};
    ScannerRun wide = build_and_run_scanner(spec, {}, "", o);
    ASSERT_TRUE(wide.ok()) << wide.describe();
    EXPECT_EQ(wide.run.out, "2147483658\n");
    ScannerRun posix = build_and_run_scanner(spec, {"-X"}, "", o);
    EXPECT_EQ(posix.run.status, 2) << posix.describe();
    EXPECT_NE(posix.run.err.find("token too long for an int yyleng"), std::string::npos) << posix.describe();
}

// The C++ ECHO of a token past 2 GiB writes all of it (LexerOutput takes
// an int size, so in pieces).  The input is made up as it is read; needs
// about 5 GB of memory, so it runs only with SORN_BIG_TESTS=1.
TEST(RuntimeSafetyBig, CxxEchoPastTwoGibibytes)
{
    const char* big = std::getenv("SORN_BIG_TESTS");
    if (!big || std::string(big) != "1")
        GTEST_SKIP() << "set SORN_BIG_TESTS=1 to run";
    const char* spec = R"spec(%option noyywrap nounput noinput
%%
x+      ECHO;
\n      ;
%%
#include <cstdio>
class Counting : public yySornLexer {
public:
	unsigned long long written = 0, calls = 0;
	unsigned long long left = (1ULL << 31) + 10;
protected:
	int LexerInput( char* buf, int max_size ) override
	{
		if ( left == 0 )
			return 0;
		int n = left < (unsigned long long) max_size ? (int) left : max_size;
		memset( buf, 'x', (size_t) n );
		left -= (unsigned long long) n;
		return n;
	}
	void LexerOutput( const char*, int size ) override { written += (unsigned long long) size; ++calls; }
};
int main( int argc, char** )
{
	if ( argc < 2 )
		return 0;
	Counting lexer;
	lexer.yylex();
	printf( "%llu in %llu\n", lexer.written, lexer.calls );
	return 0;
}
)spec";
    ScannerOptions o;
    o.cplusplus = true;
    o.cflags = {"-O2"};
    // Built and run at once without an argument, which returns at once;
    // the scan itself gets a longer time limit than the helper's.
    ScannerRun built = build_and_run_scanner(spec, {"-+"}, "", o);
    ASSERT_TRUE(built.ok()) << built.describe();
    RunResult r = run_command({"timeout", "900", built.run.dir + "/scanner", "scan"}, "", built.run.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2147483658 in 2\n");
}

}  // namespace
