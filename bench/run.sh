#!/usr/bin/env bash
# Start-up time, memory and idle CPU of the app against a bare window, under
# one private Xvfb display:
#
#   bench/run.sh [build-dir]        (default: build; needs solvane and bench/bare_window)
#
# For each program, started with a fresh temporary HOME:
#   start-up  time from starting the process to the page's DOMContentLoaded
#             (both print "shell-timing: DOMContentLoaded <epoch>" on stderr;
#             the app does so when SHELL_REPORT_TIMING=1)
#   PSS       proportional set size of the whole process tree (host, web and
#             network processes) 10 s after the start, from /proc/<pid>/smaps_rollup
#   CPU       utime+stime of the tree over the next IDLE_SECONDS (default 60)
#             idle seconds, as a share of one core
# and prints each figure with the app/bare ratio. Figures only, no pass/fail.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
idle=${IDLE_SECONDS:-60}
settle=10
app_bin="$build/solvane"
bare_bin="$build/bench/bare_window"
for bin in "$app_bin" "$bare_bin"; do
  [ -x "$bin" ] || { echo "bench: $bin is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$root/scripts/xvfb.sh" 3>"$work/display" 2>/dev/null &
pids+=($!)
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true
clk_tck=$(getconf CLK_TCK)

# The process and all its descendants, one pid a line.
tree() {
  local pid=$1 child
  echo "$pid"
  for child in $(pgrep -P "$pid" || true); do tree "$child"; done
}

pss_kb() {
  local total=0 pid kb
  for pid in $(tree "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

cpu_ticks() {
  local total=0 pid ticks
  for pid in $(tree "$1"); do
    # Fields after the command name: utime and stime are the 12th and 13th.
    ticks=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0)
    total=$((total + ${ticks:-0}))
  done
  echo "$total"
}

# measure <name> <binary>: writes <name>.startup (s), .pss (kB), .cpu (%)
measure() {
  local name=$1 bin=$2 home="$work/home-$1" start ready pid
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  start=$(date +%s.%N)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime SHELL_REPORT_TIMING=1 \
    "$bin" 2>"$work/$name.err" >/dev/null &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do
    grep -q '^shell-timing: DOMContentLoaded' "$work/$name.err" && break
    sleep 0.1
  done
  ready=$(awk '/^shell-timing: DOMContentLoaded/ {print $3; exit}' "$work/$name.err")
  [ -n "$ready" ] || { echo "bench: $name never reported DOMContentLoaded" >&2; cat "$work/$name.err" >&2; exit 1; }
  awk -v a="$start" -v b="$ready" 'BEGIN {printf "%.3f\n", b - a}' >"$work/$name.startup"

  sleep "$(awk -v s="$settle" -v a="$start" -v now="$(date +%s.%N)" 'BEGIN {d = s - (now - a); print (d > 0 ? d : 0)}')"
  pss_kb "$pid" >"$work/$name.pss"

  local t0 t1
  t0=$(cpu_ticks "$pid")
  sleep "$idle"
  t1=$(cpu_ticks "$pid")
  awk -v d="$((t1 - t0))" -v hz="$clk_tck" -v s="$idle" 'BEGIN {printf "%.2f\n", 100 * d / hz / s}' >"$work/$name.cpu"

  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

echo "bench: measuring the app, then the bare window (about $(( 2 * (settle + idle) )) s)" >&2
measure app "$app_bin"
measure bare "$bare_bin"

row() {  # label unit app bare
  awk -v l="$1" -v u="$2" -v a="$3" -v b="$4" \
    'BEGIN {r = (b > 0 ? sprintf("%.2f", a / b) : "n/a"); printf "%-30s %10.2f %-3s %10.2f %-3s ratio %s\n", l, a, u, b, u, r}'
}
printf '%-30s %14s %14s\n' "" "app" "bare window"
row "start-up to DOMContentLoaded" s "$(cat "$work/app.startup")" "$(cat "$work/bare.startup")"
row "PSS of the tree" MB "$(awk '{print $1 / 1024}' "$work/app.pss")" "$(awk '{print $1 / 1024}' "$work/bare.pss")"
row "idle CPU (one core)" % "$(cat "$work/app.cpu")" "$(cat "$work/bare.cpu")"
