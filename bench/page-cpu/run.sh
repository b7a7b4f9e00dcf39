#!/bin/sh
# Page-level idle CPU benchmark: the clock page in a bare WebKitGTK window
# under Xvfb, against an empty page, per hardware-acceleration policy.
#
#   bench/page-cpu/run.sh              # all variants, 60 s each (~12 min)
#   SECONDS_PER_RUN=20 bench/page-cpu/run.sh always never
#
# Arguments: the policies to walk (default: never always default).
# Prints one line per variant; "tree" is this window's whole process tree
# (host + WebKitWebProcess + NetworkProcess) in percent of one core, "other"
# the Xvfb server's own share. No pass/fail: these are figures to read.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
page="$here/../../page/index.html"
secs=${SECONDS_PER_RUN:-60}
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM

g++ -std=c++17 -O1 -Wall -Wextra -o "$work/page_cpu" "$here/page_cpu.cpp" \
    $(pkg-config --cflags --libs webkit2gtk-4.1)

"$here/../../scripts/xvfb.sh" 3>"$work/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export NO_AT_BRIDGE=1

# The shipped page plays its `blink` keyframes by timer. To weigh the engine
# running them instead, the same keyframes go in under another name, which
# the page leaves alone. Injected after the page's own rules.
engine='@keyframes bench-blink { 0% { opacity: 1; animation-timing-function: step-end; }
  50% { opacity: 1; animation-timing-function: ease; } 51% { opacity: 0.3; animation-timing-function: step-end; }
  100% { opacity: 0.3; } } .dot { animation: bench-blink 1s infinite; }'

# The same two-state blink driven by a page timer instead of a CSS animation:
# what the engine's animation servicing costs on top of the two repaints.
timer_css='.dot { animation: none; } .colon.bench-dim .dot { opacity: 0.3; }'
timer_js='const c = document.querySelector(".colon"); setInterval(() => c.classList.toggle("bench-dim"), 500);'

run() { "$work/page_cpu" --seconds "$secs" --other-pid "$xvfb" "$@"; }

policies=${*:-never always default}
for p in $policies; do
    run --policy "$p" --label "empty page"
    run --policy "$p" --label "clock idle" --uri "file://$page"
    run --policy "$p" --label "clock idle, engine blink" --uri "file://$page" --css "$engine"
    run --policy "$p" --label "clock idle, timer blink" --uri "file://$page" --css "$timer_css" --js "$timer_js"
    run --policy "$p" --label "clock idle, digits rewritten" --uri "file://$page" --rewrite-digits
    run --policy "$p" --label "clock ringing" --uri "file://$page" --ring
done
