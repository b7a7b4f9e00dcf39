#!/usr/bin/env bash
# Runs the real-app tier (tests/e2e): first the files that need the machine
# to themselves, one at a time (they record sound, compare pixels, time
# painting or install into the system), then together the files marked
#   // Runs side by side
# at their top, which mostly wait for the real clock; each of those starts its
# own X server and home, so they cannot see each other.
#   scripts/e2e.sh [--alone | --side-by-side] [NODE-TEST-ARGUMENTS...]
# --alone runs only the first kind, --side-by-side only the second (the test
# command runs them as two tiers). Other arguments go to every `node --test`
# run. node's summary ("# pass N" ...) closes each run.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

run_alone=true run_together=true
case "${1:-}" in
  --alone) run_together=false; shift ;;
  --side-by-side) run_alone=false; shift ;;
esac

alone=() together=()
for file in tests/e2e/*.test.js; do
  if grep -q '^// Runs side by side' "$file"; then together+=("$file"); else alone+=("$file"); fi
done

status=0
if $run_alone && [ ${#alone[@]} -gt 0 ]; then
  node --test --test-concurrency=1 "$@" "${alone[@]}" || status=1
fi
if $run_together && [ ${#together[@]} -gt 0 ]; then
  node --test --test-concurrency="${#together[@]}" "$@" "${together[@]}" || status=1
fi
exit $status
