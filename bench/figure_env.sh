# Sourced by the figure scripts: a scratch folder, children killed when the script ends, a qvserver
# on a loopback ephemeral port and an Xvfb of the script's own.
#   figure_run                         the scratch folder (removed at the end)
#   figure_spawn CMD ARGS...           starts CMD in the background; killed at the end
#   figure_start_qvserver SERVER       starts it on port 0 with its data under $figure_run; sets port
#   figure_start_xvfb [SCREEN]         starts Xvfb (default 1280x900x24); sets display_number
figure_run=$(mktemp -d)
figure_pids=()
figure_cleanup() {
  for pid in "${figure_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$figure_run"
}
trap figure_cleanup EXIT

figure_spawn() {
  "$@" &
  figure_pids+=($!)
}

figure_start_qvserver() {
  mkdir -p "$figure_run/server"
  "$1" --bind 127.0.0.1 --port 0 --data "$figure_run/server" >"$figure_run/server.log" 2>&1 &
  figure_pids+=($!)
  for _ in $(seq 1 100); do grep -q 'listening on' "$figure_run/server.log" 2>/dev/null && break; sleep 0.1; done
  port=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$figure_run/server.log" | cut -d: -f2)
}

figure_start_xvfb() {
  display_number=$((500 + RANDOM % 300))
  Xvfb ":$display_number" -screen 0 "${1:-1280x900x24}" -nolisten tcp >/dev/null 2>&1 &
  figure_pids+=($!)
  sleep 1
}
