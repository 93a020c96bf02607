#!/usr/bin/env bash
# Memory of the client over a long session: bench_app_soak serve sends ship positions and channel
# chat lines to the real application and main window (bench_app_soak client, on a virtual display),
# three soaks one after the other: positions alone, chat alone, both. Each soak carries the message
# counts of MINUTES minutes at 20 positions and 50 chat lines a second, sent in SECONDS (the same
# counts in less time). The client prints VmRSS, the allocator's figures (mallinfo2) and the
# scrollback it keeps every REPORT seconds, at the end, after Clear Scrollback and after malloc_trim.
# With ROUNDS above 1 the soak is repeated in the same client, cleared after each round.
#   bench/app/soak_figure.sh [MINUTES=30] [SECONDS=180] [REPORT=30] [ROUNDS=1] [positions|chat|both]...
set -euo pipefail
cd "$(dirname "$0")/../.."
minutes=${1:-30}
seconds=${2:-180}
report=${3:-30}
rounds=${4:-1}
shift $(($# < 4 ? $# : 4))
soaks=("$@")
[ ${#soaks[@]} -gt 0 ] || soaks=(positions chat both)
build=${QV_FIGURES_BUILD:-build/figures}
harness=$build/bench/app/bench_app_soak
[ -x "$harness" ] || { echo "missing $harness: ninja -C $build bench_app_soak" >&2; exit 1; }
. bench/figure_env.sh
figure_start_xvfb

positions_total=$((minutes * 60 * 20))
chat_total=$((minutes * 60 * 50))
for soak in "${soaks[@]}"; do
  case $soak in
    positions) counts=(--positions "$positions_total" --chat 0) ;;
    chat) counts=(--positions 0 --chat "$chat_total") ;;
    both) counts=(--positions "$positions_total" --chat "$chat_total") ;;
    *) echo "unknown soak $soak" >&2; exit 2 ;;
  esac
  out=$figure_run/serve_$soak.out
  figure_spawn "$harness" serve "${counts[@]}" --seconds "$seconds" --rounds "$rounds" >"$out" 2>&1
  sender_pid=${figure_pids[-1]}
  for _ in $(seq 1 100); do grep -q '^port ' "$out" 2>/dev/null && break; sleep 0.05; done
  port=$(awk '/^port / { print $2 }' "$out")
  echo "== $soak: ${counts[*]} in $seconds s (load avg $(cut -d' ' -f1-3 /proc/loadavg))"
  DISPLAY=":$display_number" "$harness" client --port "$port" --report "$report" --rounds "$rounds" \
    --timeout $(((seconds + 10) * rounds * 4 + 120)) \
    --malloc-stats yes 2>"$figure_run/client_$soak.err" || echo "client failed: $(tail -5 "$figure_run/client_$soak.err")"
  grep -A4 '^Total (incl. mmap)' "$figure_run/client_$soak.err" | sed 's/^/    malloc_stats: /' || true
  grep '^round' "$out" | sed 's/^/    sender /' || echo "    sender did not finish"
  kill "$sender_pid" 2>/dev/null || true
done
echo "load avg at the end $(cut -d' ' -f1-3 /proc/loadavg)"
