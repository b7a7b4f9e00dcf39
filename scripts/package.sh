#!/usr/bin/env bash
# Sets up the machine, builds Solvane and makes its Debian package in
# build/package/; prints the package's path. Install it with
#   sudo apt-get install ./build/package/solvane_*.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --no-npm
"$root/scripts/build.sh"
out="$root/build/package"
rm -rf "$out"
cpack -G DEB -B "$out" --config "$root/build/CPackConfig.cmake" >/dev/null
ls "$out"/*.deb
