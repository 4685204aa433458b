#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its results. Each
# figure is the median of three runs, taken in random order among the
# program's benchmarks so that a passing load spreads over all of them; the
# ratios to the references measured in the same run follow each program's
# table.
set -euo pipefail
build=${1:-build}
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "Benchmarks of $build (build type: ${type:-none})"
if [ "$type" != "Release" ]; then
  echo "Note: not a Release build; the figures are not those users get." \
    "Configure a fresh folder (or pass -DCMAKE_BUILD_TYPE=Release) to measure one."
fi
shopt -s nullglob
# Plug-in instances made here keep their update check on this computer.
export QUORVELLAN_LICENCE_DIR="$build/test-licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export no_proxy=127.0.0.1
for b in "$build"/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
done
echo "== end-to-end delay (two hosts over SRT on 127.0.0.1)"
bash "$(dirname "$0")/../bench/end_to_end/end_to_end_delay.sh" "$build"
echo "== AAC over SRT received for 30 s: the host beside ffmpeg (CPU of each process)"
bash "$(dirname "$0")/../bench/srt_receive/aac_receive_cpu.sh" "$build"
