#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test tier:
#   1. C++ (GoogleTest through ctest): shell core, host, commands, helper, stand-ins;
#   2. the same C++ tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (scripts/sanitize.sh, in build-asan/);
#   3. each libFuzzer target for a short fixed number of inputs (scripts/fuzz.sh,
#      in build-fuzz/), each target counted as one test;
#   4. the page scripts through ESLint (counted as one test);
#   5. page scripts in jsdom with a controlled clock (node --test tests/page);
#   6. the page in headless Chromium (node --test tests/browser);
#   7. the real app under Xvfb (node --test tests/e2e);
#   8. the wake helper in a real Debian 12 system under QEMU, suspended and
#      woken (scripts/vm-test.sh), each check counted as one test.
# Every tier runs even when an earlier one fails; the exit status is non-zero
# when any failed. Logs go to build/test-logs/.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" || exit 1
"$root/scripts/build.sh" || exit 1

logs="$root/build/test-logs"
rm -rf "$logs" && mkdir -p "$logs"
# Screenshots the tests keep for a person to look at.
export SOLVANE_ARTIFACTS="$root/build/test-artifacts"
rm -rf "$SOLVANE_ARTIFACTS"
failed_tiers=()
passed=0 failed=0 skipped=0

count_node() {  # node's test runner closes with "# pass N", "# fail N", "# skipped N"
  local log=$1 n
  n=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log" | tail -1); passed=$((passed + ${n:-0}))
  n=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$log" | tail -1); failed=$((failed + ${n:-0}))
  n=$(sed -n 's/^# skipped \([0-9]*\)$/\1/p' "$log" | tail -1); skipped=$((skipped + ${n:-0}))
}

tier() {  # tier NAME COMMAND...
  local name=$1; shift
  echo "== $name: $*"
  if "$@" 2>&1 | tee "$logs/$name.log"; then :; else failed_tiers+=("$name"); fi
}

count_ctest() {  # ctest closes with "N% tests passed, N tests failed out of N"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1])); passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}

tier cpp ctest --test-dir build --output-on-failure -j2
count_ctest "$logs/cpp.log"

tier asan "$root/scripts/sanitize.sh"
count_ctest "$logs/asan.log"

tier fuzz "$root/scripts/fuzz.sh" --runs 2000
line=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed$' "$logs/fuzz.log" | tail -1)
if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
  passed=$((passed + BASH_REMATCH[1])); failed=$((failed + BASH_REMATCH[2]))
fi

# The page scripts through ESLint (eslint.config.js); the tier counts as one test.
tier lint npx --no-install eslint page tests/e2e/fixture/page
if [[ " ${failed_tiers[*]} " == *" lint "* ]]; then failed=$((failed + 1)); else passed=$((passed + 1)); fi

for suite in page browser e2e; do
  if compgen -G "tests/$suite/*.test.js" >/dev/null; then
    tier "$suite" node --test --test-concurrency=1 "tests/$suite/"
    count_node "$logs/$suite.log"
  fi
done

tier vm "$root/scripts/vm-test.sh"
line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$logs/vm.log" | tail -1)
if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
  passed=$((passed + BASH_REMATCH[1])); failed=$((failed + BASH_REMATCH[2]))
fi

echo
if [ ${#failed_tiers[@]} -gt 0 ]; then
  echo "Failed tiers: ${failed_tiers[*]} (logs in $logs)"
  [ "$failed" -gt 0 ] || failed=1
fi
echo "Screenshots to look at: $SOLVANE_ARTIFACTS/screenshots"
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
[ ${#failed_tiers[@]} -eq 0 ]
