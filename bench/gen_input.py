#!/usr/bin/env python3
"""Writes a C-like text of at least the requested size (MiB) for the
tokenizer benchmark: keywords, identifiers, numbers, strings, character
constants, both comment forms, operators and white space."""
import random
import sys

KEYWORDS = ("auto break case char const continue default do double else enum extern float for goto "
            "if inline int long register restrict return short signed sizeof static struct switch "
            "typedef union unsigned void volatile while").split()
OPS = "== != <= >= && || ++ -- -> += -= << >> + - * / % = < > ! & | ^ ~ ? : ; , . ( ) { } [ ]".split()


def arguments():
    """The size in MiB and the random seed from the command line."""
    mib = float(sys.argv[1]) if len(sys.argv) > 1 else 64
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    return mib, random.Random(seed)


def write_lines(mib, make_line, out=sys.stdout):
    """Writes lines from make_line() until there are at least mib MiB."""
    target = int(mib * 1024 * 1024)
    written = 0
    chunk = []
    while written < target:
        text = make_line()
        chunk.append(text)
        written += len(text)
        if len(chunk) > 4096:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))


def main():
    mib, rng = arguments()
    idchars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"

    def ident():
        first = rng.choice("abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        return first + "".join(rng.choice(idchars) for _ in range(rng.randint(0, 12)))

    def token():
        r = rng.random()
        if r < 0.22:
            return rng.choice(KEYWORDS)
        if r < 0.50:
            return ident()
        if r < 0.60:
            k = rng.random()
            if k < 0.6:
                return str(rng.randint(0, 1 << 20))
            if k < 0.8:
                return "%d.%d" % (rng.randint(0, 999), rng.randint(0, 9999))
            return "0x%x" % rng.randint(0, 1 << 31)
        if r < 0.64:
            pieces = ["a", "b", "c", " ", "x", "%d", "\\n", "\\\""]
            return '"' + "".join(rng.choice(pieces) for _ in range(rng.randint(0, 12))) + '"'
        if r < 0.66:
            return rng.choice(["'a'", "'\\n'", "'\\''", "'0'", "'\\\\'"])
        if r < 0.68:
            return "/* " + " ".join(ident() for _ in range(rng.randint(0, 6))) + " * */"
        return rng.choice(OPS)

    def line():
        parts = []
        for _ in range(rng.randint(2, 14)):
            parts.append(token())
            parts.append(rng.choice([" ", " ", " ", "", "\t"]))
        if rng.random() < 0.08:
            parts.append("  // " + " ".join(ident() for _ in range(rng.randint(1, 5))))
        return "".join(parts) + "\n"

    write_lines(mib, line)

if __name__ == "__main__":
    main()
