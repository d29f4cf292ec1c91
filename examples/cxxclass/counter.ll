/* counter.ll: a C++ scanner whose actions are members of the user's own
 * class Counter, derived from the generated yySornLexer. */
%option c++ yyclass="Counter" noyywrap

%{
#include <iostream>
#include <map>
#include <string>

// The scanner class: yylex is defined below by sorn, from the rules.
class Counter : public yySornLexer
{
public:
    explicit Counter(std::istream* in) : yySornLexer(in) { }
    int yylex() override;
    std::map<std::string, int> seen;   // how often each word occurred
};
%}

%%
[[:alpha:]]+    ++seen[YYText()];
"."             return 1;     // the end of a sentence
.|\n            ;
%%

int main()
{
    Counter counter(&std::cin);
    int sentences = 0;
    while (counter.yylex() != 0)
        ++sentences;
    std::cout << sentences << " sentences\n";
    for (const auto& [word, count] : counter.seen)
        std::cout << word << ' ' << count << '\n';
    return 0;
}
