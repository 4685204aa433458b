#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder for a bounded time, each on
# its corpus folder under <build>/fuzz-corpus, which grows run after run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
shopt -s nullglob
# Plug-in instances made here keep their update check on this computer.
export QUORVELLAN_LICENCE_DIR="$build/test-licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export OSMIVANE_NDI_REGISTRY="$(cd "$build" && pwd)/test-ndi-registry"
export no_proxy=127.0.0.1
for f in "$build"/fuzz/*; do
  [ -x "$f" ] || continue
  echo "== $(basename "$f") for ${seconds}s"
  # Each target keeps its corpus in the build tree, so every run starts
  # from the inputs the runs before it found.
  corpus="$build/fuzz-corpus/$(basename "$f")"
  mkdir -p "$corpus"
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
done
