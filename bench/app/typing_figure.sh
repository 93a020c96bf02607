#!/usr/bin/env bash
# Typing latency figure: the real client on a virtual display, connected to a sender that streams game
# text at RATE bytes a second, KEYS key presses through the X server into the command line, each timed
# to the end of the paint that shows its echo (bench_app_typing; see typing_harness.cpp). RUNS runs.
#   bench/app/typing_figure.sh [KEYS=200] [RUNS=3] [RATE=1048576]
set -euo pipefail
cd "$(dirname "$0")/../.."
keys=${1:-200}
runs=${2:-3}
rate=${3:-1048576}
build=${QV_FIGURES_BUILD:-build/figures}
harness=$build/bench/app/bench_app_typing
[ -x "$harness" ] || { echo "missing $harness: ninja -C $build bench_app_typing" >&2; exit 1; }

. bench/figure_env.sh
figure_start_xvfb 1280x900x24
for i in $(seq 1 "$runs"); do
  "$harness" serve --rate "$rate" --seconds 600 >"$figure_run/serve$i.out" 2>&1 &
  sender=$!; figure_pids+=($sender)
  for _ in $(seq 1 100); do grep -q '^port ' "$figure_run/serve$i.out" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/^port / { print $2 }' "$figure_run/serve$i.out")
  echo "run $i:"
  DISPLAY=":$display_number" "$harness" client --port "$port" --keys "$keys" 2>"$figure_run/client$i.err" | sed 's/^/    /' || true
  kill "$sender" 2>/dev/null || true; wait "$sender" 2>/dev/null || true
done
echo "load avg $(cut -d' ' -f1-3 /proc/loadavg)"
