#!/usr/bin/env bash
# The demo: Osmivane's main job end to end on this computer. One headless
# host plays a tone (or the WAV file given) through the module in Send mode,
# sending it over SRT and NDI at once; a second host plays the stream into
# its track in Receive mode and writes what it plays to a WAV file. Three
# rounds: SRT with AAC, SRT with SMPTE 302M, NDI. Both print their status
# once a second; a summary compares what was received with what was sent.
#
#   tools/demo.sh [BUILD_DIR] [INPUT.wav]      (make demo [INPUT=file.wav])
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
input=${2:-}
dir="$build/demo"
rm -rf "$dir"
mkdir -p "$dir"
source "$(dirname "$0")/demo-lib.sh"

latency=200     # ms, the SRT latency of both ends
receive=5       # seconds each receiver runs
# The second sender plays longest: both of its rounds, each receiver's start-up
# and the gap between them. A shorter input would end in silence mid-round.
longest_send=$((2 * receive + 4))
signal="$dir/sent.wav"
if [ -n "$input" ]; then
  "$report" signal "$signal" --input "$input" --min-seconds "$longest_send"
  echo "== Sending $input (muted for 20 ms every 2 s, the delay markers)"
else
  "$report" signal "$signal" --tone 997 --level -12 --seconds 20
  echo "== Sending a 997 Hz tone at -12 dBFS, stereo, 48 kHz (muted for 20 ms every 2 s, the delay markers)"
fi
port=$(free_udp_port)
failed=0
summary=()

round() {  # title
  echo
  echo "== $1"
}

# Round 1: SRT with AAC.
round "SRT, AAC: sender listening on 127.0.0.1:$port, receiver calling it, latency $latency ms"
start_sender "$signal" AAC "$latency" $((receive + 2)) "$dir/sender-aac.log"
sleep 1
run_receiver SRT "$latency" "$receive" "$dir/received-aac.wav" "$dir/receiver-aac.log"
wait "$sender_pid" || failed=1
echo "-- summary, SRT AAC"
expected_delay aac "$latency"
echo "  expected delay: $expected_stages = $expected_ms ms"
compare_round "$signal" "$dir/received-aac.wav" "$dir/sender-aac.log" "$dir/receiver-aac.log" "$expected_ms" aac
summary+=("SRT AAC: $result dropouts=$dropouts")

# Rounds 2 and 3: one sender with 302M; the SRT receiver, then the NDI one.
round "SRT, SMPTE 302M, then NDI from the same sender"
start_sender "$signal" PCM "$latency" "$longest_send" "$dir/sender-pcm.log"
sleep 1
run_receiver SRT "$latency" "$receive" "$dir/received-pcm.wav" "$dir/receiver-pcm.log"
run_receiver NDI "$latency" "$receive" "$dir/received-ndi.wav" "$dir/receiver-ndi.log"
wait "$sender_pid" || failed=1
echo "-- summary, SRT 302M"
expected_delay pcm "$latency"
echo "  expected delay: $expected_stages = $expected_ms ms"
compare_round "$signal" "$dir/received-pcm.wav" "$dir/sender-pcm.log" "$dir/receiver-pcm.log" "$expected_ms" pcm
summary+=("SRT 302M: $result dropouts=$dropouts")
echo "-- summary, NDI"
expected_delay ndi "$latency"
echo "  expected delay: $expected_stages = $expected_ms ms"
compare_round "$signal" "$dir/received-ndi.wav" "$dir/sender-pcm.log" "$dir/receiver-ndi.log" "$expected_ms" ndi
summary+=("NDI: $result dropouts=$dropouts")

echo
echo "== Summary"
for line in "${summary[@]}"; do
  sed -E 's/result heard_s=([^ ]*) markers=([^ ]*) delay_ms=([^ ]*) hz=([^ ]*) level_db=([^ ]*) snr_db=([^ ]*) expected_ms=([^ ]*) excess_ms=([^ ]*)/\1 s played, delay \3 ms (\2 markers) beside the \7 ms expected, \8 ms more, \4 Hz, level \5 dB from the sent, SNR \6 dB,/; s/dropouts=/dropouts /; s/^/  /' <<<"$line"
  case "$line" in *"dropouts=0") ;; *) failed=1 ;; esac
  case "$line" in *"markers=0 "* | *"delay_ms=-1"*) failed=1 ;; *"heard_s="*) ;; *) failed=1 ;; esac
done
echo "  received WAV files: $dir/received-{aac,pcm,ndi}.wav"
if [ "$failed" = 0 ]; then echo "  all audio received with zero dropouts"; else echo "  FAILED"; fi
exit "$failed"
