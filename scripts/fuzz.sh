#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a number of seconds.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
#   SECONDS   time per target (default 60)
#   TARGET    fuzz_generator, fuzz_scanner, fuzz_tables (default: all three)
#
# Environment:
#   SORN_FUZZ_BUILD   build directory (default build-fuzz)
#   SORN_FUZZ_JOBS    parallel fuzzing processes per target (default 1)
#
# Each target starts from its committed seed corpus, fuzz/corpus/TARGET; what
# it finds goes to BUILD/corpus/TARGET, never into the source tree.  A crash,
# a hang, an out-of-memory or a sanitizer report ends the script with status
# 1; the input is saved under BUILD/artifacts/TARGET/ and the command to
# replay it is printed.  A per-target summary (runs, seconds) comes last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_generator fuzz_scanner fuzz_tables)
build=${SORN_FUZZ_BUILD:-$top/build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)   # absolute: the generator target runs in a directory of its own
jobs=${SORN_FUZZ_JOBS:-1}

"$top/scripts/setup.sh"

# The fuzzer runtime ships with clang's compiler-rt package.
clang_rt=$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if [ ! -f "$clang_rt" ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  ver=$(clang -dumpversion | cut -d. -f1)
  echo "fuzz: installing libclang-rt-$ver-dev" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "libclang-rt-$ver-dev" >/dev/null
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSORN_SANITIZE=ON -DSORN_FUZZ=ON -DSORN_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" "${targets[@]}"

# Leaks are looked for by the sanitizer test suite; here only memory errors,
# undefined behaviour, crashes, hangs and runaway memory count.  A small
# quarantine still catches a use after free within one input, and lets the
# allocator reuse memory it has already mapped instead of faulting in fresh
# pages for every input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=()
status=0
for target in "${targets[@]}"; do
  seeds="$top/fuzz/corpus/$target"
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/$target.log"
  rm -rf "$artifacts" "$build"/fuzz-*.log
  mkdir -p "$corpus" "$artifacts"
  # A tables-file input holds a whole tables file before its text.
  max_len=4096
  [ "$target" = fuzz_tables ] && max_len=16384
  flags=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -max_len="$max_len"
         -detect_leaks=0 -close_fd_mask=3 -print_final_stats=1
         -artifact_prefix="$artifacts/")
  echo "fuzz: $target for ${seconds}s (log $log)"
  set +e
  if [ "$jobs" -gt 1 ]; then
    (cd "$build" && "$build/fuzz/$target" "${flags[@]}" -jobs="$jobs" -workers="$jobs" \
       "$corpus" "$seeds" >"$log" 2>&1)
  else
    "$build/fuzz/$target" "${flags[@]}" "$corpus" "$seeds" >"$log" 2>&1
  fi
  rc=$?
  set -e
  runs=$({ cat "$log" "$build"/fuzz-*.log 2>/dev/null || true; } \
         | awk '/stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  if [ $rc -ne 0 ]; then
    status=1
    grep -h -m1 -A16 -E '==ERROR|ERROR: libFuzzer|runtime error|differs from|deadly signal' "$log" || tail -40 "$log"
    for a in "$artifacts"/*; do
      [ -e "$a" ] && echo "fuzz: $target failed on $a; replay: $build/fuzz/$target $a"
    done
    summary+=("$target: FAILED after $runs runs")
  else
    summary+=("$target: $runs runs in ${seconds}s, no failure")
  fi
done

printf 'fuzz: %s\n' "${summary[@]}"
exit $status
