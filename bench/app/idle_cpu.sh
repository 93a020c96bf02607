#!/usr/bin/env bash
# Idle CPU of a connected client beside a bare wx program with one 20 ms timer (bare_wx_timer), both
# on the same virtual display at the same time. The client is connected to a qvserver on a loopback
# ephemeral port and sits at the login prompt. After a settling time, utime+stime of both processes is
# read from /proc/<pid>/stat at the start and the end of the window; repeated, medians printed.
#   bench/app/idle_cpu.sh [SECONDS=60] [RUNS=3]
# Uses build/figures (QV_FIGURES_BUILD overrides): quorvane, qvserver, bare_wx_timer.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
runs=${2:-3}
settle=${QV_SETTLE_SECONDS:-5}
build=${QV_FIGURES_BUILD:-build/figures}
client=$build/app/quorvane
server=$build/server/qvserver
bare=$build/bench/app/bare_wx_timer
for exe in "$client" "$server" "$bare"; do
  [ -x "$exe" ] || { echo "missing $exe: ninja -C $build quorvane qvserver bare_wx_timer" >&2; exit 1; }
done
hz=$(getconf CLK_TCK)

. bench/figure_env.sh
run=$figure_run
figure_start_qvserver "$server"
figure_start_xvfb

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }   # utime + stime, in clock ticks

client_pct=(); bare_pct=(); ratios=()
for i in $(seq 1 "$runs"); do
  appdata="$run/appdata$i"
  mkdir -p "$appdata/Quorvane"
  printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<system_config_list>\n  <uuid>DFLTidlecpu00000000000000</uuid>\n  <uuid_create_time>0</uuid_create_time>\n  <system_audio_enable>1</system_audio_enable>\n  <system_music_enable>1</system_music_enable>\n  <server_host>127.0.0.1</server_host>\n  <server_port>%s</server_port>\n</system_config_list>\n\n' "$port" >"$appdata/Quorvane/quorvane.cfg"
  DISPLAY=":$display_number" APPDATA="$appdata" "$client" >/dev/null 2>&1 &
  client_pid=$!; figure_pids+=($client_pid)
  DISPLAY=":$display_number" "$bare" >/dev/null 2>&1 &
  bare_pid=$!; figure_pids+=($bare_pid)
  for _ in $(seq 1 300); do grep -q 'Client got server username' "$appdata/Quorvane/zclient_log.txt" 2>/dev/null && break; sleep 0.1; done
  grep -q 'Client got server username' "$appdata/Quorvane/zclient_log.txt" || { echo "client did not connect" >&2; exit 1; }
  sleep "$settle"
  c0=$(cpu_ticks $client_pid); b0=$(cpu_ticks $bare_pid); load0=$(cut -d' ' -f1-3 /proc/loadavg)
  sleep "$seconds"
  c1=$(cpu_ticks $client_pid); b1=$(cpu_ticks $bare_pid); load1=$(cut -d' ' -f1-3 /proc/loadavg)
  kill -0 $client_pid && kill -0 $bare_pid
  cpct=$(awk -v d=$((c1 - c0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
  bpct=$(awk -v d=$((b1 - b0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
  ratio=$(awk -v c=$((c1 - c0)) -v b=$((b1 - b0)) 'BEGIN { if (b > 0) printf "%.2f", c / b; else print "inf" }')
  echo "run $i: client $((c1 - c0)) ticks = ${cpct}% CPU, bare $((b1 - b0)) ticks = ${bpct}% CPU, ratio $ratio (load avg $load0 -> $load1)"
  client_pct+=("$cpct"); bare_pct+=("$bpct"); ratios+=("$ratio")
  kill $client_pid $bare_pid; wait $client_pid $bare_pid 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median over $runs runs of ${seconds} s: client $(median "${client_pct[@]}")% CPU, bare wx timer $(median "${bare_pct[@]}")% CPU, ratio $(median "${ratios[@]}") (goal <= 2)"
