#!/usr/bin/env bash
# CPU of a headless host receiving AAC over SRT for 30 s, beside ffmpeg
# receiving the same stream to nowhere in the same run. Two ffmpeg senders
# at their defaults (a 997 Hz stereo tone, AAC, MPEG-TS) call two listeners
# started together: the host in Receive mode (SRT listener, --realtime,
# 256-frame blocks at 48 kHz, the stream resampled and played) and
# `ffmpeg -i srt://...?mode=listener -f null -`. Each receiver's user and
# system time is read from /proc/PID/stat over the same 30 s, once both
# streams flow. About 40 s.
#
#   bench/srt_receive/aac_receive_cpu.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
dir="$build/bench-aac-receive-cpu"
rm -rf "$dir"
mkdir -p "$dir"
source "$(dirname "$0")/../../tools/demo-lib.sh"

measure=30
settle=4  # s from the senders' start to the first reading
host_port=$(free_udp_port)
ffmpeg_port=$(free_udp_port)
while [ "$ffmpeg_port" = "$host_port" ]; do ffmpeg_port=$(free_udp_port); done

# Ticks of user + system time of a process and its threads so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Context switches of all its threads so far (each a wake-up or a preemption).
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }

"$host" run "$bundle" --realtime --block 256 --seconds $((measure + settle + 4)) --set Mode=Receive \
  --set "Receive from=SRT" --set "Receive SRT mode=Listener" --set "Receive SRT port=$host_port" \
  --text recv-srt-host=127.0.0.1 --status-every 5 >"$dir/host.log" 2>&1 &
host_pid=$!
ffmpeg -nostdin -hide_banner -loglevel error -i "srt://127.0.0.1:$ffmpeg_port?mode=listener" -f null - \
  >"$dir/ffmpeg-receiver.log" 2>&1 &
ffmpeg_pid=$!
sleep 1.5
senders=()
for port in "$host_port" "$ffmpeg_port"; do
  ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=f=997:r=48000" -ac 2 -c:a aac \
    -t $((measure + settle + 2)) -f mpegts "srt://127.0.0.1:$port?mode=caller" >"$dir/sender-$port.log" 2>&1 &
  senders+=($!)
done
# The receivers' processes, by their ids: the host is the program itself.
sleep "$settle"
host_start=$(cpu_ticks "$host_pid")
ffmpeg_start=$(cpu_ticks "$ffmpeg_pid")
host_switches=$(switches "$host_pid")
ffmpeg_switches=$(switches "$ffmpeg_pid")
sleep "$measure"
host_end=$(cpu_ticks "$host_pid")
ffmpeg_end=$(cpu_ticks "$ffmpeg_pid")
host_switches=$(($(switches "$host_pid") - host_switches))
ffmpeg_switches=$(($(switches "$ffmpeg_pid") - ffmpeg_switches))
wait "${senders[@]}" || true
wait "$host_pid" || true
wait "$ffmpeg_pid" || true

tick=$(getconf CLK_TCK)
state=$(last_status "$dir/host.log" "srt receive" || true)
dropouts=$(last_status "$dir/host.log" "receive dropouts" || true)
awk -v h=$((host_end - host_start)) -v f=$((ffmpeg_end - ffmpeg_start)) -v t="$tick" -v s="$measure" \
  -v state="${state:-?}" -v drops="${dropouts:-?}" -v hs="$host_switches" -v fs="$ffmpeg_switches" 'BEGIN {
    host = 100 * h / t / s; ffmpeg = 100 * f / t / s
    printf "host receiving AAC (resampled, played):  %5.2f %% of a core   (srt receive: %s; dropouts: %s)\n", host, state, drops
    printf "ffmpeg receiving the same stream (-f null): %5.2f %% of a core\n", ffmpeg
    if (ffmpeg > 0) printf "ratio host / ffmpeg: %.2f x (over %d s, %d ticks a second)\n", host / ffmpeg, s, t
    printf "context switches a second: host %.0f, ffmpeg %.0f\n", hs / s, fs / s
  }'
