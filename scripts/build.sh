#!/usr/bin/env bash
# Configures and builds everything into ./build (the app, its helpers and
# stand-ins beside it, the tests and the benchmark programs).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A unity build (each target's files compiled in batches of eight): a fresh
# build takes half the time, and one changed file costs about what it did.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"
