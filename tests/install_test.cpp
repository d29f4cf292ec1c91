// install_test.cpp: sorn installed into a prefix fits a user's build:
// CMake's find_package with bison, make's built-in rule with -lsorn,
// autoconf's lex probe, pkg-config and the manual page.  Everything below
// uses the installed copy only.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Runs the installed tools the way a user would and compares exit status and output. One install
// into a temporary prefix is made before the first test and shared through the static root_, so
// the tests must leave that prefix as they found it. They take their paths from prefix() and
// sorn(), and work in other directories below root_ or in a temporary directory of their own.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new std::string(make_temp_dir());
        // root_ has to be set before this call, because prefix() dereferences it.
        RunResult r = run_command({"cmake", "--install", SORN_BUILD_DIR, "--prefix", prefix()}, "", *root_);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite()
    {
        // This frees the string, not the directory it names; the null pointer lets a later run of
        // the suite start afresh.
        delete root_;
        root_ = nullptr;
    }
    static std::string prefix() { return *root_ + "/prefix"; }
    static std::string sorn() { return prefix() + "/bin/sorn"; }

    static std::string* root_;
};
std::string* Installed::root_ = nullptr;

// Defines neither main nor yywrap, so the program links only with a library that supplies both.
// Text that no rule matches is copied to the output.
const char* const kNoMainSpec =
    "%%\n"
    "[0-9]+   printf(\"<%s>\", yytext);\n"
    "%%\n";

TEST_F(Installed, LaysOutTheFiles)
{
    // EXPECT rather than ASSERT, so one run names all the missing files.
    for (const char* f : {"/bin/sorn", "/include/SornLexer.h", "/lib/libsorn.a", "/share/man/man1/sorn.1",
                          "/lib/pkgconfig/libsorn.pc", "/lib/cmake/Sorn/SornConfig.cmake",
                          "/lib/cmake/Sorn/SornConfigVersion.cmake"})
        EXPECT_TRUE(file_exists(prefix() + f)) << f;
}

TEST_F(Installed, HonoursDestdir)
{
    std::string dest = *root_ + "/dest";
    // CMake puts DESTDIR in front of the prefix, so the files land in dest/opt/sorn and the real
    // /opt/sorn stays untouched.
    RunResult r = run_command({"cmake", "--install", SORN_BUILD_DIR, "--prefix", "/opt/sorn"}, "", *root_,
                              {"DESTDIR=" + dest});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(dest + "/opt/sorn/bin/sorn"));
}

TEST_F(Installed, CMakePackageBuildsTheCalculator)
{
    std::string src = *root_ + "/calc";
    // Works on a copy, since calc.l is changed further down.
    ASSERT_EQ(run_command({"cp", "-r", SORN_SOURCE_DIR "/examples/calc", src}).status, 0);
    std::string build = *root_ + "/calc-build";
    RunResult conf = run_command(
        {"cmake", "-S", src, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix()}, "", *root_);
    ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
    RunResult b = run_command({"cmake", "--build", build}, "", *root_);
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    RunResult r = run_command({build + "/calc"}, read_file(src + "/input.txt"), build);
    EXPECT_EQ(r.out, read_file(src + "/expected.txt")) << r.err;

    // Nothing to do when nothing changed; a changed specification is
    // generated again.
    RunResult same = run_command({"cmake", "--build", build}, "", *root_);
    EXPECT_EQ(same.out.find("[sorn]"), std::string::npos) << same.out;
    // The sleep gives calc.l a later modification time than the generated scanner even where
    // timestamps count whole seconds.
    ASSERT_EQ(run_command({"sh", "-c", "sleep 1; echo '/* changed */' >> calc.l"}, "", src).status, 0);
    RunResult changed = run_command({"cmake", "--build", build}, "", *root_);
    EXPECT_NE(changed.out.find("[sorn]"), std::string::npos) << changed.out;
}

TEST_F(Installed, MakeBuiltinRuleAndTheLexLibrary)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/digits.l", kNoMainSpec);
    // An empty makefile leaves make with its built-in rules, which go from digits.l through C to
    // the program.
    RunResult r = run_command({"make", "-f", "/dev/null", "LEX=" + sorn(), "LDFLAGS=-L" + prefix() + "/lib",
                               "LDLIBS=-lsorn", "digits"},
                              "", dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult run = run_command({dir + "/digits"}, "a12b345\n", dir);
    EXPECT_EQ(run.out, "a<12>b<345>\n");
}

TEST_F(Installed, PkgConfigFlagsCompileAndLink)
{
    RunResult flags = run_command({"pkg-config", "--cflags", "--libs", "libsorn"}, "", *root_,
                                  {"PKG_CONFIG_PATH=" + prefix() + "/lib/pkgconfig"});
    ASSERT_EQ(flags.status, 0) << flags.err;
    std::string dir = make_temp_dir();
    write_file(dir + "/digits.l", kNoMainSpec);
    // Without -o the scanner goes to lex.yy.c, the name compiled next.
    ASSERT_EQ(run_command({sorn(), "digits.l"}, "", dir).status, 0);
    // The flags come last because a linker may search a library only for symbols already wanted by
    // what precedes it.
    RunResult cc = run_command({"sh", "-c", "cc -o digits lex.yy.c " + flags.out}, "", dir);
    ASSERT_EQ(cc.status, 0) << cc.err;
    EXPECT_EQ(run_command({dir + "/digits"}, "7x\n", dir).out, "<7>x\n");
}

TEST_F(Installed, AutoconfLexProbeAcceptsSorn)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/configure.ac",
               "AC_INIT([probe], [1.0])\nAC_PROG_CC\nAC_PROG_LEX([noyywrap])\n"
               "AC_MSG_NOTICE([root=$LEX_OUTPUT_ROOT lex=$LEX])\nAC_OUTPUT\n");
    ASSERT_EQ(run_command({"autoconf"}, "", dir).status, 0);
    RunResult conf = run_command({"./configure", "LEX=" + sorn()}, "", dir);
    ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
    // The notice in configure.ac prints what the probe found, which makes the two variables
    // visible here.
    EXPECT_NE(conf.out.find("root=lex.yy lex=" + sorn()), std::string::npos) << conf.out;
    EXPECT_NE(conf.out.find("whether yytext is a pointer... yes"), std::string::npos) << conf.out;
}

TEST_F(Installed, ManualPageRendersWithoutWarnings)
{
    RunResult r = run_command({"man", "--warnings", "-l", prefix() + "/share/man/man1/sorn.1"}, "", *root_,
                              {"MANWIDTH=80", "MAN_KEEP_FORMATTING="});
    EXPECT_EQ(r.status, 0);
    // Formatter warnings need not change the exit status, so empty standard error is the real
    // check.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("sorn"), std::string::npos);
}

}  // namespace
