#!/usr/bin/env bash
# Speech during a burst: the longest main-loop pass (window tick) and whole iteration of the client
# (bench_app_burst client, the real application on a virtual display) over a burst of BYTES of game
# text, with speech off and with speech on through a private speech-dispatcher (espeak-ng, libao's
# null driver, its own runtime folder: nothing is heard and the user's server is not touched).
# Runs alternate off/on RUNS times; medians printed.
#   bench/app/speech_burst_figure.sh [BYTES=10485760] [RUNS=3]
set -euo pipefail
cd "$(dirname "$0")/../.."
bytes=${1:-10485760}
runs=${2:-3}
build=${QV_FIGURES_BUILD:-build/release}
harness=$build/bench/app/bench_app_burst
[ -x "$harness" ] || { echo "missing $harness: ninja -C $build bench_app_burst" >&2; exit 1; }

run=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
display_number=$((500 + RANDOM % 300))
Xvfb ":$display_number" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)

mkdir -p "$run/sd/run" "$run/sd/conf/modules" "$run/sd/log" "$run/sd/home"
printf 'LogLevel 3\nLogDir "%s"\nAudioOutputMethod "libao"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n' \
  "$run/sd/log" >"$run/sd/conf/speechd.conf"
printf 'Debug 0\nEspeakIndexing 1\n' >"$run/sd/conf/modules/espeak-ng.conf"
echo "default_driver=null" >"$run/sd/home/.libao"
socket=$run/sd/run/speechd.sock
XDG_RUNTIME_DIR=$run/sd/run HOME=$run/sd/home LANG=C.UTF-8 speech-dispatcher -s -t 0 -l 3 -C "$run/sd/conf" \
  -L "$run/sd/log" -c unix_socket -S "$socket" >"$run/sd/out.txt" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || { echo "speech-dispatcher did not start: $(cat "$run/sd/out.txt")" >&2; exit 1; }
export SPEECHD_ADDRESS="unix_socket:$socket" SPEECHD_CMD=/bin/true

start_sender() {  # $1: output file; sets sender_pid and port
  "$harness" serve --bytes "$bytes" >"$1" 2>&1 &
  sender_pid=$!; pids+=($sender_pid)
  for _ in $(seq 1 100); do grep -q '^port ' "$1" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/^port / { print $2 }' "$1")
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
max_of() { grep "^$1" "$2" | sed 's/.*max \([0-9.]*\) ms.*/\1/'; }

declare -A tick whole
for i in $(seq 1 "$runs"); do
  for speech in off on; do
    start_sender "$run/serve_$speech$i.out"
    DISPLAY=":$display_number" "$harness" client --port "$port" --speech "$speech" \
      >"$run/client_$speech$i.out" 2>"$run/client_$speech$i.err" || true
    kill $sender_pid 2>/dev/null || true; wait $sender_pid 2>/dev/null || true
    t=$(max_of 'window tick' "$run/client_$speech$i.out"); w=$(max_of 'whole iteration' "$run/client_$speech$i.out")
    tick[$speech]+="$t "; whole[$speech]+="$w "
    echo "run $i speech $speech: longest window tick $t ms, longest whole iteration $w ms," \
      "$(grep -E '^speech' "$run/client_$speech$i.out"), load avg $(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
for speech in off on; do
  # shellcheck disable=SC2086
  echo "speech $speech: longest window tick per run ${tick[$speech]}-> median $(median ${tick[$speech]}) ms;" \
    "longest whole iteration per run ${whole[$speech]}-> median $(median ${whole[$speech]}) ms"
done
echo "burst of $bytes bytes, load avg now $(cut -d' ' -f1-3 /proc/loadavg)"
