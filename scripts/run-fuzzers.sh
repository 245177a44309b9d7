#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/harnesses with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# LeakSanitizer) and fuzzes each for a while from a corpus seeded with the committed corpus, the
# reproducers and the sample content. Prints executions and coverage per harness; fails when any harness
# found a crash, leak, timeout or out-of-memory (the input is left in build/fuzz/artifacts/<name>/).
#
# Usage: bash scripts/run-fuzzers.sh [--seconds N] [--jobs N] [--minimise] [name ...]
#   --seconds N  time per harness (default 300); a harness whose header says "Weight: W" gets W times that
#   --jobs N     fuzzers running at once (default 2, or KIV_FUZZ_JOBS)
#   --minimise   afterwards, replace fuzz/corpus/<name> with the minimal set that keeps every code edge of
#                everything the run and the old corpus reached (files of 64 KiB or less)
#   name         harnesses to run (file stems without "_fuzz"); default all
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=300
jobs=${KIV_FUZZ_JOBS:-2}
minimise=0
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --minimise) minimise=1; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
if [ ${#names[@]} -eq 0 ]; then
  for harness in fuzz/harnesses/*_fuzz.cpp; do
    name=$(basename "$harness" .cpp)
    names+=("${name%_fuzz}")
  done
fi

bash scripts/install-deps.sh --fuzz
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build=build/fuzz
# The build runs tools it has just built with the sanitizers (the sample videos' writer among them), so
# the options and the known library leaks apply to them as much as to the fuzzers: the video writer reaches
# fontconfig, whose caches live as long as the process. The runtime's __tls_get_addr hook is off for the
# reason scripts/run-tests.sh gives: clang 14's misreads a loaded library's thread-local block now and then,
# and LeakSanitizer's tracer crashes on the range it recorded.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DKIV_FUZZ=ON -DKIV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kiv_fuzzers kiv_stage_assets

assets=$build/bin/Assets

# The sample files a harness names on its "Seeds:" line, as globs under the staged asset root.
seed_harness() {
  local name=$1 seeds=$build/seeds/$1
  rm -rf "$seeds"
  mkdir -p "$seeds"
  local line
  line=$(grep -m1 '^// Seeds:' "fuzz/harnesses/${name}_fuzz.cpp" | sed 's|^// Seeds:||') || true
  (
    cd "$assets"
    shopt -s globstar nullglob
    for pattern in $line; do
      for file in $pattern; do
        if [ -f "$file" ]; then cp "$file" "$root/$seeds/$(echo "$file" | tr '/' '_')"; fi
      done
    done
  )
}

run_harness() {
  local name=$1
  local weight
  weight=$(grep -m1 '^// Weight:' "fuzz/harnesses/${name}_fuzz.cpp" | sed 's|^// Weight: *||') || true
  local time=$((seconds * ${weight:-1}))
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs" "fuzz/corpus/$name"
  seed_harness "$name"
  # New inputs go to the first folder; the others are only read.
  local inputs=("$build/corpus/$name" "fuzz/corpus/$name" "$build/seeds/$name")
  if [ -d "fuzz/reproducers/$name" ]; then inputs+=("fuzz/reproducers/$name"); fi
  local status=0
  "$build/fuzz/bin/${name}_fuzz" -max_total_time="$time" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name/" "${inputs[@]}" >"$build/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}

echo "Fuzzing ${#names[@]} harness(es), ${seconds} s each (times their weight), $jobs at a time"
running=0
for name in "${names[@]}"; do
  if [ ! -f "fuzz/harnesses/${name}_fuzz.cpp" ]; then
    echo "no harness fuzz/harnesses/${name}_fuzz.cpp" >&2
    exit 2
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_harness "$name" &
  running=$((running + 1))
done
wait || true

failed=0
printf '%-20s %12s %10s %8s %8s %8s %8s  %s\n' harness executions exec/s cov ft corpus rss_mb result
for name in "${names[@]}"; do
  log=$build/logs/$name.log
  status=$(cat "$build/logs/$name.status")
  stat() { grep -m1 "^stat::$1:" "$log" | awk '{print $2}'; }
  last=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -1 || true)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\).*/\1/p')
  result=ok
  if [ "$status" != 0 ]; then
    result="FAILED (exit $status): $log, $build/artifacts/$name/"
    failed=1
  fi
  printf '%-20s %12s %10s %8s %8s %8s %8s  %s\n' "$name" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$cov" "$ft" "$corp" "$(stat peak_rss_mb)" "$result"
done

if [ "$minimise" = 1 ] && [ "$failed" = 0 ]; then
  for name in "${names[@]}"; do
    fresh=$build/minimised/$name
    candidates=$build/candidates/$name
    rm -rf "$fresh" "$candidates"
    mkdir -p "$fresh" "$candidates"
    find "fuzz/corpus/$name" "$build/corpus/$name" "$build/seeds/$name" -type f -size -65k \
      -exec cp -t "$candidates" {} + 2>/dev/null || true
    "$build/fuzz/bin/${name}_fuzz" -merge=1 -use_counters=0 -timeout=25 -rss_limit_mb=2048 "$fresh" "$candidates" \
      >"$build/logs/$name.merge.log" 2>&1
    rm -rf "fuzz/corpus/$name"
    mkdir -p "fuzz/corpus/$name"
    cp "$fresh"/* "fuzz/corpus/$name/"
    echo "$name: corpus of $(find "fuzz/corpus/$name" -type f | wc -l) files, $(du -sk "fuzz/corpus/$name" | cut -f1) KiB"
  done
fi
exit "$failed"
