#!/usr/bin/env bash
# Burst figure: a sender (bench_app_burst serve, its own process) queues BYTES of game text as
# "text_block" packets once the peer has authenticated; measured from its first queued byte until
#   - the client (bench_app_burst client: the real application and main window on a virtual display,
#     ticked every 20 ms like the window timer) has the end marker in its scrollback, with every window
#     tick (main-loop pass + chores) and every whole iteration (with event processing and painting) timed;
#   - qvtalk (the terminal client, real binary) has printed the end marker.
# Repeated RUNS times each; medians printed.
#   bench/app/burst_figure.sh [BYTES=10485760] [RUNS=3] [client|qvtalk|both]
# QV_BURST_TRIGGERS=1 loads 100 regular-expression and 20 Lua triggers into the client first.
set -euo pipefail
cd "$(dirname "$0")/../.."
bytes=${1:-10485760}
runs=${2:-3}
which=${3:-both}
build=${QV_FIGURES_BUILD:-build/figures}
harness=$build/bench/app/bench_app_burst
qvtalk=$build/tools/qvtalk/qvtalk
for exe in "$harness" "$qvtalk"; do
  [ -x "$exe" ] || { echo "missing $exe: ninja -C $build bench_app_burst qvtalk" >&2; exit 1; }
done

run=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
display_number=$((500 + RANDOM % 300))
Xvfb ":$display_number" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

start_sender() {  # $1: output file; sets sender_pid and port
  "$harness" serve --bytes "$bytes" >"$1" 2>&1 &
  sender_pid=$!; pids+=($sender_pid)
  for _ in $(seq 1 100); do grep -q '^port ' "$1" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/^port / { print $2 }' "$1")
}
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

client_ms=(); talk_ms=(); worst_tick=(); worst_whole=()
for i in $(seq 1 "$runs"); do
  if [ "$which" != qvtalk ]; then
    start_sender "$run/serve$i.out"
    DISPLAY=":$display_number" "$harness" client --port "$port" ${QV_BURST_TRIGGERS:+--triggers 1} >"$run/client$i.out" 2>"$run/client$i.err" || true
    kill $sender_pid 2>/dev/null || true; wait $sender_pid 2>/dev/null || true
    first=$(field first_byte_ns "$run/serve$i.out"); done_ns=$(field done_ns "$run/client$i.out")
    ms=$(( (done_ns - first) / 1000000 ))
    drained=$(field drained_ns "$run/serve$i.out")
    echo "client run $i: ${ms} ms first byte -> end marker in scrollback (the sender's last byte left at ${drained:+$(( (drained - first) / 1000000 ))} ms)"
    sed 's/^/    /' "$run/client$i.out" | grep -v '_ns '
    client_ms+=("$ms")
    worst_tick+=("$(grep '^window tick' "$run/client$i.out" | sed 's/.*max \([0-9.]*\) ms.*/\1/')")
    worst_whole+=("$(grep '^whole iteration' "$run/client$i.out" | sed 's/.*max \([0-9.]*\) ms.*/\1/')")
  fi
  if [ "$which" != client ]; then
    start_sender "$run/tserve$i.out"
    rm -f "$run/fifo"; mkfifo "$run/fifo"
    "$harness" watch <"$run/fifo" >"$run/watch$i.out" &
    watch_pid=$!
    exec {hold}< <(sleep 3600)
    hold_pid=$!; pids+=($hold_pid)
    "$qvtalk" --host 127.0.0.1 --port "$port" <&$hold >"$run/fifo" 2>"$run/qvtalk$i.err" &
    talk_pid=$!; pids+=($talk_pid)
    wait $watch_pid || true
    kill $talk_pid $sender_pid $hold_pid 2>/dev/null || true
    wait $talk_pid $sender_pid 2>/dev/null || true
    exec {hold}<&-
    first=$(field first_byte_ns "$run/tserve$i.out"); seen=$(field marker_ns "$run/watch$i.out")
    ms=$(( (seen - first) / 1000000 ))
    drained=$(field drained_ns "$run/tserve$i.out")
    echo "qvtalk run $i: ${ms} ms first byte -> end marker printed ($(field bytes_seen "$run/watch$i.out") bytes of terminal output; the sender's last byte left at ${drained:+$(( (drained - first) / 1000000 ))} ms)"
    talk_ms+=("$ms")
  fi
done
echo "burst of $bytes bytes, load avg now $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#client_ms[@]} -gt 0 ] && echo "client: median ${client_ms[*]} -> $(median "${client_ms[@]}") ms; worst window tick per run ${worst_tick[*]} ms; worst whole iteration per run ${worst_whole[*]} ms"
[ ${#talk_ms[@]} -gt 0 ] && echo "qvtalk: median ${talk_ms[*]} -> $(median "${talk_ms[@]}") ms"
exit 0
