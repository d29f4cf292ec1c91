// option_space_test.cpp: the conformance corpus under every combination of
// the table options, not only the modes the conformance test names.
//
// The options: -C with any set of a, e, f, F, m, r (f and F exclude each
// other; no letter means no -C option), -7 or -8 or neither, -B or -I or
// neither, --yylineno or not, and the kind of scanner: plain C, -R,
// -R --bison-bridge, -+.  A combination sorn rejects (an option conflict)
// is left out (the rules are in possible(); a case may still be refused,
// for example a character above 127 under -7), so every legal one is generated, compiled without warnings
// and run on the case's input; the output must be the expected one (under
// -7, an input with bytes above 127 is only compiled).
//
// Many combinations give a case the same scanner text (-8 where 8 bits are
// the default, -B where tables are batch anyway, ...): each distinct text
// is compiled and run once, and the combinations that share it share the
// result.
//
// SORN_OPTION_SPACE_FULL=1 runs every combination on every case (about two
// hours of CPU) and prints the counts.  Otherwise a pairwise covering sample
// of the combinations runs, each on a share of the cases, so that every two
// option values meet and every case runs: a few CPU minutes.
// SORN_OPTION_SPACE_JOBS=N runs N scanners at a time (default: up to 4).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "test_support.h"

namespace {

constexpr int letter_count = 6;
const char letters[] = "aefFmr";

enum class Kind { C, Reentrant, BisonBridge, CPlusPlus };

// One combination: the factors and their values.
struct Combination {
    int c_letters;   // bit i: letters[i]
    int bits;        // 0 neither, 1 -7, 2 -8
    int speed;       // 0 neither, 1 -B, 2 -I
    bool yylineno;
    Kind kind;

    bool has(char letter) const { return (c_letters >> (std::strchr(letters, letter) - letters)) & 1; }
};

constexpr int factor_count = letter_count + 4;

int value_of(const Combination& c, int factor)
{
    if (factor < letter_count)
        return (c.c_letters >> factor) & 1;
    switch (factor - letter_count) {
    case 0: return c.bits;
    case 1: return c.speed;
    case 2: return c.yylineno;
    default: return static_cast<int>(c.kind);
    }
}

Combination from_index(int index)
{
    Combination c;
    c.c_letters = index % 64;
    index /= 64;
    c.bits = index % 3;
    index /= 3;
    c.speed = index % 3;
    index /= 3;
    c.yylineno = index % 2;
    index /= 2;
    c.kind = static_cast<Kind>(index % 4);
    return c;
}

constexpr int combination_count = 64 * 3 * 3 * 2 * 4;

// The combinations sorn accepts: full tables (f, F) take neither
// meta-equivalence classes (m) nor -I, and a C++ scanner has no -CF.
bool possible(const Combination& c)
{
    const bool full = c.has('f') || c.has('F');
    return !(c.has('f') && c.has('F')) && !(full && c.has('m')) && !(full && c.speed == 2) &&
           !(c.has('F') && c.kind == Kind::CPlusPlus);
}

std::vector<std::string> arguments(const Combination& c)
{
    std::vector<std::string> args;
    if (c.c_letters) {
        std::string opt = "-C";
        for (int i = 0; i < letter_count; ++i)
            if ((c.c_letters >> i) & 1)
                opt += letters[i];
        args.push_back(opt);
    }
    if (c.bits)
        args.push_back(c.bits == 1 ? "-7" : "-8");
    if (c.speed)
        args.push_back(c.speed == 1 ? "-B" : "-I");
    if (c.yylineno)
        args.push_back("--yylineno");
    if (c.kind == Kind::Reentrant || c.kind == Kind::BisonBridge)
        args.push_back("-R");
    if (c.kind == Kind::BisonBridge)
        args.push_back("--bison-bridge");
    if (c.kind == Kind::CPlusPlus)
        args.push_back("-+");
    return args;
}

std::string describe(const Combination& c)
{
    std::string text;
    for (const std::string& a : arguments(c))
        text += (text.empty() ? "" : " ") + a;
    return text.empty() ? "(no options)" : text;
}

// A pairwise covering set, built greedily: each step takes, among the
// possible combinations, the one that covers the most value pairs not yet
// covered.  Deterministic, so CI always runs the same set.
std::vector<Combination> pairwise_sample()
{
    auto pair_id = [](int f1, int v1, int f2, int v2) {
        return ((f1 * 4 + v1) * factor_count + f2) * 4 + v2;
    };
    std::vector<bool> covered(factor_count * 4 * factor_count * 4, false);
    std::vector<bool> needed(covered.size(), false);
    std::size_t missing = 0;
    for (int i = 0; i < combination_count; ++i) {
        const Combination c = from_index(i);
        if (!possible(c))
            continue;
        for (int f1 = 0; f1 < factor_count; ++f1)
            for (int f2 = f1 + 1; f2 < factor_count; ++f2) {
                const int id = pair_id(f1, value_of(c, f1), f2, value_of(c, f2));
                if (!needed[static_cast<std::size_t>(id)]) {
                    needed[static_cast<std::size_t>(id)] = true;
                    ++missing;
                }
            }
    }
    std::vector<Combination> sample;
    while (missing > 0) {
        int best = -1;
        std::size_t best_gain = 0;
        for (int i = 0; i < combination_count; ++i) {
            const Combination c = from_index(i);
            if (!possible(c))
                continue;
            std::size_t gain = 0;
            for (int f1 = 0; f1 < factor_count; ++f1)
                for (int f2 = f1 + 1; f2 < factor_count; ++f2)
                    gain +=
                        !covered[static_cast<std::size_t>(pair_id(f1, value_of(c, f1), f2, value_of(c, f2)))];
            if (gain > best_gain) {
                best_gain = gain;
                best = i;
            }
        }
        const Combination c = from_index(best);
        for (int f1 = 0; f1 < factor_count; ++f1)
            for (int f2 = f1 + 1; f2 < factor_count; ++f2) {
                const std::size_t id =
                    static_cast<std::size_t>(pair_id(f1, value_of(c, f1), f2, value_of(c, f2)));
                if (!covered[id]) {
                    covered[id] = true;
                    --missing;
                }
            }
        sample.push_back(c);
    }
    return sample;
}

// Whether the case's conformance-skip comment excludes the combination.
bool skipped(const std::vector<std::string>& skips, const Combination& c)
{
    auto listed = [&](const char* mode) {
        return std::find(skips.begin(), skips.end(), mode) != skips.end();
    };
    return (c.has('f') && (listed("-Cf") || listed("-f"))) ||
           (c.has('F') && (listed("-CF") || listed("-F"))) ||
           ((c.kind == Kind::Reentrant || c.kind == Kind::BisonBridge) && listed("-R")) ||
           (c.kind == Kind::CPlusPlus && listed("-+"));
}

CorpusDriver driver_for(Kind kind)
{
    switch (kind) {
    case Kind::C: return CorpusDriver::C;
    case Kind::Reentrant: return CorpusDriver::Reentrant;
    case Kind::BisonBridge: return CorpusDriver::BisonBridge;
    case Kind::CPlusPlus: return CorpusDriver::CPlusPlus;
    }
    return CorpusDriver::C;
}

// The outcome of each distinct scanner already compiled and run, by a hash
// of what decides it: the case, the scanner text, how it is compiled, and
// whether its output is compared.  An empty outcome: all was well.
struct Outcomes {
    std::mutex lock;
    std::unordered_map<std::size_t, std::string> by_key;
    std::atomic<std::size_t> generated{0}, compiled{0}, refused{0};
};

// One case under one combination; an empty result when all is well.
std::string check(const std::string& case_name, const Combination& c, Outcomes& outcomes)
{
    const std::string base = std::string(SORN_TEST_DIR "/cases/") + case_name;
    std::string spec = read_file(base + ".l");
    if (skipped(corpus_skipped_modes(spec), c))
        return "";
    spec += corpus_driver(driver_for(c.kind));
    const std::string what = case_name + " under " + describe(c) + ":\n";

    ScannerOptions options;
    options.cplusplus = c.kind == Kind::CPlusPlus;
    if (c.kind == Kind::BisonBridge)
        options.cflags = {"-DYYSTYPE=int"};
    options.dir = make_temp_dir();
    struct Cleanup {
        std::string dir;
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{options.dir};

    const std::string source = options.cplusplus ? "scan.cc" : "scan.c";
    write_file(options.dir + "/scan.l", spec);
    std::vector<std::string> args = arguments(c);
    args.insert(args.begin(), "-o" + source);
    args.push_back("scan.l");
    const RunResult gen = run_sorn(args, "", options.dir);
    if (gen.status != 0) {
        // A combination the generator rejects is not legal; anything else
        // (a crash, say) is a fault.
        if (gen.status == 1 && !gen.err.empty()) {
            ++outcomes.refused;
            return "";
        }
        return what + "sorn exited with " + std::to_string(gen.status) + ":\n" + gen.err;
    }
    ++outcomes.generated;

    const std::string input = read_file(base + ".in");
    const bool high_bytes =
        std::any_of(input.begin(), input.end(), [](char ch) { return static_cast<unsigned char>(ch) > 127; });
    const bool compare_output = !(c.bits == 1 && high_bytes);
    const std::size_t key = std::hash<std::string>{}(
        case_name + '\0' + source + (compare_output ? "1" : "0") + read_file(options.dir + "/" + source));
    {
        std::lock_guard<std::mutex> hold(outcomes.lock);
        const auto known = outcomes.by_key.find(key);
        if (known != outcomes.by_key.end())
            return known->second.empty() ? "" : what + known->second;
    }

    options.generated = true;
    ++outcomes.compiled;
    ScannerRun r = build_and_run_scanner(spec, arguments(c), input, options);
    r.gen = gen;
    std::string outcome;
    if (r.compile.status != 0)
        outcome = r.describe();
    else if (compare_output && (r.run.status != 0 || r.run.out != read_file(base + ".out")))
        outcome = "output differs\n" + r.describe();
    std::lock_guard<std::mutex> hold(outcomes.lock);
    outcomes.by_key.emplace(key, outcome);
    return outcome.empty() ? "" : what + outcome;
}

TEST(OptionSpace, CorpusUnderEveryLegalCombination)
{
    const char* full_env = std::getenv("SORN_OPTION_SPACE_FULL");
    const bool full = full_env && *full_env && std::string(full_env) != "0";
    const std::vector<std::string> cases = corpus_case_names();

    // The jobs: (case, combination).  In the sample each combination runs
    // on every n-th case, n the sample's size, shifted by the combination's
    // place; every case runs six times.
    std::vector<std::pair<std::string, Combination>> jobs;
    if (full) {
        for (int i = 0; i < combination_count; ++i)
            if (possible(from_index(i)))
                for (const std::string& name : cases)
                    jobs.emplace_back(name, from_index(i));
    } else {
        const std::vector<Combination> sample = pairwise_sample();
        for (std::size_t k = 0; k < cases.size() * 6; ++k)
            jobs.emplace_back(cases[k % cases.size()], sample[k % sample.size()]);
    }

    // A few workers take the jobs in turn; ten failures end the run.
    // SORN_OPTION_SPACE_JOBS sets their number (a full run on a shared
    // machine).
    std::size_t workers = std::min(4u, std::max(2u, std::thread::hardware_concurrency() / 2));
    if (const char* jobs_env = std::getenv("SORN_OPTION_SPACE_JOBS"); jobs_env && std::atoi(jobs_env) > 0)
        workers = static_cast<std::size_t>(std::atoi(jobs_env));
    Outcomes outcomes;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex report;
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size() && failures < 10; i = next++) {
                const std::string failure = check(jobs[i].first, jobs[i].second, outcomes);
                if (!failure.empty()) {
                    std::lock_guard<std::mutex> hold(report);
                    ADD_FAILURE() << failure;   // at once: a full run is long
                    ++failures;
                }
            }
        });
    for (std::thread& t : pool)
        t.join();
    if (full)
        std::cout << jobs.size() << " case runs, " << outcomes.generated << " scanners generated, "
                  << outcomes.refused << " refused, " << outcomes.compiled
                  << " distinct scanners compiled and run\n";
}

}  // namespace
