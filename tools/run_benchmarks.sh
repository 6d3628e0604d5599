#!/bin/bash
# Every benchmark program and the idle measurement, on a Release build in build-rel/.
# Usage: tools/run_benchmarks.sh [repetitions, default 5]
# The JSON output of each benchmark goes to build-rel/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}

cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DVARNOK_BENCH=ON -DVARNOK_TESTS=OFF >/dev/null
cmake --build build-rel -j4 >/dev/null
mkdir -p build-rel/bench-results

for bench in build-rel/bench/*_bench; do
  name=$(basename "$bench")
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$bench" --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true \
    --benchmark_out="build-rel/bench-results/$name.json" --benchmark_out_format=json
done

echo "== the program in a private X server"
tools/measure_idle.sh build-rel/varnok 10
