#!/usr/bin/env python3
"""Writes SQL-like text of at least the requested size (MiB) for the
second tokenizer benchmark: statements of keywords, identifiers, numbers
and operators, with long string literals (some with doubled quotes and
line breaks), quoted identifiers, long block comments and line comments."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_input import arguments, write_lines  # noqa: E402

KEYWORDS = ("SELECT FROM WHERE AND OR NOT INSERT INTO VALUES UPDATE SET DELETE CREATE TABLE "
            "INDEX ON JOIN LEFT INNER GROUP BY ORDER HAVING LIMIT AS NULL IS IN LIKE "
            "BETWEEN CASE WHEN THEN ELSE END").split()
OPS = "<> <= >= != || :: = < > + - * / % ( ) , ; .".split()
WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua").split()


def main():
    mib, rng = arguments()
    idchars = "abcdefghijklmnopqrstuvwxyz_0123456789"

    def ident():
        return rng.choice("abcdefghijklmnopqrstuvwxyz_") + \
            "".join(rng.choice(idchars) for _ in range(rng.randint(0, 14)))

    def prose(lo, hi):
        return " ".join(rng.choice(WORDS) for _ in range(rng.randint(lo, hi)))

    def token():
        r = rng.random()
        if r < 0.24:
            return rng.choice(KEYWORDS)
        if r < 0.46:
            return ident()
        if r < 0.56:
            k = rng.random()
            if k < 0.6:
                return str(rng.randint(0, 1 << 24))
            if k < 0.85:
                return "%d.%d" % (rng.randint(0, 99999), rng.randint(0, 99))
            return "%d.%de%d" % (rng.randint(1, 9), rng.randint(0, 999), rng.randint(-30, 30))
        if r < 0.64:
            text = prose(2, 40)
            if rng.random() < 0.3:
                text = text.replace(" ", " it''s ", 1)
            if rng.random() < 0.1:
                text = text.replace(" ", "\n", 1)
            return "'" + text + "'"
        if r < 0.66:
            return '"' + ident() + '"'
        if r < 0.68:
            return "/* " + prose(5, 60).replace(" ", "\n * ", rng.randint(0, 3)) + " */"
        return rng.choice(OPS)

    def line():
        parts = []
        for _ in range(rng.randint(3, 16)):
            parts.append(token())
            parts.append(rng.choice([" ", " ", " ", "", "\t", "\r\n"]))
        if rng.random() < 0.1:
            parts.append("  -- " + prose(1, 12))
        return "".join(parts) + "\n"

    write_lines(mib, line)

if __name__ == "__main__":
    main()
