#!/usr/bin/env python3
"""The generator's start-up on small specifications: the one-rule
specification and the smallest members of the scaling families, sorn (one
or more builds) against re2c.

Wall clock and CPU time: interleaved rounds (every program on every
specification once per round), minimum and median per program, with the
load average before and after, since the machine may be shared.  Instructions: callgrind with
children traced, one count per process (sorn, its m4).

    bench/startup.py --sorn build-bench/sorn [--sorn other/sorn] [--rounds 40] [--no-callgrind]
"""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


def one_rule_spec(_):
    return "%option noyywrap nounput noinput\n%%\na\treturn 1;\n%%\nint main(void) { while (yylex()) ; return 0; }\n"


def one_rule_re2c(_):
    return ("int lex(const unsigned char *YYCURSOR) {\n/*!re2c\n"
            're2c:define:YYCTYPE = "unsigned char"; re2c:yyfill:enable = 0;\n'
            '"a" { return 1; }\n* { return 0; }\n*/\n}\nint main(void) { return 0; }\n')


SPECS = [
    ("one rule (a)", one_rule_spec, one_rule_re2c, 0),
    ("keywords, N = 100", bench.keyword_spec, bench.keyword_re2c, 100),
    ("alternatives, N = 1000", bench.alternation_spec, bench.alternation_re2c, 1000),
    ("(a|b)*a(a|b){8}", bench.exponential_spec, bench.exponential_re2c, 8),
]


def run_once(cmd, cwd):
    """One run's wall time and CPU time (user and system, the processes it
    reaped included: m4) in seconds."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, close_fds=False)
    _, status, usage = os.wait4(p.pid, 0)
    t = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise SystemExit("startup: %s failed in %s" % (" ".join(cmd), cwd))
    return t, usage.ru_utime + usage.ru_stime


def callgrind(cmd, cwd):
    """Instructions per process: a list of (program, count)."""
    out = tempfile.mkdtemp(dir=cwd)
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                    "--callgrind-out-file=" + os.path.join(out, "cg.%p"), *cmd],
                   cwd=cwd, check=True, capture_output=True)
    counts = []
    for f in sorted(glob.glob(os.path.join(out, "cg.*")), key=lambda s: int(s.rsplit(".", 1)[1])):
        prog, total = "?", 0
        with open(f, errors="replace") as fh:
            for line in fh:
                if line.startswith("cmd:"):
                    prog = os.path.basename(line.split()[1])
                elif line.startswith("totals:") or line.startswith("summary:"):
                    total = int(line.split()[1])
        counts.append((prog, total))
    shutil.rmtree(out, ignore_errors=True)
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sorn", action="append", required=True, help="a sorn build (may be repeated)")
    ap.add_argument("--rounds", type=int, default=40)
    ap.add_argument("--no-callgrind", action="store_true")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="sorn-startup-")
    try:
        dirs = []
        for name, spec_of, re2c_of, n in SPECS:
            d = os.path.join(work, str(len(dirs)))
            os.mkdir(d)
            with open(os.path.join(d, "s.l"), "w") as f:
                f.write(spec_of(n))
            with open(os.path.join(d, "s.re"), "w") as f:
                f.write(re2c_of(n))
            dirs.append(d)
        progs = [("sorn%d" % i if len(args.sorn) > 1 else "sorn", os.path.abspath(s))
                 for i, s in enumerate(args.sorn)]

        def cmd_of(prog):
            return ["re2c", "-o", "r.c", "s.re"] if prog is None else [prog, "-o", "s.c", "s.l"]

        engines = progs + [("re2c", None)]
        if not args.no_callgrind:
            print("Instructions (callgrind), per process")
            for (name, _, _, _), d in zip(SPECS, dirs):
                for label, prog in engines:
                    counts = callgrind(cmd_of(prog), d)
                    print("  %-24s %-6s %s" % (name, label, ", ".join(
                        "%s %.2f M" % (p, c / 1e6) for p, c in counts)))
            print()
        times = {(i, j): [] for i in range(len(SPECS)) for j in range(len(engines))}
        load0 = os.getloadavg()[0]
        for _ in range(args.rounds):
            for i, d in enumerate(dirs):
                for j, (_, prog) in enumerate(engines):
                    times[(i, j)].append(run_once(cmd_of(prog), d))
        load1 = os.getloadavg()[0]
        # On a loaded machine the CPU time is the steadier figure: it leaves
        # out the time spent waiting for a core.
        for kind, pick in (("Wall clock", 0), ("CPU time (user + system, m4 included)", 1)):
            print("%s, %d interleaved rounds, load average %.1f before, %.1f after: "
                  "min / median in ms" % (kind, args.rounds, load0, load1))
            print("%-24s" % "specification" + "".join("%18s" % label for label, _ in engines)
                  + "".join("%14s" % ("%s/re2c" % label) for label, _ in progs))
            for i, (name, _, _, _) in enumerate(SPECS):
                row = "%-24s" % name
                runs = [[r[pick] for r in times[(i, j)]] for j in range(len(engines))]
                mins = [min(r) * 1e3 for r in runs]
                meds = [statistics.median(r) * 1e3 for r in runs]
                row += "".join("%18s" % ("%.2f / %.2f" % (mn, md)) for mn, md in zip(mins, meds))
                row += "".join("%14s" % ("%.2f / %.2f" % (mins[j] / mins[-1], meds[j] / meds[-1]))
                               for j in range(len(progs)))
                print(row)
            print()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
