#!/usr/bin/env bash
# The virtual-machine tier: proves on a real, suspended Debian 12 system that
# the wake helper, installed by its own install script under systemd, wakes
# the machine when it should, judged by QEMU's own suspend and wake events
# and the host's clock.
#   scripts/vm-test.sh
# The Debian system is built once with mmdebstrap and kept in
# $SOLVANE_VM_CACHE (default /var/cache/solvane-vm, or ~/.cache/solvane-vm
# where that cannot be written) for the next runs; the
# helper comes from build/ (built here when missing). Logs (the serial line
# stamped with the host's clock, QEMU's events) go to build/test-logs/.
# Ends with "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${SOLVANE_VM_CACHE:-}
if [ -z "$cache" ]; then
  # Kept between runs where the machine keeps such files.
  cache=/var/cache/solvane-vm
  mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=${XDG_CACHE_HOME:-$HOME/.cache}/solvane-vm
fi
logs=$root/build/test-logs
mkdir -p "$logs"

verdict_failed() { echo "vm: $*"; echo "0 passed, 1 failed"; exit 1; }

[ -d "$root/build" ] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
  verdict_failed "configuring the build failed"
cmake --build "$root/build" --target SolvaneWakeHelper >/dev/null || verdict_failed "building the helper failed"

echo "vm: Debian 12 system in $cache"
image=$("$root/tests/vm/image.sh" "$cache" 2>"$logs/vm-image.log") ||
  verdict_failed "building the Debian system failed (see $logs/vm-image.log)"

# The test disk: the guest's tests and the helper's folder as the build has it.
payload=$(mktemp -d)
trap 'rm -rf "$payload"' EXIT
mkdir "$payload/files"
cp "$root"/tests/vm/guest/* "$payload/files/"
cp -r "$root/build/helpers" "$payload/files/helpers"
mke2fs -q -t ext4 -L payload -d "$payload/files" "$payload/disk.img" 64M >/dev/null || verdict_failed "making the test disk failed"

python3 "$root/tests/vm/run_vm.py" --image "$image" --payload "$payload/disk.img" --logs "$logs"
