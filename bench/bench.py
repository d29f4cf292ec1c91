#!/usr/bin/env python3
"""Benchmarks of sorn: scanner throughput against re2c, a hand-written
tokenizer and two floors, and generator scaling.  Runs are interleaved and
medians reported; instruction counts per byte come from callgrind, which is
noise-free.  See bench/run."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

SORN_VARIANTS = [
    ("sorn", []), ("sorn -Cf", ["-Cf"]), ("sorn -CF", ["-CF"]), ("sorn -B", ["-B"]),
    ("sorn -Cf -B", ["-Cf", "-B"]), ("sorn -R", ["-R"]), ("sorn -Cf -R", ["-Cf", "-R"]),
    ("sorn -+", ["-+"]), ("sorn -+ -B", ["-+", "-B"]), ("sorn -Cf -+", ["-Cf", "-+"]),
    ("sorn -Cf -8", ["-Cf", "-8"]),
    ("sorn -CF -8", ["-CF", "-8"]),
    ("sorn -CF -R", ["-CF", "-R"]), ("sorn -7", ["-7"]), ("sorn -Cfe", ["-Cfe"]), ("sorn -CFe", ["-CFe"]),
    ("sorn -Cfs", ["-Cfs"]), ("sorn -CFs", ["-CFs"]),
]

# The tokenizers: a name, the sorn and re2c specifications, the input
# generator, whether the hand-written tokenizer and the floors run too, and
# the sorn variants left out.  The interactive C++ scanner (plain -+) reads
# a character at a time and scans a token again on every read, which makes
# the SQL tokenizer's long strings and comments quadratic.
TOKENIZERS = [
    ("C", "ctok.l", "ctok.re", "gen_input.py", True, ()),
    ("SQL", "sqltok.l", "sqltok.re", "gen_sql.py", False, ("sorn -+",)),
]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def cc(out, sources, extra=(), cxx=False):
    compiler = ["c++", "-I", os.path.join(HERE, "..", "src")] if cxx else ["cc"]
    run([*compiler, "-O2", "-I", HERE, "-o", out, *sources, *extra])


def build_engines(sorn, work, tokenizer, before=None, only=None):
    _, spec, re_spec, _, with_hand, left_out = tokenizer
    base = os.path.join(work, os.path.splitext(spec)[0])
    engines = []
    # With a second sorn ("before"), every variant is built by both, the
    # older one's under the name "old ...", so that a change is measured
    # side by side in one run.
    builds = [("", sorn)] + ([("old ", before)] if before else [])
    for (prefix, generator), (name, opts) in [(b, v) for v in SORN_VARIANTS for b in builds]:
        if name in left_out or (only is not None and name not in only):
            continue
        name = prefix + name
        cxx = "-+" in opts
        src = "%s_%d.%s" % (base, len(engines), "cc" if cxx else "c")
        made = subprocess.run([generator, *opts, "-o", src, os.path.join(HERE, spec)], capture_output=True)
        if made.returncode != 0:
            if prefix:
                continue   # a representation the older sorn does not have
            sys.exit("bench: %s failed:\n%s" % (name, made.stderr.decode(errors="replace")))
        exe = os.path.splitext(src)[0]
        cc(exe, [src], ["-DBENCH_REENTRANT"] if "-R" in opts else [], cxx)
        engines.append((name, exe, True))
    re_src = base + "_re2c.c"
    run(["re2c", "-W", os.path.join(HERE, re_spec), "-o", re_src])
    cc(re_src[:-2], [re_src])
    engines.append(("re2c", re_src[:-2], True))
    if with_hand:
        cc(os.path.join(work, "hand"), [os.path.join(HERE, "hand.c")])
        engines.append(("hand-written", os.path.join(work, "hand"), True))
        for floor in ("floor_lookup", "floor_dfa"):
            cc(os.path.join(work, floor), [os.path.join(HERE, floor + ".c")])
            engines.append((floor.replace("_", " "), os.path.join(work, floor), False))
    return engines


def timed_run(cmd):
    """Wall time and CPU time (user plus system) of one run, in seconds. The
    CPU time leaves out the time the process waited for a core, which is
    most of the noise on a loaded machine."""
    t0 = time.perf_counter()
    with open(os.devnull, "w") as null:
        p = subprocess.Popen(cmd, stdout=null)
        _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit("bench: %s failed" % " ".join(cmd))
    return wall, usage.ru_utime + usage.ru_stime


def throughput(engines, data, rounds, pin=None):
    """MiB/s of every engine: the median and the best (minimum time) of
    `rounds` interleaved rounds, by wall time and by CPU time. The order of
    the engines is reversed every other round, so that no engine always
    follows the same one."""
    size = os.path.getsize(data)
    prefix = ["taskset", "-c", str(pin)] if pin is not None else []
    # Every tokenizer must agree, token for token.
    reference = None
    for name, exe, counts in engines:
        if not counts:
            continue
        out = run([exe, data]).stdout
        if reference is None:
            reference = (name, out)
        elif out != reference[1]:
            sys.exit("bench: %s and %s disagree:\n%s\n%s" % (reference[0], name, reference[1], out))
    times = {name: [] for name, _, _ in engines}
    for r in range(rounds):
        order = engines if r % 2 == 0 else engines[::-1]
        for name, exe, _ in order:
            times[name].append(timed_run([*prefix, exe, data]))
    speed = lambda t: size / t / 2**20
    return {name: {"wall": speed(statistics.median(w for w, _ in ts)),
                   "wall best": speed(min(w for w, _ in ts)),
                   "cpu": speed(statistics.median(c for _, c in ts)),
                   "cpu best": speed(min(c for _, c in ts))}
            for name, ts in times.items()}


def instructions_per_byte(engines, small):
    size = os.path.getsize(small)
    result = {}
    for name, exe, _ in engines:
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", exe, small],
                           capture_output=True, text=True)
        for line in p.stderr.splitlines():
            if "Collected" in line:
                result[name] = int(line.split()[-1]) / size
    return result


def measure(cmd, cwd):
    """Wall time (s) and peak resident memory (MiB) of one command; the peak
    is the largest of the process and the children it waited for (m4 and
    the filter stages of sorn).  None when the command fails."""
    # GNU time measures the memory: the child of this process would count
    # the Python image it was forked from.
    t0 = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    secs = time.perf_counter() - t0
    if p.returncode != 0:
        return None
    return secs, int(p.stderr.strip().splitlines()[-1]) / 1024


def measure_median(cmds, cwd, repeats):
    """Runs the commands in turn, `repeats` rounds, and returns for each the
    median time and the largest peak memory (None when any run failed)."""
    results = [[] for _ in cmds]
    for _ in range(repeats):
        for i, cmd in enumerate(cmds):
            if cmd is None:
                results[i].append(None)
            else:
                results[i].append(measure(cmd, cwd))
    out = []
    for runs in results:
        if any(r is None for r in runs):
            out.append(None)
        else:
            out.append((statistics.median(r[0] for r in runs), max(r[1] for r in runs)))
    return out


def keyword_spec(n):
    words = ["kw%05d%s" % (i, "abcdefghij"[i % 10] * (i % 3)) for i in range(n)]
    return "%option noyywrap nounput noinput\n%%\n" + "".join(
        '"%s"\treturn %d;\n' % (w, i + 1) for i, w in enumerate(words)) + \
        "[a-z0-9]+\treturn -1;\n.|\\n\t;\n%%\nint main(void) { while (yylex()) ; return 0; }\n"


def keyword_re2c(n):
    words = ["kw%05d%s" % (i, "abcdefghij"[i % 10] * (i % 3)) for i in range(n)]
    rules = "".join('"%s" { return %d; }\n' % (w, i + 1) for i, w in enumerate(words))
    return ("int lex(const unsigned char *YYCURSOR) { const unsigned char *YYMARKER;\n/*!re2c\n"
            're2c:define:YYCTYPE = "unsigned char"; re2c:yyfill:enable = 0;\n' + rules +
            "[a-z0-9]+ { return -1; }\n* { return 0; }\n*/\n}\nint main(void) { return 0; }\n")


def alternation_spec(n):
    alts = "|".join("w%d" % i for i in range(n))
    return "%option noyywrap nounput noinput\n%%\n" + alts + "\treturn 1;\n.|\\n\t;\n%%\n" \
        "int main(void) { while (yylex()) ; return 0; }\n"


def alternation_re2c(n):
    alts = " | ".join('"w%d"' % i for i in range(n))
    return ("int lex(const unsigned char *YYCURSOR) { const unsigned char *YYMARKER;\n/*!re2c\n"
            're2c:define:YYCTYPE = "unsigned char"; re2c:yyfill:enable = 0;\n' + alts +
            " { return 1; }\n* { return 0; }\n*/\n}\nint main(void) { return 0; }\n")


def exponential_spec(k):
    return "%option noyywrap nounput noinput\n%%\n(a|b)*a(a|b){" + str(k) + "}\treturn 1;\n.|\\n\t;\n%%\n" \
        "int main(void) { while (yylex()) ; return 0; }\n"


def exponential_re2c(k):
    return ("int lex(const unsigned char *YYCURSOR) { const unsigned char *YYMARKER;\n/*!re2c\n"
            're2c:define:YYCTYPE = "unsigned char"; re2c:yyfill:enable = 0;\n'
            '("a"|"b")* "a" ("a"|"b"){' + str(k) + "} { return 1; }\n* { return 0; }\n*/\n}\n"
            "int main(void) { return 0; }\n")


def too_many_nfa_states(sorn, d):
    p = subprocess.run([sorn, "-o", "s.c", "s.l"], cwd=d, capture_output=True, text=True)
    return p.returncode != 0 and "too complicated" in p.stderr


def scaling(sorn, work, quick):
    families = [
        ("keywords", keyword_spec, keyword_re2c, [100, 1000] if quick else [100, 1000, 5000, 8000]),
        ("alternatives", alternation_spec, alternation_re2c, [1000, 10000] if quick else [1000, 10000, 50000]),
        ("(a|b)*a(a|b){k}", exponential_spec, exponential_re2c, [8, 12] if quick else [8, 12, 16, 18, 20]),
    ]
    rows = []
    for family, spec_of, re2c_of, sizes in families:
        for n in sizes:
            d = tempfile.mkdtemp(dir=work)
            with open(os.path.join(d, "s.l"), "w") as f:
                f.write(spec_of(n))
            with open(os.path.join(d, "s.re"), "w") as f:
                f.write(re2c_of(n))
            # More than 31999 NFA states need the wide NFA limit (-Ca).
            opts = ["-Ca"] if too_many_nfa_states(sorn, d) else []
            big = family.startswith("(a|b)") and n >= 18
            gen, rgen = measure_median([[sorn, *opts, "-o", "s.c", "s.l"], ["re2c", "-o", "r.c", "s.re"]],
                                       d, 1 if big else 3)
            comp = measure_median([["cc", "-O2", "-o", "s", "s.c"]], d, 1 if big or quick else 3)[0] \
                if gen else None
            rows.append((family, n, " ".join(opts), gen, comp, rgen))
            shutil.rmtree(d, ignore_errors=True)
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sorn", required=True)
    ap.add_argument("--before", help="a second sorn (an older build): its scanners run alongside as 'old ...'")
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--size", type=float, default=None, help="input size in MiB")
    ap.add_argument("--rounds", type=int, default=None)
    ap.add_argument("--no-scaling", action="store_true", help="scanner throughput only")
    ap.add_argument("--pin", type=int, default=None, help="run the timed scanners on this CPU (taskset)")
    ap.add_argument("--only", default=None,
                    help="comma-separated sorn variants to build (re2c always runs), e.g. 'sorn,sorn -Cf'")
    args = ap.parse_args()
    size = args.size or (4 if args.quick else 64)
    rounds = args.rounds or (3 if args.quick else 5)

    work = tempfile.mkdtemp(prefix="sorn-bench-")
    try:
        for tokenizer in TOKENIZERS:
            lang, _, _, generator, _, left_out = tokenizer
            data = os.path.join(work, "input." + lang)
            small = os.path.join(work, "small." + lang)
            with open(data, "w") as f:
                subprocess.run([sys.executable, os.path.join(HERE, generator), str(size)], stdout=f, check=True)
            with open(small, "w") as f:
                subprocess.run([sys.executable, os.path.join(HERE, generator), "2", "2"], stdout=f, check=True)
            engines = build_engines(args.sorn, work, tokenizer, args.before,
                                    args.only.split(",") if args.only else None)
            load0 = os.getloadavg()
            speed = throughput(engines, data, rounds, args.pin)
            load1 = os.getloadavg()
            ipb = instructions_per_byte(engines, small)
            re2c_speed, re2c_ipb = speed["re2c"], ipb.get("re2c")
            print("%s tokenizer throughput: %.0f MiB input, %d interleaved rounds%s; load average %.1f %.1f %.1f "
                  "before, %.1f %.1f %.1f after; instructions/byte on 2 MiB" % (
                      lang, size, rounds, ", pinned to CPU %d" % args.pin if args.pin is not None else "",
                      *load0, *load1))
            print("MiB/s: median and best round, by wall time and by CPU time; 'x' is the ratio to re2c's")
            kinds = ("wall", "wall best", "cpu", "cpu best")
            print("%-18s" % "engine" + "".join("%17s" % k for k in kinds) + " %10s %8s" % ("instr/byte", "x"))
            for name, _, _ in engines:
                i = ipb.get(name)
                print("%-18s" % name + "".join("%9.1f %5.2fx " % (speed[name][k], speed[name][k] / re2c_speed[k])
                                                for k in kinds) +
                      " %10s %8s" % ("%.2f" % i if i else "-", "%.2f" % (i / re2c_ipb) if i and re2c_ipb else "-"))
            for name in left_out:
                print("%-14s left out: interactive, quadratic in the length of a token" % name)
            print()
        if args.no_scaling:
            return
        print("Generator scaling: seconds (median of 3, 1 for k >= 18) and peak MiB of sorn, of cc -O2")
        print("of its output, and of re2c on the same family; 'ratio' is sorn's time over re2c's")
        print("%-16s %6s %4s %16s %16s %16s %6s" % ("family", "N", "opt", "sorn", "cc -O2", "re2c", "ratio"))
        fmt = lambda m: "%7.3fs %6.0fM" % m if m else "%16s" % "failed"
        rows = scaling(args.sorn, work, args.quick)
        for family, n, opts, gen, comp, rgen in rows:
            ratio = "%6.2f" % (gen[0] / rgen[0]) if gen and rgen else "%6s" % "-"
            print("%-16s %6d %4s %16s %16s %16s %s" % (family, n, opts, fmt(gen), fmt(comp), fmt(rgen), ratio))
        kw = {n: gen for family, n, _, gen, _, _ in rows if family == "keywords" and gen}
        if 1000 in kw and 8000 in kw:
            import math
            print("keyword growth 1000 -> 8000: time x%.2f, exponent %.2f (N^1.2 allows x%.2f)" % (
                kw[8000][0] / kw[1000][0], math.log(kw[8000][0] / kw[1000][0]) / math.log(8), 8 ** 1.2))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
