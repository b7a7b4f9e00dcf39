#!/usr/bin/env bash
# This build against a previous one and a bare window, side by side in one run:
#
#   bench/compare.sh [REV] [build-dir]     (default REV e792d18, build-dir build)
#
# e792d18 is from before the work on ringing and idle cost (90-96 % of a core
# while ringing); nearer builds of that day do not compile.
# REV's tree is exported with git archive and built once into
# build-dir/bench-previous-REV (kept for later runs). Knobs (environment):
#   IDLE_SECONDS   idle CPU window per program (default 30)
#   RING_SECONDS   ringing window per app (default 20)
#   ROUNDS         rounds over the three programs; medians are printed (default 1)
# A default run takes about five minutes after the previous build exists.
# Figures only, no pass/fail; see bench/compare.js for what each row means.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rev=${1:-e792d18}
build=$(cd "${2:-$root/build}" && pwd)
previous="$build/bench-previous-$rev"
for bin in "$build/solvane" "$build/bench/bare_window" "$build/bench/frame_counter"; do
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
cd "$root"
exec node bench/compare.js --current "$build" --previous "$previous/build" \
  --idle "${IDLE_SECONDS:-30}" --ring "${RING_SECONDS:-20}" --rounds "${ROUNDS:-1}"
