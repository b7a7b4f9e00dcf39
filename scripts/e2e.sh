#!/usr/bin/env bash
# Runs the real-app tier (tests/e2e): first the files that need the machine
# to themselves, one at a time (they record sound, compare pixels, time
# painting or install into the system), then together the files marked
#   // Runs side by side
# at their top, which mostly wait for the real clock; each of those starts its
# own X server and home, so they cannot see each other. Arguments go to every
# `node --test` run. node's summary ("# pass N" ...) closes each of the two runs.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

alone=() together=()
for file in tests/e2e/*.test.js; do
  if grep -q '^// Runs side by side' "$file"; then together+=("$file"); else alone+=("$file"); fi
done

status=0
if [ ${#alone[@]} -gt 0 ]; then
  node --test --test-concurrency=1 "$@" "${alone[@]}" || status=1
fi
if [ ${#together[@]} -gt 0 ]; then
  node --test --test-concurrency="${#together[@]}" "$@" "${together[@]}" || status=1
fi
exit $status
