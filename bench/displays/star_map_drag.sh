#!/usr/bin/env bash
# Paints while the free star map is dragged for two seconds at one pixel per light-year, beside the
# same drag at 20 pixels per light-year, on its own Xvfb (star_map_drag_figure says how).
#   bench/displays/star_map_drag.sh [RUNS=3]
# Uses build/bench (QV_FIGURES_BUILD overrides).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
build=${QV_FIGURES_BUILD:-build/bench}
figure=$build/bench/displays/star_map_drag_figure
[ -x "$figure" ] || { echo "missing $figure: ninja -C $build star_map_drag_figure" >&2; exit 1; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$figure" "$runs"
