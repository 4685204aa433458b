#!/usr/bin/env bash
# Soak: SRT with packet loss, 10 minutes at 5 % and then 10 minutes at 10 %.
# Two headless hosts (the demo's sender and receiver) run in a network
# namespace of their own, where nftables drops that share of all UDP packets
# in both directions on its loopback. The sender plays a continuous tone with
# the demo's delay markers for the whole run, so the stream never falls
# silent (an AAC stream of silence is a few packets a frame and shows losses
# differently). Each run reports the receiver's dropouts and libsrt's losses,
# recovered and given up; it passes with no dropout and every loss recovered.
# Needs root (skipped cleanly otherwise).
#
#   tools/soak-srt-loss.sh [BUILD_DIR]     (make soak-srt-loss)
#   SOAK_SECONDS=60 tools/soak-srt-loss.sh  for shorter runs
#   SOAK_LOSSES="10" tools/soak-srt-loss.sh for one loss rate
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${SOAK_SECONDS:-600}
losses=${SOAK_LOSSES:-5 10}
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null || ! command -v nft >/dev/null; then
  echo "soak-srt-loss: skipped (needs root, ip and nft)"
  exit 0
fi
namespaces=()
trap 'for n in "${namespaces[@]}"; do ip netns del "$n" 2>/dev/null || true; done' EXIT

dir="$build/soak-srt-loss"
mkdir -p "$dir"
source "$(dirname "$0")/demo-lib.sh"
status_every=10
latency=200
failed=0
for loss in $losses; do
  ns="osmivane-soak-$$-$loss"
  if ! ip netns add "$ns" 2>/dev/null; then
    echo "soak-srt-loss: skipped (cannot create a network namespace)"
    exit 0
  fi
  namespaces+=("$ns")
  ip netns exec "$ns" ip link set lo up
  ip netns exec "$ns" nft -f - <<NFT
table inet osmivane_soak {
  chain out {
    type filter hook output priority 0; policy accept;
    meta l4proto udp numgen random mod 100 < $loss counter drop
  }
}
NFT
  run_in=(ip netns exec "$ns")
  port=$("${run_in[@]}" "$report" free-port)
  out="$dir/loss-$loss"
  rm -rf "$out"
  mkdir -p "$out"
  signal="$out/sent.wav"
  # The tone lasts the run (the signal is at most 600 s: the last seconds
  # of a 10-minute run stream the silence after it).
  "$report" signal "$signal" --tone 997 --level -12 --seconds $((seconds + 6 > 600 ? 600 : seconds + 6))

  echo "== SRT (AAC) with $loss % of the UDP packets dropped both ways, $seconds s, latency $latency ms"
  start_sender "$signal" AAC "$latency" $((seconds + 4)) "$out/sender.log"
  sleep 1
  run_receiver SRT "$latency" "$seconds" - "$out/receiver.log"
  wait "$sender_pid" || true

  log="$out/receiver.log"
  dropouts=$(last_status "$log" "receive dropouts")
  packets=$(last_status "$log" "srt packets")
  given_up=$(sed -n 's/.*dropped \([0-9]*\).*/\1/p' <<<"$packets")
  sender_dropouts=$(last_status "$out/sender.log" "srt sender" | sed -n 's/.*dropouts \([0-9]*\).*/\1/p')
  injected=$(ip netns exec "$ns" nft list ruleset | sed -n 's/.*counter packets \([0-9]*\).*/\1/p')
  receiving=$(grep -c '^status [0-9.]* srt receive: receiving' "$log" || true)
  echo
  echo "== Summary, $loss % loss"
  echo "  UDP packets dropped by the network: ${injected:-unknown}"
  echo "  receiver: SRT data packets ${packets:-unknown}"
  echo "  receiver dropouts: ${dropouts:-unknown}; sender dropouts: ${sender_dropouts:-unknown}"
  echo "  status lines showing \"receiving\": $receiving of $(grep -c '^status [0-9.]* srt receive:' "$log" || true)"
  if [ "${dropouts:-x}" = 0 ] && [ "${given_up:-x}" = 0 ] && [ "$receiving" -gt 0 ]; then
    echo "  PASSED"
  else
    echo "  FAILED"
    failed=1
  fi
  echo
done
exit "$failed"
