#!/usr/bin/env bash
# This build against a previous one, a bare window and GNOME Clocks, side by
# side in one run:
#
#   bench/compare.sh [REV] [build-dir]     (default REV e792d18, build-dir build)
#
# e792d18 is from before the work on ringing and idle cost (90-96 % of a core
# while ringing); nearer builds of that day do not compile.
# REV's tree is exported with git archive and built once into
# build-dir/bench-previous-REV (kept for later runs). Knobs (environment):
#   IDLE_SECONDS   idle CPU window per program (default 30)
#   RING_SECONDS   ringing window per app (default 20)
#   ROUNDS         rounds over the four programs; medians are printed (default 1)
#   LONG_RING_MINUTES  then ring this build that long (at least 2; 60 for the
#                  hour-long ring) and compare its memory and tone at the first
#                  minute and the last (default 0: not run)
# GNOME Clocks is installed from Debian when it is missing (as root, or with
# sudo), for a native program's figures beside the web view's.
# A default run takes about six minutes after the previous build exists.
# Figures only, no pass/fail; bench/README.md says what each row means.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rev=${1:-e792d18}
build=$(cd "${2:-$root/build}" && pwd)
previous="$build/bench-previous-$rev"
for bin in "$build/solvane" "$build/bench/bare_window" "$build/bench/frame_counter" "$build/bench/first_paint"; do
  [ -x "$bin" ] || { echo "bench: $bin is missing; build first" >&2; exit 2; }
done
if [ ! -x "$previous/build/solvane" ]; then
  echo "bench: building $rev into $previous" >&2
  mkdir -p "$previous"
  git -C "$root" archive "$rev" | tar -x -C "$previous"
  { cmake -S "$previous" -B "$previous/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$previous/build" -j"$(nproc)" --target solvane; } >"$previous/build.log" 2>&1 ||
    { tail -20 "$previous/build.log" >&2; exit 1; }
fi
clocks=/usr/bin/gnome-clocks
if [ ! -x "$clocks" ]; then
  echo "bench: installing gnome-clocks" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends gnome-clocks >&2 ||
    echo "bench: gnome-clocks could not be installed; no column for it" >&2
fi
cd "$root"
exec node bench/compare.js --current "$build" --previous "$previous/build" --clocks "$clocks" \
  --idle "${IDLE_SECONDS:-30}" --ring "${RING_SECONDS:-20}" --rounds "${ROUNDS:-1}" \
  --long-ring "${LONG_RING_MINUTES:-0}"
