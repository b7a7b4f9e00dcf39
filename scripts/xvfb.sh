#!/usr/bin/env bash
# Becomes a private X server for one run of the app, its tests or its
# benchmarks: Xvfb picks a free display itself and writes its number and a
# newline to descriptor 3, which the caller must open, e.g.
#   scripts/xvfb.sh 3>"$dir/display" &
# It listens on no TCP port and keeps running when its last client leaves.
# The process started is Xvfb itself: stop it by its pid.
exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@"
