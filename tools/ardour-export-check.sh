#!/usr/bin/env bash
# Ardour 7 with an Osmivane instance receiving SMPTE 302M over SRT from
# ffmpeg, headless: JACK's dummy driver, a session made by ardour7-lua, the
# transport rolling in real time, three freewheeling exports, and rolling
# again, RUNS times. Each run's outcome and each export's peak are printed.
#
#   tools/ardour-export-check.sh BUNDLE [RUNS]
#
# BUNDLE is an Osmivane.vst3 folder (for instance build-asan/Osmivane.vst3;
# an AddressSanitizer build is loaded with verify_asan_link_order=0, since
# preloading libasan into Ardour's programs hangs them in glibc's libintl
# lock on this system). Exports are expected silent: a live network stream
# is not rendered faster than real time. Everything lives in a temporary
# folder; ports are on 127.0.0.1. Skips when ardour7-lua, jackd or ffmpeg
# is missing. WITHOUT_PLUGIN=1 runs the same session without the instance,
# to tell Ardour's own faults from the module's.
set -uo pipefail
bundle=$(cd "${1:?usage: $0 BUNDLE [RUNS]}" && pwd)
runs=${2:-3}
for tool in ardour7-lua jackd ffmpeg; do
  command -v "$tool" >/dev/null || { echo "ardour-export-check: $tool is not installed, skipped"; exit 0; }
done
work=$(mktemp -d)
jack_pid=
failed=0
cleanup() {
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
  if [ "$failed" -eq 0 ]; then rm -rf "$work"; else echo "ardour-export-check: logs kept in $work"; fi
}
trap cleanup EXIT
export HOME="$work/home" QUORVELLAN_LICENCE_DIR="$work/licences" QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:log_path=$work/asan"
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/"
# Ardour takes a scan only when its cache is newer than the module.
find "$HOME/.vst3" -exec touch -d '2 minutes ago' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Osmivane.vst3" ||
  { echo "ardour-export-check: the scanner failed"; exit 1; }

cat >"$work/run.lua" <<'LUA'
local port = tonumber(os.getenv("RX_PORT"))
local dir = os.getenv("SESS_DIR")
AudioEngine:set_backend("JACK", "", "")
assert(AudioEngine:start(false) == 0, "no engine")
local s = create_session(dir, "rx", 48000)
local t = s:new_audio_track(2, 2, nil, 1, "rx", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
if os.getenv("WITHOUT_PLUGIN") == nil then
  local p = ARDOUR.LuaAPI.new_plugin(s, "Osmivane", ARDOUR.PluginType.VST3, "")
  assert(not p:isnil(), "Osmivane is not among Ardour's plug-ins")
  t:add_processor_by_index(p, 0, nil, true)
  -- NDI off, Mode Receive, Receive from SRT, Receive SRT mode Listener, its port, latency 120 ms
  for _, kv in ipairs({{1, 0}, {12, 1}, {13, 1}, {16, 1}, {17, port}, {18, 120}}) do
    ARDOUR.LuaAPI.set_processor_param(p, kv[1], kv[2])
  end
end
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(8000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
for i = 1, 3 do
  local e = s:simple_export()
  e:set_range(0, 48000 * 8)
  e:set_folder(dir .. "/export")
  e:set_name("freewheel" .. i)
  assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV preset")
  print("export " .. i .. " " .. tostring(e:run_export()))
  e = nil
  collectgarbage()  -- Ardour's export objects must go before the session does
  ARDOUR.LuaAPI.usleep(1000000)
end
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(5000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
close_session()
print("closed")
LUA

for run in $(seq 1 "$runs"); do
  # A JACK of its own for each run: one that a crashed client left stuck in
  # freewheel would fail every run after it.
  jackd -d dummy -r 48000 -p 256 >"$work/jackd$run.log" 2>&1 &
  jack_pid=$!
  sleep 2
  port=$(( 20000 + (RANDOM % 20000) ))
  timeout 90 ffmpeg -nostdin -loglevel error -re -f lavfi -i "sine=f=997:r=48000" -ac 2 -c:a s302m -strict -2 \
    -sample_fmt s32 -bits_per_raw_sample 24 -f mpegts "srt://127.0.0.1:$port?mode=caller&latency=120000" \
    >"$work/ffmpeg$run.log" 2>&1 &
  ffmpeg_pid=$!
  RX_PORT=$port SESS_DIR="$work/session$run" timeout 180 ardour7-lua "$work/run.lua" >"$work/run$run.log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || failed=1
  echo "run $run: exit $status, $(grep -c '^export [0-9] true' "$work/run$run.log") of 3 exports, $(grep -c '^closed' "$work/run$run.log") close"
  for f in "$work/session$run"/export/*.wav; do
    [ -f "$f" ] && echo "  $(basename "$f"): $(ffmpeg -nostdin -i "$f" -af volumedetect -f null - 2>&1 | grep -o 'max_volume: .*')"
  done
  grep -h -E 'ERROR: AddressSanitizer|runtime error' "$work"/asan* 2>/dev/null | head -5
  grep -h -E 'free\(\)|corrupt|Segmentation|Aborted' "$work/run$run.log" | head -3
  wait "$ffmpeg_pid"
  kill "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  jack_pid=
done
exit "$failed"
