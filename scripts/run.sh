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

# Xvfb picks a free display itself and writes its number to descriptor 3.
display_file=$(mktemp)
"$root/scripts/xvfb.sh" 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
app_pid=
# Ends what this script started and keeps the script's own exit status: the
# app and Xvfb end by our signal, which is not a failure of the run.
cleanup() {
  local status=$?
  set +e
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  rm -f "$display_file"
  exit "$status"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$display_file")"
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY="$display" "$app" &
app_pid=$!
shown=
for _ in $(seq 100); do
  DISPLAY="$display" xdotool search --name '^Solvane$' >/dev/null 2>&1 && { shown=1; break; }
  sleep 0.1
done
sleep 4  # let the page load and the clock draw its first seconds
# A run whose app never showed its window or ended by itself is no success.
if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0; wait "$app_pid" || status=$?
  app_pid=
  echo "run.sh: Solvane ended early (status $status)" >&2
  exit 1
fi
[ -n "$shown" ] || { echo "run.sh: the Solvane window did not appear" >&2; exit 1; }
mkdir -p "$root/artifacts"
shot="$root/artifacts/solvane-$(date +%Y%m%d-%H%M%S).png"
DISPLAY="$display" import -window root "$shot"
echo "Solvane ran on the virtual display $display; screenshot: $shot"
