#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its results.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
# Plug-in instances made here keep their update check on this computer.
export QUORVELLAN_LICENCE_DIR="$build/test-licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export no_proxy=127.0.0.1
for b in "$build"/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
