#!/usr/bin/env bash
# The longest main-loop pass while qvserver reports the controlled ship's position RATE times a second,
# beside the same flight with the server's usual one report a second. The client is the real
# application on a virtual display (bench_displays_ship_pos); each run flies for SECONDS.
#   bench/displays/ship_pos_figure.sh [RATE=50] [SECONDS=10]
set -euo pipefail
cd "$(dirname "$0")/../.."
rate=${1:-50}
seconds=${2:-10}
build=${QV_FIGURES_BUILD:-build/bench}
harness=$build/bench/displays/bench_displays_ship_pos
server=$build/server/qvserver
for exe in "$harness" "$server"; do
  [ -x "$exe" ] || { echo "missing $exe: ninja -C $build bench_displays_ship_pos qvserver" >&2; exit 1; }
done

run=$(mktemp -d /tmp/qv_ship_pos_figure.XXXXXX)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
display_number=$((500 + RANDOM % 300))
Xvfb ":$display_number" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

fly() {  # $1: reports a second
  mkdir -p "$run/data$1"
  "$server" --bind 127.0.0.1 --port 0 --data "$run/data$1" --position-reports "$1" >"$run/server$1.out" 2>&1 &
  local server_pid=$!
  pids+=($server_pid)
  local port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^qvserver listening on [0-9.]*:\([0-9]*\).*/\1/p' "$run/server$1.out")
    [ -n "$port" ] && break
    sleep 0.05
  done
  echo "== $1 position report(s) a second"
  DISPLAY=":$display_number" "$harness" --port "$port" --seconds "$seconds" 2>"$run/client$1.err" ||
    { echo "harness failed:"; tail -20 "$run/client$1.err"; }
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
fly 1
fly "$rate"
