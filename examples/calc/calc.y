/* calc.y: a desk calculator.  A pure (reentrant) bison parser with
 * locations, driven by the reentrant scanner of calc.l. */
%define api.pure full
%locations
%define parse.error verbose
%param { yyscan_t scanner }

%code requires {
typedef void *yyscan_t;
}

%code {
#include <stdio.h>
#include "calc-scanner.h"
void yyerror(YYLTYPE *loc, yyscan_t scanner, const char *msg);
}

%union { double num; }
%token <num> NUMBER
%token EOL
%type <num> expr
%left '+' '-'
%left '*' '/'
%precedence NEG

%%
input
    : %empty
    | input line
    ;
line
    : EOL
    | expr EOL            { printf("%g\n", $1); }
    | error EOL           { yyerrok; }
    ;
expr
    : NUMBER
    | expr '+' expr       { $$ = $1 + $3; }
    | expr '-' expr       { $$ = $1 - $3; }
    | expr '*' expr       { $$ = $1 * $3; }
    | expr '/' expr       { $$ = $1 / $3; }
    | '-' expr %prec NEG  { $$ = -$2; }
    | '(' expr ')'        { $$ = $2; }
    ;
%%

void yyerror(YYLTYPE *loc, yyscan_t scanner, const char *msg)
{
    (void) scanner;
    fprintf(stderr, "%d.%d: %s\n", loc->first_line, loc->first_column, msg);
}

int main(void)
{
    yyscan_t scanner;
    if (yylex_init(&scanner) != 0)
        return 2;
    int status = yyparse(scanner);
    yylex_destroy(scanner);
    return status;
}
