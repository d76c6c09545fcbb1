#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address + undefined sanitizers) and runs each for
# FUZZ_SECONDS seconds, all at once. A crash, a sanitizer report, a leak or a time-out
# fails the run and leaves the input under build-check/artifacts/<target>/.
# Usage: scripts/fuzz.sh [seconds] [target ...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-20}}"
shift || true
build="${FUZZ_BUILD:-$top/build-check}"
jobs="${JOBS:-$(nproc)}"
gen=""
command -v ninja >/dev/null 2>&1 && gen="-G Ninja"

# The checked build of `make test` (its objects serve the tests and the fuzzers alike).
CC=clang CXX=clang++ cmake -S "$top" -B "$build" $gen -DCMAKE_BUILD_TYPE=Check -DVIRLA_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$top"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  [ -d "$top/fuzz/corpus/$t" ] && cp -n "$top/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  # The save and peer readers also get long inputs from the first run on (no slow growth of
  # the length), so nesting in the thousands is tried every pass.
  case "$t" in
    save|peer) len=(-max_len=262144 -len_control=0) ;;
    *) len=(-max_len=65536) ;;
  esac
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
        "${len[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/")
  [ -f "$top/fuzz/dict/$t.dict" ] && args+=(-dict="$top/fuzz/dict/$t.dict")
  ( cd "$build" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" >"$build/logs/$t.log" 2>&1 ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    rate=$(grep -o 'exec/s: [0-9]*' "$build/logs/$t.log" | tail -n 1 | cut -d' ' -f2)
    runs=$(grep -o 'number_of_executed_units: [0-9]*' "$build/logs/$t.log" | tail -n 1 | cut -d' ' -f2)
    printf 'fuzz %-24s ok  %8s runs  %6s exec/s\n' "$t" "${runs:-?}" "${rate:-?}"
  else
    failed=1
    printf 'fuzz %-24s FALLO (registro: %s)\n' "$t" "$build/logs/$t.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/logs/$t.log" | head -n 5 || true
  fi
done
exit $failed
