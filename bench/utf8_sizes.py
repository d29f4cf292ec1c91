#!/usr/bin/env python3
"""Automaton and table sizes of UTF-8 mode.

    bench/utf8_sizes.py --sorn build/sorn [--cc cc]

For a few code-point patterns (a property class, an identifier rule, '.')
and their ASCII counterparts, under several table representations, prints
the NFA and DFA state counts and the table entries that `sorn -v` reports,
the size of the tables in the compiled scanner (the .rodata of its object
file), and the generation time (median of 5).  Sizes do not depend on the
machine; the times are indicative only.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

SPECS = [
    ("\\p{L}+", "%option utf8\n%%\n\\p{L}+  return 1;\n"),
    ("identifier [\\p{L}_][\\p{L}\\p{Nd}_]*", "%option utf8\n%%\n[\\p{L}_][\\p{L}\\p{Nd}_]*  return 1;\n"),
    ("identifier, -i", "%option utf8 case-insensitive\n%%\n[\\p{L}_][\\p{L}\\p{Nd}_]*  return 1;\n"),
    ("'.' (UTF-8)", "%option utf8\n%%\n.  return 1;\n"),
    ("\\p{Greek}+", "%option utf8\n%%\n\\p{Greek}+  return 1;\n"),
    ("ASCII identifier [A-Za-z_][A-Za-z0-9_]* (no --utf8)", "%%\n[A-Za-z_][A-Za-z0-9_]*  return 1;\n"),
]
MODES = [[], ["-Cf"], ["-CF"], ["-Cfe"]]


def stat(text, pattern):
    m = re.search(pattern, text)
    return int(m.group(1)) if m else 0


def rodata_bytes(cc, source, work):
    obj = os.path.join(work, "scan.o")
    subprocess.run([cc, "-O2", "-c", "-o", obj, source], check=True)
    out = subprocess.run(["objdump", "-h", obj], check=True, capture_output=True, text=True).stdout
    total = 0
    for line in out.splitlines():
        parts = line.split()
        if len(parts) > 2 and parts[1].startswith(".rodata"):
            total += int(parts[2], 16)
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sorn", required=True)
    ap.add_argument("--cc", default="cc")
    args = ap.parse_args()
    sorn = os.path.abspath(args.sorn)
    print("| pattern | tables | NFA states | DFA states | ecs | table entries | .rodata | generation |")
    print("|---|---|--:|--:|--:|--:|--:|--:|")
    with tempfile.TemporaryDirectory() as work:
        spec_path = os.path.join(work, "scan.l")
        source = os.path.join(work, "scan.c")
        for name, spec in SPECS:
            with open(spec_path, "w") as f:
                f.write(spec)
            for mode in MODES:
                cmd = [sorn, "-v", *mode, "-o", source, spec_path]
                times = []
                for _ in range(5):
                    start = time.perf_counter()
                    r = subprocess.run(cmd, capture_output=True, text=True)
                    times.append(time.perf_counter() - start)
                    if r.returncode != 0:
                        sys.exit(r.stderr)
                v = r.stderr
                print("| %s | %s | %d | %d | %s | %d | %d | %.0f ms |" % (
                    name.replace("|", "\\|"), " ".join(mode) or "-Cem",
                    stat(v, r"(\d+)/\d+ NFA states"), stat(v, r"(\d+)/\d+ DFA states"),
                    stat(v, r"(\d+)/\d+ equivalence classes") or "-",
                    stat(v, r"(\d+) total table entries needed"),
                    rodata_bytes(args.cc, source, work), statistics.median(times) * 1000))


if __name__ == "__main__":
    main()
