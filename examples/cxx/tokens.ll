/* tokens.ll: a C++ scanner class.  Each call of yylex returns one token
 * code; the program prints the tokens with their text and line. */
%option c++ noyywrap yylineno

%{
#include <iostream>
enum Token { END = 0, WORD, NUMBER, PUNCT };
%}

%%
[A-Za-z]+      return WORD;
[0-9]+         return NUMBER;
[[:punct:]]    return PUNCT;
[ \t\n]+       ;
%%

int main()
{
    yySornLexer lexer;   // reads std::cin, writes std::cout
    static const char* names[] = {"end", "word", "number", "punct"};
    while (int token = lexer.yylex())
        std::cout << lexer.lineno() << ": " << names[token] << " '" << lexer.YYText() << "'\n";
    return 0;
}
