#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a bounded time.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
shopt -s nullglob
# Plug-in instances made here keep their update check on this computer.
export QUORVELLAN_LICENCE_DIR="$build/test-licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export no_proxy=127.0.0.1
for f in "$build"/fuzz/*; do
  [ -x "$f" ] || continue
  echo "== $(basename "$f") for ${seconds}s"
  corpus=$(mktemp -d)
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  rm -rf "$corpus"
done
