#!/usr/bin/env bash
# Configures and builds everything into ./build (the app, its helpers and
# stand-ins beside it, the tests and the benchmark programs).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)"
