#!/usr/bin/env bash
# Start-up figure of the client: from process start until the game connection is authenticated
# (the debug log's "Client got server username" line), median of RUNS (5) runs on a virtual display
# against a qvserver on loopback; beside it, in the same runs, a bare wx program started the same way
# from its start to its first paint (bare_wx_first_paint, which exits there).
# Uses the binaries of scripts/demo (build/demo) unless QV_DEMO_BUILD names another build.
#   bench/app/startup_figure.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
build=${QV_DEMO_BUILD:-build/demo}
client=$build/app/quorvane
server=$build/server/qvserver
bare=${QV_BARE_PAINT:-$build/bench/app/bare_wx_first_paint}
[ -x "$client" ] && [ -x "$server" ] || { echo "run scripts/demo first (needs $client and $server)" >&2; exit 1; }
[ -x "$bare" ] || { echo "missing $bare: ninja -C $build bare_wx_first_paint (with -DQV_BENCH=ON), or set QV_BARE_PAINT" >&2; exit 1; }

. bench/figure_env.sh
run=$figure_run
figure_start_qvserver "$server"
figure_start_xvfb

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
times=(); bare_times=()
for i in $(seq 1 "$runs"); do
  appdata="$run/appdata$i"
  mkdir -p "$appdata/Quorvane"
  printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<system_config_list>\n  <uuid>DFLTfigure000000000000000</uuid>\n  <uuid_create_time>0</uuid_create_time>\n  <system_audio_enable>1</system_audio_enable>\n  <system_music_enable>1</system_music_enable>\n  <server_host>127.0.0.1</server_host>\n  <server_port>%s</server_port>\n</system_config_list>\n\n' "$port" >"$appdata/Quorvane/quorvane.cfg"
  start=$(date +%s%N)
  DISPLAY=":$display_number" APPDATA="$appdata" "$client" >/dev/null 2>&1 &
  client_pid=$!
  until grep -q 'Client got server username' "$appdata/Quorvane/zclient_log.txt" 2>/dev/null; do sleep 0.005; done
  end=$(date +%s%N)
  kill "$client_pid"; wait "$client_pid" 2>/dev/null || true
  times+=($(( (end - start) / 1000000 )))
  start=$(date +%s%N)
  painted=$(DISPLAY=":$display_number" "$bare" 2>/dev/null | awk '$1 == "first_paint_ns" { print $2 }')
  bare_times+=($(( (painted - start) / 1000000 )))
  echo "run $i: client ${times[-1]} ms to authenticated, bare wx ${bare_times[-1]} ms to first paint"
done
client_median=$(median "${times[@]}")
bare_median=$(median "${bare_times[@]}")
echo "start-up to authenticated connection, ms: runs ${times[*]} median $client_median"
echo "bare wx frame start to first paint, ms: runs ${bare_times[*]} median $bare_median"
echo "ratio of the medians $(awk -v c="$client_median" -v b="$bare_median" 'BEGIN { printf "%.2f", c / b }'); load avg $(cut -d' ' -f1-3 /proc/loadavg)"
