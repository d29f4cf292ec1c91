// The output filter chain: the header tee, the #line repair and the m4
// stage, run in forked children as the generator runs them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorndef.h"
#include "test_support.h"

namespace {

struct ChildResult {
    int status = -1;
    std::string out, err;
};

// Runs body in a forked child whose standard input is `input`, and whose
// standard output and error go to files in `dir`; the child's exit status
// is what body returns (or the status a thrown sorn_exit carries).
ChildResult run_in_child(const std::string& dir, const std::string& input, const std::function<int()>& body)
{
    // The three files are overwritten on every call, so one directory can serve several runs in
    // turn.
    write_file(dir + "/in", input);
    // Text still buffered here would be copied by fork and written a second time when the child
    // reopens its streams.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // Status 1 stands if one of the streams cannot be reopened, and body is then not run.
        int status = 1;
        if (std::freopen((dir + "/in").c_str(), "r", stdin) &&
            std::freopen((dir + "/out").c_str(), "w", stdout) &&
            std::freopen((dir + "/err").c_str(), "w", stderr)) {
            // No exception may leave this block, or the child would carry on as a second copy of
            // the test program.
            try {
                status = body();
            } catch (const sorn_exit& e) {
                status = e.status;
            } catch (...) {
                status = 1;
            }
        }
        // _exit skips the flushing of stdio buffers and the exit handlers inherited from the test
        // program. Only standard error is flushed here, so body must flush or close standard
        // output itself, as feed_chain does.
        std::fflush(stderr);
        _exit(status);
    }
    ChildResult r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child ended by a signal gets 128 plus the signal number, as in a shell: signal 11 gives
    // 139. A crash therefore cannot be taken for an ordinary failure with status 1.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(dir + "/out");
    r.err = read_file(dir + "/err");
    return r;
}

// Writes `text` into the running chain, ends it as the generator does and
// reaps every stage; 1 when a stage failed.
int feed_chain(const std::string& text)
{
    // Call this after filter_apply_chain and inside run_in_child: standard output then leads into
    // the first stage. Closing it gives that stage its end of file; without that the stages would
    // go on waiting for input and the loop below would not end. The loop reaps children until none
    // is left, which is why it belongs in a process whose only children are the stages.
    std::fputs(text.c_str(), stdout);
    std::fclose(stdout);
    int failed = 0, wstatus = 0;
    while (wait(&wstatus) > 0)
        if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
            failed = 1;
    return failed;
}

// Every directive naming `name` must carry the number of the line after it.
void expect_true_line_numbers(const std::string& text, const std::string& name)
{
    // regex_match wants the whole line to be the directive, and name goes into the pattern as it
    // is.
    const std::regex directive("#line ([0-9]+) \"" + name + "\"");
    std::vector<std::string> lines = split_lines(text);
    int seen = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, directive)) {
            ++seen;
            EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i) + 2) << "line " << i + 1 << ": " << lines[i];
        }
    }
    // Without this check a text that had lost all its directives would pass.
    EXPECT_GT(seen, 0) << "no directive names " << name << " in:\n" << text;
}

// What the tee stage writes ahead of the text, for the scanner and the header alike. The empty
// quotes, first `' and then [[]], keep a macro name apart from the m4_dnl after it; joined, the
// two would read as one unknown word. The quote characters are reset before [[ and ]] are set, so
// the later definitions can rely on them.
const std::string kM4Prologue = std::string(check_4_gnu_m4) +
                                "m4_changecom`'m4_dnl\n"
                                "m4_changequote`'m4_dnl\n"
                                "m4_changequote([[,]])[[]]m4_dnl\n"
                                "m4_define([[M4_YY_NOOP]])[[]]m4_dnl\n";

// Sets up one temporary directory and one Settings object for each test. Tests change the settings
// in the parent before run_in_child forks, and the child works on its own copy, so nothing a stage
// does to them comes back.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir();
        settings.program_name = "sorn";
        settings.prefix = "foo";
        settings.outfilename = nullptr;
        settings.headerfilename = nullptr;
        // Called in the parent, so whatever it prepares is already there in each forked child.
        line_regexes();
    }
    std::string dir;
    // The file names are plain pointers: a string whose c_str() is stored here must outlive the
    // run that uses it.
    Settings settings;   // the internal stages' extra data
};

TEST_F(FilterTest, LineDirectiveRepair)
{
    struct Case {
        const char* outname;   // null: the scanner goes to standard output
        std::string input, expected;
    } cases[] = {
        {"scan.c",
         "line1\n#line 0 \"scan.c\"\n\n \n\t\ncode\n#line 7 \"rules.l\"\nuser\n\n\n#line 0 \"scan.c\"\n\n\nend",
         "line1\n#line 3 \"scan.c\"\n\ncode\n#line 7 \"rules.l\"\nuser\n\n\n#line 10 \"scan.c\"\n\nend"},
        {nullptr, "#line 0 \"<stdout>\"\nx\n", "#line 2 \"<stdout>\"\nx\n"},
        // The directive names the output file as a C string does.
        {"a\"b\\c.c", "#line 0 \"a\\\"b\\\\c.c\"\n", "#line 2 \"a\\\"b\\\\c.c\"\n"},
        {"new\nline.c", "#line 0 \"new\\nline.c\"\n", "#line 2 \"new\\nline.c\"\n"},
        {"scan.c", std::string(1000, 'x') + "\n#line 0 \"scan.c\"\n",
         std::string(1000, 'x') + "\n#line 3 \"scan.c\"\n"},
    };
    for (const Case& c : cases) {
        settings.outfilename = c.outname;
        ChildResult r = run_in_child(dir, c.input, [&] {
            // The stage function is called directly, without a chain, so it reads the child's
            // standard input and its return value becomes the exit status.
            return filter_fix_linedirs(filter_create_int(nullptr, filter_fix_linedirs, &settings));
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

TEST_F(FilterTest, TeeWithoutHeaderWritesOnlyTheScannerPrologue)
{
    settings.outfilename = "scan.c";
    // The input is empty because the text does not come from standard input; feed_chain writes it
    // into the chain.
    ChildResult r = run_in_child(dir, "", [&] {
        filter_apply_chain(filter_create_int(nullptr, filter_tee_header, &settings));
        return feed_chain("body\n");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // With no header name there must be no M4_YY_IN_HEADER definition and no include guard, just
    // the prologue and the name of the output file.
    EXPECT_EQ(r.out, kM4Prologue + "m4_define( [[M4_YY_OUTFILE_NAME]],[[scan.c]])m4_dnl\nbody\n");
}

TEST_F(FilterTest, TeeDuplicatesTheTextIntoTheHeader)
{
    settings.outfilename = "scan.c";
    // A named variable, because settings keeps only a pointer to its characters.
    std::string header = dir + "/scan.h";
    settings.headerfilename = header.c_str();
    ChildResult r = run_in_child(dir, "", [&] {
        filter_apply_chain(filter_create_int(nullptr, filter_tee_header, &settings));
        return feed_chain("body\n");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // M4_YY_IN_HEADER is defined before the body and undefined after it, so conditional text can
    // tell the header from the scanner. No m4 or repair stage follows here, so the closing
    // directive keeps its macro name and the number 4000; in FullChainThroughM4 the same directive
    // must come out with its true number.
    EXPECT_EQ(read_file(header), kM4Prologue +
                                     "m4_define( [[M4_YY_IN_HEADER]],[[]])m4_dnl\n"
                                     "#ifndef fooHEADER_H\n#define fooHEADER_H 1\n#define fooIN_HEADER 1\n\n"
                                     "m4_define( [[M4_YY_OUTFILE_NAME]],[[" +
                                     header +
                                     "]])m4_dnl\n"
                                     "body\n"
                                     "\n#line 4000 \"M4_YY_OUTFILE_NAME\"\n#undef fooIN_HEADER\n"
                                     "#endif /* fooHEADER_H */\nm4_undefine( [[M4_YY_IN_HEADER]])m4_dnl\n");
}

// The generator's three stages with the real m4, writing a scanner and a
// header from the same text.
TEST_F(FilterTest, FullChainThroughM4)
{
    // scan.c is not created: the path only has to appear in the directives, while the scanner
    // itself goes to the child's standard output.
    std::string scanner = dir + "/scan.c";
    std::string header = dir + "/scan.h";
    settings.outfilename = scanner.c_str();
    settings.headerfilename = header.c_str();
    const std::string text =
        "m4_changequote\nm4_changequote([[, ]])\n"
        "m4_define( [[M4_YY_PREFIX]], [[foo]])m4_dnl\n"
        "#line 0 \"M4_YY_OUTFILE_NAME\"\n"
        "M4_YY_PREFIX[[]]lex\n"
        "m4_ifdef( [[M4_YY_IN_HEADER]],,[[\nonly in scanner\n\n\n\n]])\n"
        "#line 0 \"M4_YY_OUTFILE_NAME\"\n"
        "last\n";
    ChildResult r = run_in_child(dir, "", [&] {
        // Keeps an M4 variable in the tester's environment from choosing another program. It is
        // changed in the child, so other tests do not notice.
        unsetenv("M4");
        // Order matters: the tee comes first so that both copies pass through m4, and the repair
        // comes last because m4 adds and removes lines, which would make earlier numbers wrong.
        filter* chain = filter_create_int(nullptr, filter_tee_header, &settings);
        filter_create_ext(chain, m4_program(), "-P", nullptr);
        filter_create_int(chain, filter_fix_linedirs, &settings);
        filter_apply_chain(chain);
        return feed_chain(text);
    });
    ASSERT_EQ(r.status, 0) << r.err;

    std::string c = r.out;   // the last stage writes the child's standard output
    EXPECT_NE(c.find("\nfoolex\n"), std::string::npos) << c;
    // The four blank lines have become one by the time the next directive is reached.
    EXPECT_NE(c.find("only in scanner\n\n#line"), std::string::npos) << c;
    EXPECT_EQ(c.find("m4_"), std::string::npos) << c;
    expect_true_line_numbers(c, scanner);

    std::string h = read_file(header);
    EXPECT_NE(h.find("#ifndef fooHEADER_H"), std::string::npos) << h;
    // The header copy was expanded with M4_YY_IN_HEADER defined, so it took the empty branch.
    EXPECT_EQ(h.find("only in scanner"), std::string::npos) << h;
    EXPECT_NE(h.find("#undef fooIN_HEADER\n#endif /* fooHEADER_H */\n"), std::string::npos) << h;
    expect_true_line_numbers(h, header);
}

TEST_F(FilterTest, MissingM4FailsTheChain)
{
    settings.outfilename = "scan.c";
    ChildResult r = run_in_child(dir, "", [&] {
        setenv("M4", "/nonexistent/m4-program", 1);
        filter* chain = filter_create_int(nullptr, filter_tee_header, &settings);
        filter_create_ext(chain, m4_program(), "-P", nullptr);
        filter_apply_chain(chain);
        // This is more than a pipe holds by default on Linux (65536 bytes), so the writers cannot
        // simply leave it all in the pipe and finish; they meet a reader that is gone.
        return feed_chain(std::string(100000, 'x'));
    });
    // Exactly 1: a child killed by a broken pipe would show 128 + 13 = 141 instead.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sorn: fatal internal error, exec of /nonexistent/m4-program failed"),
              std::string::npos)
        << r.err;
}

// Looks only at the records and the links between them. No chain is applied, so no process starts
// and the stages can do without their Settings.
TEST(FilterChain, RecordsAndTruncation)
{
    std::vector<const char*> args = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // The trailing null ends the variable argument list. The program name takes slot 0, so ten
    // arguments make argc 11 and the terminating null that exec needs sits in slot 11.
    filter* ext = filter_create_ext(nullptr, "prog", args[0], args[1], args[2], args[3], args[4], args[5],
                                    args[6], args[7], args[8], args[9], nullptr);
    ASSERT_EQ(ext->argc, 11);
    EXPECT_STREQ(ext->argv[0], "prog");
    EXPECT_STREQ(ext->argv[10], "j");
    EXPECT_EQ(ext->argv[11], nullptr);

    filter* chain = filter_create_int(nullptr, filter_tee_header, nullptr);
    filter_create_ext(chain, "m4", "-P", nullptr);
    filter* last = filter_create_int(chain, filter_fix_linedirs, nullptr);
    // New stages go to the end of the chain they are given, so the third one is two links from the
    // head.
    EXPECT_EQ(chain->next->next, last);
    // The return value is the length after cutting, not the limit asked for. Three stages cut to 2
    // give 2; a limit of 0 still keeps the head and gives 1; a limit of 5 leaves the single stage
    // alone and gives 1; a null chain gives 0.
    EXPECT_EQ(filter_truncate(chain, 2), 2);
    EXPECT_EQ(chain->next->next, nullptr);
    EXPECT_EQ(filter_truncate(chain, 0), 1);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(filter_truncate(chain, 5), 1);
    EXPECT_EQ(filter_truncate(nullptr, 5), 0);
}

// Text goes beside m4 (skeleton lines that m4 would copy unchanged, table
// bodies, user text) only when the repair stage puts it back.  The whole
// chain must write exactly what m4 itself makes of the text, repaired: the
// output of --preproc=2 (everything through m4) run through the repair
// stage.  Each option set reaches other parts of the skeleton.
TEST(FilterEndToEnd, TextBesideM4ComesBackUnchanged)
{
    // Builds a specification that uses the start condition stack, yymore, yylineno and trailing
    // context. REJECT is left out on request, because sorn refuses it together with full or fast
    // tables.
    auto spec_for = [](bool reject) {
        return std::string(
                   "%option stack yylineno\n"
                   "%x STR\n"
                   "%top{\n#include <stdio.h>\n}\n"
                   "%%\n"
                   "\\\"     yy_push_state(STR);\n"
                   "<STR>[^\"]+  yymore();\n"
                   "<STR>\\\"  yy_pop_state(); return 1;\n") +
               (reject ? "ab/c       REJECT;\n" : "ab/c       return 3;\n") +
               "[a-z]+     return 2;\n"
               ".|\\n       ;\n"
               "%%\n"
               "int user_function(void) { return 0; }\n";
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-R", "--bison-bridge", "--bison-locations", "--header-file=scan.h"},
        {"-+"},
        {"-Cf", "-P", "foo_", "--header-file=scan.h"},
        {"-CF", "-d"},
        {"-R", "--tables-file=scan.tables", "-Ca"},
        {"-7", "-l", "--noansi-definitions"},
    };
    for (const auto& options : option_sets) {
        std::string label;
        for (const std::string& o : options)
            label += o + " ";
        const bool header =
            std::find(options.begin(), options.end(), "--header-file=scan.h") != options.end();
        // Only the first option is examined, so a new set that uses -Cf or -CF must put it first.
        const std::string spec = spec_for(options.empty() || (options[0] != "-Cf" && options[0] != "-CF"));

        // Both runs use the same relative file names in separate directories, so the names inside
        // the generated files agree and any difference comes from the route the text took.
        std::string whole = make_temp_dir(), through_m4 = make_temp_dir();
        write_file(whole + "/scan.l", spec);
        write_file(through_m4 + "/scan.l", spec);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-o", "scan.c", "scan.l"});
        RunResult r = run_sorn(args, "", whole);
        ASSERT_EQ(r.status, 0) << label << r.err;
        // The second run has the same options plus this one, and its output still carries
        // unrepaired directives.
        args.insert(args.begin(), "--preproc=2");
        r = run_sorn(args, "", through_m4);
        ASSERT_EQ(r.status, 0) << label << r.err;

        for (const char* name : {"scan.c", "scan.h"}) {
            if (std::string(name) == "scan.h" && !header)
                continue;
            // The repair stage is given the same two names sorn was given, so it recognizes the
            // directives of either file.
            Settings settings;
            settings.outfilename = "scan.c";
            settings.headerfilename = header ? "scan.h" : nullptr;
            ChildResult repaired = run_in_child(make_temp_dir(), read_file(through_m4 + "/" + name), [&] {
                return filter_fix_linedirs(filter_create_int(nullptr, filter_fix_linedirs, &settings));
            });
            ASSERT_EQ(repaired.status, 0) << label << repaired.err;
            const std::vector<std::string> want = split_lines(repaired.out),
                                           got = split_lines(read_file(whole + "/" + name));
            // Finds the first line that differs, so that a failure shows one pair of lines and not
            // two whole scanners. The index reaches both sizes only when the texts are equal; if
            // one is merely longer, the other side shows "<end>".
            std::size_t i = 0;
            while (i < want.size() && i < got.size() && want[i] == got[i])
                ++i;
            EXPECT_TRUE(i == want.size() && i == got.size())
                << label << name << " line " << i + 1 << ": through m4 \""
                << (i < want.size() ? want[i] : "<end>") << "\", whole chain \""
                << (i < got.size() ? got[i] : "<end>") << "\"";
        }
    }
}

// The skeleton reader sends a line beside m4 only when it holds no macro
// name; it knows the names by their form and from the lists they come
// from.  Every name defined by the end of a run's m4 stream must be one.
TEST(FilterEndToEnd, SkeletonReaderKnowsEveryMacro)
{
    for (const auto& options :
         std::vector<std::vector<std::string>>{{},
                                               {"-R", "--bison-bridge", "--bison-locations"},
                                               {"-+"},
                                               {"--tables-file=x.tables", "-P", "foo_"}}) {
        std::vector<std::string> args = options;
        // Level 1 stops after the tee stage, so what is captured is the very text m4 would read.
        args.insert(args.end(), {"-t", "--preproc=1"});
        RunResult stream = run_sorn(args, "%option stack\n%%\na return 1;\n");
        ASSERT_EQ(stream.status, 0) << stream.err;
        // Called without arguments at the end of the input, m4_dumpdef lists every definition
        // still in force, m4's own builtins included, on standard error as the name, a colon, a
        // tab and the definition.
        RunResult m4 = run_command({m4_program(), "-P"}, stream.out + "m4_dumpdef\n");
        ASSERT_EQ(m4.status, 0) << m4.err;
        int names = 0;
        for (const std::string& line : split_lines(m4.err)) {
            const std::size_t colon = line.find(":\t");
            // Lines without that separator, such as the further lines of a long definition, carry
            // no name.
            if (colon == std::string::npos)
                continue;
            const std::string name = line.substr(0, colon);
            if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                std::string::npos)
                continue;   // not a word: never read as a macro call
            ++names;
            EXPECT_TRUE(is_skeleton_macro_name(name)) << line;
        }
        // Guards the loop: if the listing had another form, no name would be found and nothing
        // would have been checked.
        EXPECT_GT(names, 50) << m4.err;
    }
}

// The same behaviour through the program.
TEST(FilterEndToEnd, PreprocLevelsAndMissingM4)
{
    const std::string spec = "%%\n";
    RunResult raw = run_sorn({"-t", "--preproc=0"}, spec);
    ASSERT_EQ(raw.status, 0) << raw.err;
    // Level 0 is the generator's own text, before any stage has put the prologue in front; the 15
    // characters are the 14 of the macro name and its newline.
    EXPECT_EQ(raw.out.substr(0, 15), "m4_changequote\n");

    RunResult tee_only = run_sorn({"-t", "--preproc=1"}, spec);
    ASSERT_EQ(tee_only.status, 0) << tee_only.err;
    EXPECT_EQ(tee_only.out.substr(0, kM4Prologue.size()), kM4Prologue);

    std::string dir = make_temp_dir();
    write_file(dir + "/scan.l", spec);
    // Runs without -t, so that there is an output file whose removal can be checked.
    RunResult no_m4 = run_sorn({"scan.l"}, "", dir, {"M4=/nonexistent/m4-program"});
    EXPECT_EQ(no_m4.status, 1);
    EXPECT_NE(no_m4.err.find("exec of /nonexistent/m4-program failed"), std::string::npos) << no_m4.err;
    EXPECT_FALSE(file_exists(dir + "/lex.yy.c")) << "a failed run leaves no scanner behind";
}

}  // namespace
