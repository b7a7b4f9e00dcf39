#!/usr/bin/env bash
# Runs the test tiers and ends with "N passed, N failed, N skipped".
#
#   scripts/test.sh               set up the machine, build, run every tier (what CI runs)
#   scripts/test.sh TIER...       the same, only the tiers named (e.g. page browser)
#   scripts/test.sh --quick       the inner loop: no set-up step, an incremental
#                                 build, then the tiers marked quick below
#                                 (`quick` works too)
#   scripts/test.sh --list        the tiers, one a line
#
# Every tier runs even when an earlier one fails; the exit status is non-zero
# when any failed. Logs go to build/test-logs/.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The tiers, in the order they run: one line each.
#   tier NAME QUICK COUNT COMMAND...
# QUICK is "quick" for the tiers of the inner loop, "-" otherwise. COUNT says
# how the tier's log is counted: ctest (its summary line), node (node --test's
# closing "# pass N" lines), plain (a closing "N passed, N failed", with or
# without a word and a colon before it), one (the tier is one test).
names=()
declare -A quick=() counting=() commands=()
tier() {
  names+=("$1"); quick[$1]=$2; counting[$1]=$3; shift 3
  commands[${names[-1]}]="$*"
}
# C++ (GoogleTest through ctest): shell core, host, commands, helper, stand-ins.
tier cpp     quick ctest ctest --test-dir build --output-on-failure -j2
# The same C++ tests with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
tier asan    -     ctest scripts/sanitize.sh
# Each libFuzzer target for a short fixed number of inputs, in build-fuzz/.
tier fuzz    -     plain scripts/fuzz.sh --runs 2000
# ESLint over every script a web view runs.
tier lint    quick one   scripts/lint.sh
# The page scripts in jsdom with a controlled clock; every file has its own
# clock and page, so two run at once.
tier page    quick node  node --test --test-concurrency=2 tests/page/
# The page in headless Chromium.
tier browser -     node  node --test --test-concurrency=1 tests/browser/
# The real app under Xvfb; the files that only wait for the clock side by side.
tier e2e     -     node  scripts/e2e.sh
# The wake helper in a real Debian 12 system under QEMU, suspended and woken.
tier vm      -     plain scripts/vm-test.sh

usage() { sed -n '2,9s/^# \{0,1\}//p' "$0"; echo "Tiers: ${names[*]}"; }

selected=() quick_mode=false
for arg in "$@"; do
  case "$arg" in
    --quick|quick) quick_mode=true ;;
    --list) printf '%s\n' "${names[@]}"; exit 0 ;;
    -h|--help) usage; exit 0 ;;
    *)
      if [ -z "${commands[$arg]+set}" ]; then
        echo "test.sh: no tier named '$arg'" >&2; usage >&2; exit 2
      fi
      selected+=("$arg") ;;
  esac
done
if $quick_mode; then
  for name in "${names[@]}"; do [ "${quick[$name]}" = quick ] && selected+=("$name"); done
elif [ ${#selected[@]} -eq 0 ]; then
  selected=("${names[@]}")
fi

# How long each step took, printed above the closing line.
durations=()
took() { durations+=("$1 $(printf '%d:%02d' $(($2 / 60)) $(($2 % 60)))"); }
step_start=$SECONDS
if $quick_mode && [ -f build/CMakeCache.txt ] && [ -f node_modules/.package-lock.json ] &&
  [ ! package-lock.json -nt node_modules/.package-lock.json ]; then
  # What was set up once stays (a changed lockfile is set up again); only
  # what changed is rebuilt.
  cmake --build build -j"$(nproc)" || exit 1
else
  "$root/scripts/setup.sh" || exit 1
  "$root/scripts/build.sh" || exit 1
fi

took set-up+build $((SECONDS - step_start))

logs="$root/build/test-logs"
rm -rf "$logs" && mkdir -p "$logs"
# Screenshots the tests keep for a person to look at.
export SOLVANE_ARTIFACTS="$root/build/test-artifacts"
rm -rf "$SOLVANE_ARTIFACTS"
failed_tiers=()
passed=0 failed=0 skipped=0

count_node() {  # node's test runner closes each run with "# pass N", "# fail N", "# skipped N"
  local log=$1 what n
  for what in pass fail skipped; do
    n=$(sed -n "s/^# $what \([0-9]*\)$/\1/p" "$log" | awk '{ s += $1 } END { print s + 0 }')
    case $what in pass) passed=$((passed + n)) ;; fail) failed=$((failed + n)) ;; *) skipped=$((skipped + n)) ;; esac
  done
}

count_ctest() {  # ctest closes with "N% tests passed, N tests failed out of N"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1])); passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}

count_plain() {
  local line
  line=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed$' "$1" | tail -1)
  if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    passed=$((passed + BASH_REMATCH[1])); failed=$((failed + BASH_REMATCH[2]))
  fi
}

for name in "${selected[@]}"; do
  read -ra command <<<"${commands[$name]}"
  log="$logs/$name.log"
  echo "== $name: ${command[*]}"
  ok=true
  step_start=$SECONDS
  "${command[@]}" 2>&1 | tee "$log" || ok=false
  took "$name" $((SECONDS - step_start))
  $ok || failed_tiers+=("$name")
  case ${counting[$name]} in
    ctest) count_ctest "$log" ;;
    node) count_node "$log" ;;
    plain) count_plain "$log" ;;
    one) if $ok; then passed=$((passed + 1)); else failed=$((failed + 1)); fi ;;
  esac
done

echo
if [ ${#failed_tiers[@]} -gt 0 ]; then
  echo "Failed tiers: ${failed_tiers[*]} (logs in $logs)"
  [ "$failed" -gt 0 ] || failed=1
fi
echo "Minutes taken: $(IFS=,; echo "${durations[*]}" | sed 's/,/, /g'), all $(printf '%d:%02d' $((SECONDS / 60)) $((SECONDS % 60)))"
[ -d "$SOLVANE_ARTIFACTS/screenshots" ] && echo "Screenshots to look at: $SOLVANE_ARTIFACTS/screenshots"
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
[ ${#failed_tiers[@]} -eq 0 ]
