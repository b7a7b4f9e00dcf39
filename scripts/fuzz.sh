#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang 16 into build-fuzz/ and
# runs each of them, one after the other:
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 600); what it
#                               learns is kept in build-fuzz/corpus/<target>/
#   scripts/fuzz.sh --runs N    each target for its seeds and N inputs more,
#                               from a fixed random seed (the test command's pass)
# A target fails when it crashes, leaks, trips a sanitizer or breaks one of
# its own checks; the input is saved under build-fuzz/findings/<target>/.
# Ends with "fuzz: N passed, N failed"; the exit status is non-zero on a failure.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"

runs="" seconds=600
case "${1:-}" in
  --runs) runs=${2:?"--runs needs a number"} ;;
  "") ;;
  *) seconds=$1 ;;
esac

# A unity build, as the sanitizer tier's: about 60 % of the compiler time.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="${SOLVANE_FUZZ_CXX:-clang++-16}" \
  -DSOLVANE_FUZZ=ON -DSOLVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON >/dev/null || exit 1
cmake --build "$build" --target fuzz_targets -j"$(nproc)" || exit 1

passed=0 failed=0
while read -r name; do
  [ -n "$name" ] || continue
  seeds="$root/fuzz/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$findings"
  # Each target gets a temporary folder of its own (its files live there),
  # in memory where possible: every input lays out a fresh tree of folders
  # and files, and the commands write and rename files in it.
  tmp_base=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && tmp_base=/dev/shm
  scratch=$(mktemp -d "$tmp_base/solvane-fuzz-$name.XXXXXX")
  if [ -n "$runs" ]; then
    # New inputs go to a throw-away folder: the quick pass starts from the
    # seeds alone every time.
    learned="$scratch/learned"
    seed_count=$(find "$seeds" -type f | wc -l)
    limit=(-runs=$((runs + seed_count)) -seed=1)
    wall=600
  else
    learned="$build/corpus/$name"
    limit=(-max_total_time="$seconds")
    wall=$((seconds + 300))
  fi
  mkdir -p "$learned" "$scratch/tmp"
  echo "== fuzz $name"
  # libFuzzer's own -timeout is a signal to whichever thread the kernel
  # picks, so an input that blocks in a system call can outlast it: a target
  # still running long past its time is stopped and counts as failed.
  TMPDIR="$scratch/tmp" timeout -k 10 "$wall" "$build/fuzz/${name}_fuzz" "${limit[@]}" -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$learned" "$seeds" >"$scratch/log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$scratch/log" | tail -2
    echo "PASS $name"
  else
    failed=$((failed + 1))
    tail -60 "$scratch/log"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      echo "FAIL $name (still running after $wall s: an input blocked it; the last ones are above)"
    else
      echo "FAIL $name (the input is in $findings/)"
    fi
  fi
  rm -rf "$scratch"
done <"$build/fuzz/targets.txt"

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
