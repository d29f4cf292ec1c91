#!/usr/bin/env bash
# Builds sorn and its tests with clang (warnings are errors, as with gcc)
# and checks that the clang-built generator writes exactly what the
# gcc-built one in build/ writes, over the conformance corpus and random
# specifications: the tables must not depend on the compiler that built
# the generator (an order of evaluation left to the compiler would show
# here).  The gcc build is the one scripts/test.sh uses.
#   scripts/clang_check.sh [RANDOM_SPECS]   (default 20)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$top/build" sorn
build="$top/build-clang"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build"
python3 "$top/scripts/compare_outputs.py" "$top/build/sorn" "$build/sorn" --random "${1:-20}" -j "$(nproc)"
