// manual_examples_test.cpp: every example that the user manual shows is
// built the way the manual says, run on its input.txt, and gives its
// expected.txt; the manual and the manual page name every option; and the
// manual's code blocks are excerpts of the examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "options.h"
#include "test_support.h"

namespace {

const std::string kExamples = SORN_SOURCE_DIR "/examples/";

// Flags for compiling generated scanners: strict warnings, and under a
// sanitizer build the same sanitizers, so that memory faults in the
// scanner's runtime show up here too.
std::vector<std::string> sanitize_flags()
{
#ifdef SORN_TEST_SANITIZE
    return {"-fsanitize=address,undefined", "-fno-sanitize-recover=undefined"};
#else
    return {};
#endif
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

bool have_program(const std::string& name)
{
    return run_command({"sh", "-c", "command -v " + name}).status == 0;
}

// The directory that holds the built sorn, for tools that find it in PATH.
std::string sorn_dir()
{
    std::string path = SORN_BINARY;
    return path.substr(0, path.rfind('/'));
}

struct Example {
    std::string name;                             // directory under examples/
    std::vector<std::vector<std::string>> steps;  // "sorn" is the built sorn; "$CFLAGS" expands
    std::vector<std::string> program;             // run with input.txt on standard input
    std::string needs;                            // a tool without which the example is skipped
};

std::ostream& operator<<(std::ostream& os, const Example& e) { return os << e.name; }

std::vector<Example> examples()
{
    const std::string cc = "cc";
    // clang-format off
    return {
        {"sections", {{"sorn", "-o", "sections.c", "sections.l"}, {cc, "$CFLAGS", "-o", "sections", "sections.c"}},
         {"./sections"}, ""},
        {"patterns", {{"sorn", "-o", "patterns.c", "patterns.l"}, {cc, "$CFLAGS", "-o", "patterns", "patterns.c"}},
         {"./patterns"}, ""},
        {"startconds", {{"sorn", "-o", "strip.c", "strip.l"}, {cc, "$CFLAGS", "-o", "strip", "strip.c"}},
         {"./strip"}, ""},
        {"actions", {{"sorn", "-o", "actions.c", "actions.l"}, {cc, "$CFLAGS", "-o", "actions", "actions.c"}},
         {"./actions"}, ""},
        {"reentrant",
         {{"sorn", "-o", "words.c", "words.l"}, {cc, "$CFLAGS", "-o", "words", "words.c", "main.c"}},
         {"./words"}, ""},
        {"prefix",
         {{"sorn", "-o", "numbers.c", "numbers.l"},
          {"sorn", "-o", "names.c", "names.l"},
          {cc, "$CFLAGS", "-o", "sums", "main.c", "numbers.c", "names.c"}},
         {"./sums"}, ""},
        {"unicode", {{"sorn", "-o", "unicode.c", "unicode.l"}, {cc, "$CFLAGS", "-o", "unicode", "unicode.c"}},
         {"./unicode"}, ""},
        {"cxxclass",
         {{"sorn", "-o", "counter.cc", "counter.ll"},
          {"c++", "-std=c++17", "$CFLAGS", "-I" SORN_SOURCE_DIR "/src", "-o", "counter", "counter.cc"}},
         {"./counter"}, ""},
        {"make",
         {{"make", "LEX=" SORN_BINARY, "CFLAGS=$CFLAGS", "LDFLAGS=-L" SORN_BUILD_DIR " $SANITIZE"}},
         {"./digits"}, "make"},
        {"autoconf",
         {{"autoconf"},
          {"./configure", "LEX=" SORN_BINARY, "CFLAGS=-O1 $SANITIZE"},
          {"make"}},
         {"./lines"}, "autoconf"},
        {"meson",
         {{"meson", "setup", "build"}, {"meson", "compile", "-C", "build"}},
         {"./build/tally"}, "meson"},
    };
    // clang-format on
}

// Replaces "$CFLAGS" (a word of its own: the strict flags as separate
// words; inside a word: as one text) and "$SANITIZE" in the steps.
std::vector<std::string> expand(const std::vector<std::string>& step)
{
    std::vector<std::string> strict = {"-Wall", "-Wextra", "-Werror"};
    for (const std::string& f : sanitize_flags())
        strict.push_back(f);
    std::vector<std::string> out;
    for (std::string word : step) {
        if (word == "$CFLAGS") {
            out.insert(out.end(), strict.begin(), strict.end());
            continue;
        }
        for (const auto& [var, text] : {std::pair<std::string, std::string>{"$CFLAGS", joined(strict)},
                                        {"$SANITIZE", joined(sanitize_flags())}}) {
            size_t at = word.find(var);
            if (at != std::string::npos)
                word.replace(at, var.size(), text);
        }
        out.push_back(word);
    }
    return out;
}

class ManualExample : public ::testing::TestWithParam<Example> {};

TEST_P(ManualExample, BuildsAndGivesTheExpectedOutput)
{
    const Example& e = GetParam();
    if (!e.needs.empty() && !have_program(e.needs))
        GTEST_SKIP() << e.needs << " is not installed";
    if (e.name == "make" && !file_exists(SORN_BUILD_DIR "/libsorn.a"))
        GTEST_SKIP() << "libsorn.a is not built";

    std::string dir = make_temp_dir() + "/" + e.name;
    ASSERT_EQ(run_command({"cp", "-r", kExamples + e.name, dir}).status, 0);

    // Tools that look sorn up in PATH (meson) find the built one first;
    // compiler flags for meson come from the environment.
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {"PATH=" + sorn_dir() + ":" + (path ? path : "/usr/bin:/bin")};
    if (!sanitize_flags().empty()) {
        env.push_back("CFLAGS=" + joined(sanitize_flags()));
        env.push_back("LDFLAGS=" + joined(sanitize_flags()));
    }

    for (const auto& raw : e.steps) {
        std::vector<std::string> step = expand(raw);
        RunResult r = step[0] == "sorn" ? run_sorn({step.begin() + 1, step.end()}, "", dir)
                                        : run_command(step, "", dir, env);
        ASSERT_EQ(r.status, 0) << joined(step) << "\nin " << dir << "\n" << r.out << r.err;
    }
    RunResult run = run_command(e.program, read_file(dir + "/input.txt"), dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, read_file(dir + "/expected.txt")) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Examples, ManualExample, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

// The name of every option in the option table: "--header-file[=FILE]"
// gives "--header-file", "-o FILE" "-o", "-C[aefFmr]" "-C", "-Dmacro" "-D".
std::vector<std::string> option_names()
{
    std::vector<std::string> names;
    for (const optspec_t* o = sornopts; o->opt_fmt; ++o) {
        std::string name = o->opt_fmt;
        name = name.substr(0, name.find_first_of("[= "));
        if (name == "-Dmacro")
            name = "-D";
        names.push_back(name);
    }
    return names;
}

TEST(ManualText, NamesEveryOption)
{
    std::string manual = read_file(SORN_SOURCE_DIR "/docs/manual.md");
    // The manual page writes a dash as \- and fonts as \fB...\fR.
    std::string page =
        std::regex_replace(read_file(SORN_SOURCE_DIR "/docs/sorn.1"), std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    std::vector<std::string> names = option_names();
    ASSERT_EQ(names.size(), 120u);
    for (const std::string& name : names) {
        // The name on its own, not as the beginning of a longer one.
        auto named_in = [&](const std::string& text) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
                char before = at == 0 ? ' ' : text[at - 1];
                char after = at + name.size() < text.size() ? text[at + name.size()] : ' ';
                if (!std::isalnum(static_cast<unsigned char>(before)) && before != '-' &&
                    !std::isalnum(static_cast<unsigned char>(after)) && after != '-' && after != '_')
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(named_in(manual)) << name << " is missing from docs/manual.md";
        EXPECT_TRUE(named_in(page)) << name << " is missing from docs/sorn.1";
    }
}

// Every code block of the manual (a fenced block with a language other
// than "sh") is an excerpt of a file under examples/, so that what the
// manual shows is what the tests build.
TEST(ManualText, CodeBlocksComeFromTheExamples)
{
    RunResult list = run_command({"find", SORN_SOURCE_DIR "/examples", "-type", "f"});
    ASSERT_EQ(list.status, 0);
    std::vector<std::string> files;
    std::istringstream names(list.out);
    for (std::string name; std::getline(names, name);)
        files.push_back(read_file(name));

    std::istringstream manual(read_file(SORN_SOURCE_DIR "/docs/manual.md"));
    std::string line, block, language;
    bool inside = false;
    int blocks = 0;
    while (std::getline(manual, line)) {
        if (!inside && line.size() > 3 && line.compare(0, 3, "```") == 0) {
            inside = true;
            language = line.substr(3);
            block.clear();
        } else if (inside && line == "```") {
            inside = false;
            if (language == "sh")
                continue;
            ++blocks;
            bool found = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
                return f.find(block) != std::string::npos;
            });
            EXPECT_TRUE(found) << "this " << language
                               << " block of docs/manual.md is in no file under examples/:\n"
                               << block;
        } else if (inside) {
            block += line + "\n";
        }
    }
    EXPECT_GT(blocks, 10);
}

// With %option yylineno the line count must include the newlines that the
// default rule copies to the output.
TEST(ManualClaims, DefaultRuleNewlinesAreCounted)
{
    ScannerRun r = build_and_run_scanner(
        "%option noyywrap nounput noinput yylineno\n"
        "%%\n"
        "x    printf(\"[x on line %d]\", yylineno);\n"
        "%%\n"
        "int main(void) { return yylex(); }\n",
        {}, "a\nb\nx\n");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.run.out, "a\nb\n[x on line 3]\n");
}

}  // namespace
