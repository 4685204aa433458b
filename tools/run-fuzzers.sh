#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a bounded time.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
shopt -s nullglob
for f in "$build"/fuzz/*; do
  [ -x "$f" ] || continue
  echo "== $(basename "$f") for ${seconds}s"
  corpus=$(mktemp -d)
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  rm -rf "$corpus"
done
