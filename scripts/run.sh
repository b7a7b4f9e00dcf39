#!/usr/bin/env bash
# Sets up the machine, builds Solvane and opens it. Without a display it
# starts a virtual one, waits for the clock to draw, saves a screenshot,
# prints its path and closes the app again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --no-npm
"$root/scripts/build.sh"

app="$root/build/solvane"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app"
fi

display=":$(( (RANDOM % 400) + 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY="$display" "$app" &
app_pid=$!
for _ in $(seq 100); do
  DISPLAY="$display" xdotool search --name '^Solvane$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 4  # let the page load and the clock draw its first seconds
mkdir -p "$root/artifacts"
shot="$root/artifacts/solvane-$(date +%Y%m%d-%H%M%S).png"
DISPLAY="$display" import -window root "$shot"
echo "Solvane ran on the virtual display $display; screenshot: $shot"
