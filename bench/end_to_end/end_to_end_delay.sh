#!/usr/bin/env bash
# The end-to-end delay of the demo's path (two headless hosts on this
# computer, the sender listening, the receiver calling) for SMPTE 302M and
# AAC at SRT latencies of 20, 120 and 500 ms, each measured with the demo's
# markers, beside the sum of the stages in the path by design (SRT latency,
# send buffer, receive buffer and the codec's own fixed delay). About 50 s.
#
#   bench/end_to_end/end_to_end_delay.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
dir="$build/bench-end-to-end"
rm -rf "$dir"
mkdir -p "$dir"
source "$(dirname "$0")/../../tools/demo-lib.sh"

seconds=5
signal="$dir/sent.wav"
"$report" signal "$signal" --tone 997 --level -12 --seconds $((seconds + 3))
printf '%-6s %8s %10s %10s %9s %9s %9s\n' codec "latency" "expected" "measured" "extra" "SNR" "dropouts"
for codec in PCM AAC; do
  for latency in 20 120 500; do
    port=$(free_udp_port)
    tag="$codec-$latency"
    start_sender "$signal" "$codec" "$latency" $((seconds + 2)) "$dir/sender-$tag.log" >/dev/null
    sleep 1
    run_receiver SRT "$latency" "$seconds" "$dir/received-$tag.wav" "$dir/receiver-$tag.log" >/dev/null
    wait "$sender_pid" || true
    path=$([ "$codec" = PCM ] && echo pcm || echo aac)
    expected_delay "$path" "$latency"
    expected=$expected_ms
    compare_round "$signal" "$dir/received-$tag.wav" "$dir/sender-$tag.log" "$dir/receiver-$tag.log" \
      "$expected" "$path" >/dev/null
    delay=$(sed -n 's/.*delay_ms=\([-0-9.]*\).*/\1/p' <<<"$result")
    snr=$(sed -n 's/.*snr_db=\([-0-9.]*\).*/\1/p' <<<"$result")
    name=$([ "$codec" = PCM ] && echo 302M || echo AAC)
    printf '%-6s %5s ms %7.1f ms %7.0f ms %+6.0f ms %6s dB %9s\n' "$name" "$latency" "$expected" "${delay:--1}" \
      "$(awk -v d="${delay:--1}" -v e="$expected" 'BEGIN { print d - e }')" "${snr:-?}" "${dropouts:-?}"
  done
done
expected_delay pcm 0
echo "expected, 302M = SRT latency + ${expected_stages#SRT latency 0 + }"
expected_delay aac 0
echo "expected, AAC  = SRT latency + ${expected_stages#SRT latency 0 + }"
echo "extra = measured - expected: what no stage names (the send buffer's and the playout's saw-tooth above their lowest points, the receiver's 2 ms passes, the resamplers)"
