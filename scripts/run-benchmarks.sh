#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench), runs every benchmark program with repetitions whose
# order is shuffled (programs in random order too), and prints one table: each project path against its
# baseline, the ratios of the medians and the load average around each program's run.
#
# KIV_JOBS: build jobs (default: every core). KIV_BENCH_REPETITIONS: repetitions (default 5).
# KIV_BENCH_FILTER: a Google Benchmark filter, for a quick look at a few benchmarks.
# Benchmarks compete with everything else on the machine: run them on a machine as idle as you can find
# and read the load averages beside the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

jobs=${KIV_JOBS:-$(nproc)}
repetitions=${KIV_BENCH_REPETITIONS:-5}
filter=${KIV_BENCH_FILTER:-.}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null EGL_PLATFORM=surfaceless

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_BENCH=ON -DKIV_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs"

results=build/bench/results
rm -rf "$results"
mkdir -p "$results"
load() { cut -d' ' -f1 /proc/loadavg; }

for program in $(find build/bench/bench/bin -maxdepth 1 -name 'kiv_*_bench' -type f | shuf); do
  name=$(basename "$program")
  if [ -z "$("$program" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null)" ]; then
    continue  # nothing in this program matches the filter
  fi
  echo "running $name (load $(load))" >&2
  before=$(load)
  "$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_warmup_time=0.2 \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.txt" 2>&1 ||
    echo "$name ended with an error (see $results/$name.txt)" >&2
  echo "$name $before $(load)" >>"$results/loads.txt"
done

python3 scripts/benchmark_table.py "$results" "$filter" | tee "$results/table.md"
