#!/usr/bin/env python3
"""Compares what two sorn binaries write, byte for byte.

    scripts/compare_outputs.py OLD_SORN NEW_SORN [--random N] [--seed S]
                               [--modes "-Cf,-CF -8"] [--keep DIR]

Every specification of the conformance corpus (tests/cases/*.l), plus N
random specifications, is run through both binaries under every mode: the
scanner, the header, the tables file, the backing-up report, standard
output and standard error must come out the same.  A run that fails must
fail the same way.  The paths that appear in the output are the same for
both runs (each runs in its own directory under the same relative names),
so only a real change shows.

Use it as the guard for a change that must not alter output: build the
previous main (for example in a `git worktree`), then run this script with
that build's sorn and the new one.  Exit status 0 when nothing differs,
1 when something does (the first differences are listed), 2 on bad usage.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each mode is one sorn command line (options before the input file).  The
# reports and the trace are part of the comparison: -b writes lex.backup,
# -v and -p write to standard error, -T traces the whole construction.
MODES = [
    [], ["-Cf"], ["-CF"], ["-f"], ["-F"], ["-C"], ["-Ce"], ["-Cm"], ["-Cfe"],
    ["-CFe"], ["-Ca"], ["-Cem"], ["-Cr"], ["-Cfr"], ["-B"], ["-I"], ["-7"],
    ["-8"], ["-Cf", "-8"], ["-R"], ["-R", "--bison-bridge"], ["-+"],
    ["-+", "-CF"], ["--yylineno"], ["-P", "foo_"], ["-R", "-P", "bar_"],
    ["--header-file=scan.h"], ["-R", "--header-file=scan.h"],
    ["--tables-file=scan.tables"], ["-Cf", "--tables-file=scan.tables"],
    ["-b", "-v", "-p"], ["-CF", "-b", "-p", "-p"], ["-T"], ["-L"], ["-s"],
    ["-i"], ["-l"], ["-X"], ["-d"],
]


def random_spec(rng):
    """A small random specification: definitions, start conditions and rules
    with the operators, classes, anchors and trailing context users write."""
    atoms = ["a", "b", "c", "x", "[a-c]", "[^a\\n]", ".", "\\n", "\"ab\"",
             "{D}", "[[:digit:]]", "\\x41", "[b-d]{-}[c]", "\\0"]

    def regex(depth):
        r = rng.random()
        if depth > 2 or r < 0.35:
            return rng.choice(atoms)
        if r < 0.55:
            return regex(depth + 1) + regex(depth + 1)
        if r < 0.7:
            return "(" + regex(depth + 1) + "|" + regex(depth + 1) + ")"
        if r < 0.85:
            return "(" + regex(depth + 1) + ")" + rng.choice(["*", "+", "?", "{2}", "{1,3}", "{2,}"])
        return regex(depth + 1)

    lines = ["%option noyywrap", "D\t[ab]|c", "%s ONE", "%x TWO", "%%"]
    for i in range(rng.randint(1, 8)):
        pat = regex(0)
        if rng.random() < 0.15:
            pat = pat + "/" + regex(1)
        if rng.random() < 0.1:
            pat = "^" + pat
        if rng.random() < 0.1 and "/" not in pat:
            pat = pat + "$"
        if rng.random() < 0.2:
            pat = rng.choice(["<ONE>", "<TWO>", "<ONE,TWO>", "<*>"]) + pat
        action = rng.choice(["printf(\"%d:%s\\n\", " + str(i) + ", yytext);", "ECHO;", "REJECT;",
                             "yymore();", "yyless(0); BEGIN(ONE);", "BEGIN(TWO);", "BEGIN(INITIAL);"])
        lines.append(pat + "\t{ " + action + " }")
    lines.append("%%")
    return "\n".join(lines) + "\n"


def run(sorn, spec_text, args, workdir):
    """Runs one sorn in a fresh directory; returns every file it wrote and its streams."""
    if os.path.isdir(workdir):
        shutil.rmtree(workdir)
    os.makedirs(workdir)
    with open(os.path.join(workdir, "scan.l"), "w", encoding="latin-1") as f:
        f.write(spec_text)
    try:
        p = subprocess.run([sorn] + args + ["scan.l"], cwd=workdir, capture_output=True, timeout=120)
        result = {"status": str(p.returncode).encode(), "stdout": p.stdout, "stderr": p.stderr}
    except subprocess.TimeoutExpired:
        result = {"status": b"timeout"}
    for name in sorted(os.listdir(workdir)):
        if name != "scan.l":
            with open(os.path.join(workdir, name), "rb") as f:
                result["file " + name] = f.read()
    return result


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            line = a[:i].count(b"\n") + 1
            return "first difference at byte %d (line %d)" % (i, line)
    return "one is a prefix of the other (%d vs %d bytes)" % (len(a), len(b))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--random", type=int, default=200, help="random specifications (default 200)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--modes", help="comma-separated modes, each a space-separated option list")
    ap.add_argument("--keep", help="keep the work directories here")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    opts = ap.parse_args()
    for b in (opts.old, opts.new):
        if not os.access(b, os.X_OK):
            print("compare_outputs: %s is not an executable" % b, file=sys.stderr)
            return 2

    modes = MODES if not opts.modes else [m.split() for m in opts.modes.split(",")]
    specs = []
    cases = os.path.join(TOP, "tests", "cases")
    for name in sorted(os.listdir(cases)):
        if name.endswith(".l"):
            with open(os.path.join(cases, name), encoding="latin-1") as f:
                specs.append((name, f.read()))
    rng = random.Random(opts.seed)
    for i in range(opts.random):
        specs.append(("random-%d" % i, random_spec(rng)))

    work = opts.keep or tempfile.mkdtemp(prefix="sorn-compare-")
    jobs = [(name, text, mode) for name, text in specs for mode in modes]

    def compare(index):
        name, text, mode = jobs[index]
        here = os.path.join(work, str(index))
        old = run(os.path.abspath(opts.old), text, mode, os.path.join(here, "old"))
        new = run(os.path.abspath(opts.new), text, mode, os.path.join(here, "new"))
        if not opts.keep:
            shutil.rmtree(here, ignore_errors=True)
        if old == new:
            return None
        report = ["DIFFERS: %s under %s" % (name, " ".join(mode) or "(no options)")]
        for key in sorted(set(old) | set(new)):
            if old.get(key) != new.get(key):
                if key not in old or key not in new:
                    report.append("    %s: written by only one of them" % key)
                else:
                    report.append("    %s: %s" % (key, first_difference(old[key], new[key])))
        return "\n".join(report)

    differences = 0
    runs = len(jobs)
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        for report in pool.map(compare, range(len(jobs))):
            if report is None:
                continue
            differences += 1
            if differences <= 20:
                print(report)
    if not opts.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("%d runs (%d specifications x %d modes), %d differ" % (runs, len(specs), len(modes), differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
