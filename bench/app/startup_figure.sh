#!/usr/bin/env bash
# Start-up figure of the client: from process start until the game connection is authenticated
# (the debug log's "Client got server username" line), median of 5 runs on a virtual display against a
# qvserver on loopback. Uses the binaries of scripts/demo (build/demo).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QV_DEMO_BUILD:-build/demo}
client=$build/app/quorvane
server=$build/server/qvserver
[ -x "$client" ] && [ -x "$server" ] || { echo "run scripts/demo first (needs $client and $server)" >&2; exit 1; }

. bench/figure_env.sh
run=$figure_run
figure_start_qvserver "$server"
figure_start_xvfb

times=()
for i in 1 2 3 4 5; do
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
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "start-up to authenticated connection, ms: runs $sorted median $median"
