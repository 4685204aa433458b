#!/usr/bin/env bash
# The demo: loads the built module in the headless host, plays a generated
# tone through it and writes what comes out to a WAV file.
set -euo pipefail
build=${1:-build}
host="$build/bin/osmivane-host"
bundle="$build/Osmivane.vst3"
out="$build/demo/osmivane-demo.wav"
mkdir -p "$(dirname "$out")"

# Keep the update check on this machine.
export QUORVELLAN_LICENCE_DIR="$build/demo/licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export no_proxy=127.0.0.1

echo "== The module as a host sees it"
"$host" info "$bundle" | sed -n 1,12p  # sed reads to the end: no SIGPIPE under pipefail
echo
echo "== A 997 Hz tone through Osmivane in Send mode, stereo, 48 kHz, 3 s"
"$host" run "$bundle" --rate 48000 --channels 2 --block 256 --tone 997 --seconds 3 \
  --set Mode=Send --status-every 1 --output "$out"
echo
echo "wrote $out"
