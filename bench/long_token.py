#!/usr/bin/env python3
"""Time one long token: read from a file, from a pipe and from memory.

    bench/long_token.py --sorn build/sorn [--sorn OTHER] [--sizes 1,16,256]
                        [--modes ,-Cf] [--timeout 120]

The scanner matches a run of 'x' as one token (x+) and counts its length.
The input is a single token of N MiB.  Each size is scanned four ways:
from a file (yyin), from a pipe (cat | scanner), with -Cr from the pipe,
and from memory (the whole file read first, then yy_scan_bytes; only the
scan is timed by the program itself).  With two --sorn binaries the times
stand side by side; a run that exceeds the timeout shows as "> T s".
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

SPEC = r"""%option noyywrap nounput noinput
%{
#include <time.h>
static size_t total;
%}
%%
x+      { total += (size_t) yyleng; }
.|\n    ;
%%
static double now(void)
{
	struct timespec t;
	clock_gettime( CLOCK_MONOTONIC, &t );
	return (double) t.tv_sec + (double) t.tv_nsec / 1e9;
}
int main(int argc, char **argv)
{
	double start;
	if ( argc > 2 )
		{
		/* From memory: read the file, then time the scan alone. */
		FILE *f = fopen( argv[2], "rb" );
		size_t n, cap = 1 << 20, len = 0;
		char *buf = (char *) malloc( cap );
		while ( (n = fread( buf + len, 1, cap - len, f )) > 0 )
			{
			len += n;
			if ( len == cap )
				buf = (char *) realloc( buf, cap *= 2 );
			}
		fclose( f );
		start = now();
		yy_scan_bytes( buf, len );
		yylex();
		free( buf );
		}
	else
		{
		if ( argc > 1 )
			yyin = fopen( argv[1], "rb" );
		start = now();
		yylex();
		}
	printf( "%zu %.3f\n", total, now() - start );
	yylex_destroy();
	return 0;
}
"""


def build(sorn, mode, dir):
    spec = os.path.join(dir, "long.l")
    with open(spec, "w") as f:
        f.write(SPEC)
    args = [sorn] + ([mode] if mode else []) + ["-o", os.path.join(dir, "long.c"), spec]
    subprocess.run(args, check=True)
    exe = os.path.join(dir, "long")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(dir, "long.c")], check=True)
    return exe


def timed(cmd, timeout, expect):
    try:
        r = subprocess.run(cmd, shell=True, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "> %d s" % timeout
    total, secs = r.stdout.split()
    if int(total) != expect:
        sys.exit("wrong count from %s: %s" % (cmd, total))
    return "%.3f s" % float(secs)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sorn", action="append", required=True)
    p.add_argument("--sizes", default="1,16,256")
    p.add_argument("--timeout", type=int, default=120)
    args = p.parse_args()

    work = tempfile.mkdtemp(prefix="long_token.")
    exes = []
    for i, sorn in enumerate(args.sorn):
        exes.append({m: build(sorn, m, tempfile.mkdtemp(dir=work)) for m in ("", "-Cr")})

    header = "| token | input |" + "".join(" %s |" % s for s in args.sorn)
    print(header)
    print("|---|---|" + "---|" * len(args.sorn))
    for mib in [int(s) for s in args.sizes.split(",")]:
        n = mib << 20
        path = os.path.join(work, "x%d" % mib)
        with open(path, "wb") as f:
            f.write(b"x" * n)
        ways = [("file", "", "{exe} %s" % path),
                ("pipe", "", "cat %s | {exe}" % path),
                ("pipe, -Cr", "-Cr", "cat %s | {exe}" % path),
                ("memory", "", "{exe} - %s" % path)]
        for name, mode, cmd in ways:
            cells = [timed(cmd.format(exe=e[mode]), args.timeout, n) for e in exes]
            print("| %d MiB | %s |" % (mib, name) + "".join(" %s |" % c for c in cells))
            sys.stdout.flush()
        os.unlink(path)


if __name__ == "__main__":
    main()
