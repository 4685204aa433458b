#!/usr/bin/env bash
# Soak: SRT with 5 % packet loss for 10 minutes. Two headless hosts (the
# demo's sender and receiver) run in a network namespace of their own,
# where nftables drops 5 % of all UDP packets in both directions on its
# loopback; the run reports the receiver's dropouts and libsrt's losses,
# recovered and given up. Needs root (skipped cleanly otherwise).
#
#   tools/soak-srt-loss.sh [BUILD_DIR]     (make soak-srt-loss)
#   SOAK_SECONDS=60 tools/soak-srt-loss.sh  for a shorter run
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${SOAK_SECONDS:-600}
loss=5
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null || ! command -v nft >/dev/null; then
  echo "soak-srt-loss: skipped (needs root, ip and nft)"
  exit 0
fi
ns="osmivane-soak-$$"
if ! ip netns add "$ns" 2>/dev/null; then
  echo "soak-srt-loss: skipped (cannot create a network namespace)"
  exit 0
fi
trap 'ip netns del "$ns"' EXIT
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" nft -f - <<NFT
table inet osmivane_soak {
  chain out {
    type filter hook output priority 0; policy accept;
    meta l4proto udp numgen random mod 100 < $loss counter drop
  }
}
NFT

dir="$build/soak-srt-loss"
rm -rf "$dir"
mkdir -p "$dir"
source "$(dirname "$0")/demo-lib.sh"
run_in=(ip netns exec "$ns")
status_every=10
latency=200
port=$("${run_in[@]}" "$report" free-port)
signal="$dir/sent.wav"
"$report" signal "$signal" --tone 997 --level -12 --seconds 10

echo "== SRT (AAC) with $loss % of the UDP packets dropped both ways, $seconds s, latency $latency ms"
start_sender "$signal" AAC "$latency" $((seconds + 4)) "$dir/sender.log"
sleep 1
run_receiver SRT "$latency" "$seconds" - "$dir/receiver.log"
wait "$sender_pid" || true

log="$dir/receiver.log"
dropouts=$(last_status "$log" "receive dropouts")
packets=$(last_status "$log" "srt packets")
sender_dropouts=$(last_status "$dir/sender.log" "srt sender" | sed -n 's/.*dropouts \([0-9]*\).*/\1/p')
injected=$(ip netns exec "$ns" nft list ruleset | sed -n 's/.*counter packets \([0-9]*\).*/\1/p')
receiving=$(grep -c '^status [0-9.]* srt receive: receiving' "$log" || true)
echo
echo "== Summary"
echo "  UDP packets dropped by the network: ${injected:-unknown}"
echo "  receiver: SRT data packets ${packets:-unknown}"
echo "  receiver dropouts: ${dropouts:-unknown}; sender dropouts: ${sender_dropouts:-unknown}"
echo "  status lines showing \"receiving\": $receiving of $(grep -c '^status [0-9.]* srt receive:' "$log" || true)"
[ "${dropouts:-x}" = 0 ] && [ "$receiving" -gt 0 ] && echo "  PASSED" && exit 0
echo "  FAILED"
exit 1
