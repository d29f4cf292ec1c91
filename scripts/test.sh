#!/usr/bin/env bash
# Builds sorn and runs the whole test suite.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build="$top/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
exclude=()
if [ "${1:-}" = "--sanitize" ]; then
  # The compiler-warnings matrix only compiles generated scanners; it says
  # the same in both builds, so the sanitizer pass leaves it out.
  exclude=(-E '^warnings\.')
  build="$top/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DSORN_SANITIZE=ON)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S "$top" -B "$build" -G Ninja "${flags[@]}" >/dev/null
ninja -C "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "${exclude[@]}"
