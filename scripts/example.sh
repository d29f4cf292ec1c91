#!/usr/bin/env bash
# Builds sorn, then uses it as a user would: generates a scanner from
# examples/wordcount.l, compiles it and runs it on examples/wordcount.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$top/build" sorn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$top/build/sorn" -o "$work/wordcount.c" "$top/examples/wordcount.l"
cc -Wall -Wextra -o "$work/wordcount" "$work/wordcount.c"
echo "== wordcount on examples/wordcount.txt =="
"$work/wordcount" < "$top/examples/wordcount.txt"
