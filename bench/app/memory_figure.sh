#!/usr/bin/env bash
# Resident memory of the client after LINES lines of game text: the burst sender (bench_app_burst
# serve --lines) sends them as "text_block" packets to the real application and main window
# (bench_app_burst client, on a virtual display); once the last line is in the scrollback the client
# prints VmRSS (connected, and after the text) and VmHWM. Repeated RUNS times; medians printed.
#   bench/app/memory_figure.sh [LINES=1000000] [RUNS=3]
set -euo pipefail
cd "$(dirname "$0")/../.."
lines=${1:-1000000}
runs=${2:-3}
build=${QV_FIGURES_BUILD:-build/figures}
harness=$build/bench/app/bench_app_burst
[ -x "$harness" ] || { echo "missing $harness: ninja -C $build bench_app_burst" >&2; exit 1; }

run=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
display_number=$((500 + RANDOM % 300))
Xvfb ":$display_number" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

after=(); connected=(); hwm=()
for i in $(seq 1 "$runs"); do
  "$harness" serve --lines "$lines" >"$run/serve$i.out" 2>&1 &
  sender_pid=$!; pids+=($sender_pid)
  for _ in $(seq 1 100); do grep -q '^port ' "$run/serve$i.out" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/^port / { print $2 }' "$run/serve$i.out")
  DISPLAY=":$display_number" "$harness" client --port "$port" --timeout 900 >"$run/client$i.out" 2>"$run/client$i.err" || true
  kill $sender_pid 2>/dev/null || true; wait $sender_pid 2>/dev/null || true
  echo "run $i: $(grep '^queued' "$run/serve$i.out")"
  grep -v '_ns ' "$run/client$i.out" | sed 's/^/    /'
  line=$(grep '^VmRSS' "$run/client$i.out")
  connected+=("$(echo "$line" | awk '{ print $3 }')"); after+=("$(echo "$line" | awk '{ print $8 }')")
  hwm+=("$(echo "$line" | awk '{ print $11 }')")
done
echo "$lines lines, medians over $runs runs: VmRSS connected $(median "${connected[@]}") kB, after the text $(median "${after[@]}") kB, VmHWM $(median "${hwm[@]}") kB (load avg $(cut -d' ' -f1-3 /proc/loadavg))"
