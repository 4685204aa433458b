# Shared by the demo (tools/demo.sh) and the end-to-end benchmark
# (bench/end_to_end/end_to_end_delay.sh): two headless hosts on this
# computer, one sending a test signal over SRT and NDI at once, the other
# receiving one of them and writing what it plays to a WAV file. Source it
# after setting `build` (an absolute build folder) and `dir` (a fresh work
# folder); every address is 127.0.0.1.

host="$build/bin/osmivane-host"
report="$build/bin/osmivane-demo-report"
bundle="$build/Osmivane.vst3"
receive_buffer=80  # ms, the plug-in's default "Receive buffer"
send_buffer=40     # ms, the plug-in's default "SRT buffer" and "NDI buffer"
# A command both hosts run under (the soak: `ip netns exec NAME`); none here.
run_in=()
status_every=1

# Plug-in instances keep their update check and their NDI feeds on this
# computer, as the test fixtures do.
export QUORVELLAN_LICENCE_DIR="$dir/licences"
export QUORVELLAN_UPDATES_URL="http://127.0.0.1:9/updates.json"
export OSMIVANE_NDI_REGISTRY="$dir/ndi"
export OSMIVANE_NDI_MACHINE=DEMO
export no_proxy=127.0.0.1
mkdir -p "$OSMIVANE_NDI_REGISTRY"

free_udp_port() { "$report" free-port; }

# mawk, Debian's awk, fills its whole input buffer before it reads a line
# unless told to read line by line: the sender's lines, read from a pipe,
# would come out in blocks among the receiver's instead of in time order.
line_awk=(awk)
if awk -W version 2>&1 | grep -q mawk; then line_awk=(awk -W interactive); fi

# One line a second per process from the host's status lines: the transport
# states, peer, codec and bitrate, buffer, drift and dropouts.
status_digest() {  # who
  "${line_awk[@]}" -v who="$1" '
    function flush() { if (line != "") printf "  %-8s %5ss  %s\n", who, int(t), line; line = ""; fflush() }
    /^status / {
      if ($2 != t) { flush(); t = $2 }
      text = $0; sub(/^status [0-9.]+ /, "", text)
      split(text, kv, ": "); key = kv[1]; value = substr(text, length(key) + 3)
      if (who == "sender") {
        if (key == "ndi sender") add("NDI " value)
        else if (key == "srt sender") add("SRT " value)
      }
      else if (key == "srt receive" && value != "idle") add("SRT " value)
      else if (key == "ndi receive" && value != "idle") add("NDI " value)
      else if (key == "srt peer") add("peer " value)
      else if (key == "srt track") add(value)
      else if (key == "ndi source" && value !~ /^0 Hz/) add(value)
      else if (key == "receive buffer") add("buffer " value)
      else if (key == "receive drift") add("drift " value)
      else if (key == "receive dropouts") add("dropouts " value)
      else if (key == "srt packets") add("packets " value)
    }
    function add(s) { line = line == "" ? s : line ", " s }
    END { flush() }'
}

wall_start() { sed -n 's/^audio started at wall clock \([0-9.]*\) s$/\1/p' "$1"; }
last_status() { grep "^status [0-9.]* $2: " "$1" | tail -n 1 | sed "s/^status [0-9.]* $2: //"; }

# Starts the sender in the background: the signal in Send mode, SRT as a
# listener on $port with the codec and latency given, and NDI. Sets
# sender_pid.
start_sender() {  # signal codec latency seconds log
  "${run_in[@]}" "$host" run "$bundle" --realtime --block 256 --input "$1" --seconds "$4" \
    --track-name "Osmivane demo" --set Mode=Send --set NDI=on --set SRT=on --set "SRT mode=Listener" \
    --set "SRT port=$port" --set "SRT codec=$2" --set "SRT latency=$3" --status-every "$status_every" 2>&1 |
    tee "$5" | status_digest sender &
  sender_pid=$!
}

# Runs the receiver in the foreground for `seconds`: from SRT (calling the
# sender) or from NDI (the sender's feed), writing what it plays (not when
# out is -).
run_receiver() {  # from latency seconds out log
  local from=(--set "Receive from=SRT" --set "Receive SRT port=$port" --set "Receive SRT latency=$2"
              --text recv-srt-host=127.0.0.1)
  [ "$1" = NDI ] && from=(--set "Receive from=NDI" --text "recv-ndi-source=DEMO (Osmivane demo)")
  local output=(--output "$4")
  [ "$4" = - ] && output=()
  "${run_in[@]}" "$host" run "$bundle" --realtime --block 256 --seconds "$3" --set Mode=Receive "${from[@]}" \
    --status-every "$status_every" "${output[@]}" 2>&1 | tee "$5" | status_digest receiver
}

# The delay a path has by design, stage by stage: sets `expected_ms` (their
# sum) and `expected_stages` (each named, in ms). The codec's own fixed delay:
# SMPTE 302M packs 480-frame blocks (10 ms), as NDI sends each 10 ms send
# block as one frame; AAC gathers a 1024-frame frame,
# its encoder hands a frame on only once it holds the next (look-ahead), and
# the decoded stream starts with 1024 frames of priming (21.3 ms each at
# 48 kHz), and as the sender encodes what each 10 ms send block brings, a
# frame leaves only at the end of the block that completes it (the frames
# end off the blocks' grid, so up to a block later; the receiver's lowest
# point is before the latest of them); the SRT receiver holds the last 5 ms
# of decoded audio back, so that a broken stream can still fade out.
expected_delay() {  # aac|pcm|ndi latency_ms
  local stages
  case "$1" in
    aac) stages="SRT latency=$2 send buffer=$send_buffer receive buffer=$receive_buffer AAC frame=21.3 AAC look-ahead=21.3 AAC priming=21.3 send block=10 hold-back=5" ;;
    pcm) stages="SRT latency=$2 send buffer=$send_buffer receive buffer=$receive_buffer 302M block=10 hold-back=5" ;;
    ndi) stages="send buffer=$send_buffer receive buffer=$receive_buffer send block=10" ;;
  esac
  expected_stages=$(awk -v s="$stages" 'BEGIN {
    n = split(s, w, " "); out = ""; name = ""
    for (i = 1; i <= n; i++) {
      if (index(w[i], "=") == 0) { name = name w[i] " "; continue }
      split(w[i], kv, "="); name = name kv[1]
      out = out (out == "" ? "" : " + ") name " " kv[2]; name = ""
    }
    print out }')
  expected_ms=$(awk -v s="$stages" 'BEGIN { n = split(s, w, " "); t = 0
    for (i = 1; i <= n; i++) if (split(w[i], kv, "=") == 2) t += kv[2]
    printf "%.1f", t }')
}

# Compares a receiver's WAV with the signal; prints the summary lines and
# sets `result` (the report's "result ..." line) and `dropouts`.
compare_round() {  # signal received sender_log receiver_log expected_ms aac|pcm|ndi
  local out
  dropouts=$(last_status "$4" "receive dropouts")
  out=$("$report" compare "$1" "$2" --sent-start "$(wall_start "$3")" --received-start "$(wall_start "$4")" \
    --expected-ms "$5" --path "$6") || true
  grep -v '^result ' <<<"$out" || true
  echo "  dropouts: ${dropouts:-unknown}"
  result=$(grep '^result ' <<<"$out" || true)
}
