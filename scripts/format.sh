#!/usr/bin/env bash
# Lays out the C and C++ sources of src/, tests/, fuzz/ and bench/ in the
# house style (.clang-format).
#
#   scripts/format.sh            reformat them in place
#   scripts/format.sh --check    list the files that do not follow the style
#                                (exit status 1 if there is one); change nothing
#   scripts/format.sh [--check] FILE...   the same for the files named
#
# Left alone: the committed input scanner (src/scan_generated.cpp, generated
# by sorn from src/scan.l), the installed class header src/SornLexer.h
# (written in the layout of the generated scanners it goes with, like the
# skeleton), and the .l, .y and .skl files, which are not C.
#
# The style is laid out by clang-format 19 (another version breaks some
# lines differently): $CLANG_FORMAT, or clang-format-19, or clang-format if
# it is version 19.  It is needed only here, so scripts/setup.sh leaves it
# out; Debian 12 has it as the package clang-format-19.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
named=()
for f in "$@"; do
  named+=("$(realpath -m --relative-to="$top" -- "$f")")
done
cd "$top"

find_clang_format() {
  local c
  for c in "${CLANG_FORMAT:-}" clang-format-19 clang-format; do
    [ -n "$c" ] && command -v "$c" >/dev/null 2>&1 || continue
    if "$c" --version | grep -q 'version 19\.'; then
      echo "$c"
      return 0
    fi
  done
  return 1
}
if ! cf=$(find_clang_format); then
  echo "format: clang-format 19 not found (as root: apt-get install clang-format-19)" >&2
  exit 2
fi

excluded() {
  case "$1" in
    src/scan_generated.cpp | src/SornLexer.h) return 0 ;;
  esac
  return 1
}

files=()
if [ ${#named[@]} -gt 0 ]; then
  for f in "${named[@]}"; do
    excluded "$f" || files+=("$f")
  done
else
  # Tracked files and new ones not yet added (but not ignored ones).
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    excluded "$f" || files+=("$f")
  done < <(git ls-files --cached --others --exclude-standard -- src tests fuzz bench |
           grep -E '\.(c|cc|cpp|h|hh|hpp)$' | sort -u)
fi
[ ${#files[@]} -eq 0 ] && exit 0

# clang-format keeps trailing comments at their column only while every
# line with a // comment fits: a line with a trailing one must stay under
# 109 columns (110 less the one space it counts in front of the comment), a
# comment on a line of its own under 110.  Past that, it re-spaces every
# later trailing comment of the file, so such lines are refused before
# anything is changed.  Literals, raw strings and clang-format off regions
# are skipped.
long_comment_lines() {
  awk -v limit=110 '
    FNR == 1 { raw = ""; block = 0; off = 0 }
    /^[ \t]*\/\/ clang-format off/ { off = 1 }
    /^[ \t]*\/\/ clang-format on/ { off = 0 }
    off { next }
    {
      n = length($0); i = 1; comment = 0; code = 0
      while (i <= n) {
        if (raw != "") {                       # inside a raw string
          j = index(substr($0, i), raw)
          if (j == 0) { i = n + 1; break }
          i += j - 1 + length(raw); raw = ""; code = 1; continue
        }
        if (block) {                           # inside /* ... */
          j = index(substr($0, i), "*/")
          if (j == 0) { i = n + 1; break }
          i += j + 1; block = 0; continue
        }
        c = substr($0, i, 1); two = substr($0, i, 2)
        if (two == "//") { comment = i; break }
        if (two == "/*") { if (code) comment = i; block = 1; i += 2; continue }
        if (c == "R" && substr($0, i + 1, 1) == "\"" && match(substr($0, i + 2), /^[^( ]*\(/)) {
          raw = ")" substr($0, i + 2, RLENGTH - 1) "\""
          i += 2 + RLENGTH; code = 1; continue
        }
        if (c == "\"" || c == "\047") {          # a string or character literal
          q = c; i++
          while (i <= n && substr($0, i, 1) != q) i += (substr($0, i, 1) == "\\") ? 2 : 1
          i++; code = 1; continue
        }
        if (c != " " && c != "\t") code = 1
        i++
      }
      if (comment && n + (code ? 1 : 0) >= limit)
        printf "%s:%d: %d columns with a comment: keep it under %d (clang-format would re-space the comments after it)\n", FILENAME, FNR, n, limit - (code ? 1 : 0)
    }' "$@"
}
long=$(long_comment_lines "${files[@]}")
if [ -n "$long" ]; then
  echo "$long" >&2
  exit 1
fi

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 "$cf" -i --style=file
  exit 0
fi

status=0
for f in "${files[@]}"; do
  if ! "$cf" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "$f"
    status=1
  fi
done
exit $status
