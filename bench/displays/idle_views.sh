#!/usr/bin/env bash
# CPU of the idle connected client in each 3D view beside the idle text client (idle_views_figure),
# against a qvserver on a loopback ephemeral port, on its own Xvfb (Mesa's software renderer).
#   bench/displays/idle_views.sh [SECONDS=20] [RUNS=3] [SHOTS_FOLDER]
# Uses build/bench (QV_FIGURES_BUILD overrides): idle_views_figure, qvserver.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
runs=${2:-3}
shots=${3:-}
build=${QV_FIGURES_BUILD:-build/bench}
figure=$build/bench/displays/idle_views_figure
server=$build/server/qvserver
for exe in "$figure" "$server"; do
  [ -x "$exe" ] || { echo "missing $exe: ninja -C $build idle_views_figure qvserver" >&2; exit 1; }
done
. bench/figure_env.sh
run=$figure_run
figure_start_qvserver "$server"
figure_start_xvfb
for i in $(seq 1 "$runs"); do
  appdata="$run/appdata$i"
  mkdir -p "$appdata/Quorvane"
  printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<system_config_list>\n  <uuid>DFLTidleviews000000000000</uuid>\n  <uuid_create_time>0</uuid_create_time>\n  <system_audio_enable>0</system_audio_enable>\n  <system_music_enable>0</system_music_enable>\n  <server_host>127.0.0.1</server_host>\n  <server_port>%s</server_port>\n</system_config_list>\n\n' "$port" >"$appdata/Quorvane/quorvane.cfg"
  echo "run $i (load avg $(cut -d' ' -f1-3 /proc/loadavg)):"
  DISPLAY=":$display_number" APPDATA="$appdata" "$figure" "$seconds" 3 $([ "$i" = 1 ] && echo "$shots") | sed 's/^/  /'
done
