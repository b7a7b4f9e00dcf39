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
#   tier NAME WHEN COUNT COMMAND...
# WHEN says when the tier runs:
#   quick   in the inner loop too, where its tiers run at the same time
#   -       in full runs, one tier after the other
#   beside  a tier that mostly waits on the real clock: it starts before the
#           others and runs in the background beside them; its log is shown
#           when it has ended
#   alone   a tier that needs the machine to itself (it records sound and
#           compares pixels): it waits until the tiers beside have ended
# COUNT says how the tier's log is counted: ctest (its summary line), node
# (node --test's closing "# pass N" lines), plain (a closing "N passed,
# N failed", with or without a word and a colon before it), one (the tier is
# one test).
names=()
declare -A when=() counting=() commands=()
# The C++ tests and the page files run as many at a time as there are cores.
cores=$(nproc)
tier() {
  names+=("$1"); when[$1]=$2; counting[$1]=$3; shift 3
  commands[${names[-1]}]="$*"
}
# C++ (GoogleTest through ctest): shell core, host, commands, helper, stand-ins.
tier cpp         quick  ctest ctest --test-dir build --output-on-failure -j"$cores"
# The same C++ tests with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/. This and the fuzz build leave the processor to the tiers beside
# them first: those wait on the real clock, these only on the compiler.
tier asan        -      ctest nice -n 10 scripts/sanitize.sh
# Each libFuzzer target for a short fixed number of inputs, in build-fuzz/.
tier fuzz        -      plain nice -n 10 scripts/fuzz.sh --runs 2000
# ESLint over every script a web view runs, and the layout of the sources.
tier lint        quick  one   scripts/lint.sh
# The page scripts in jsdom with a controlled clock; every file has its own
# clock and page, so they run side by side.
tier page        quick  node  node --test --test-concurrency="$cores" tests/page/
# The page in headless Chromium.
tier browser     -      node  node --test --test-concurrency=1 tests/browser/
# The real app under Xvfb: the files marked "Runs side by side", which wait
# for real minutes in X servers and homes of their own, all at once beside the
# other tiers; then, alone, the files that record sound or compare pixels.
tier e2e-waiting beside node  scripts/e2e.sh --side-by-side
tier e2e         alone  node  scripts/e2e.sh --alone
# The wake helper in a real Debian 12 system under QEMU, suspended and woken.
tier vm          beside plain scripts/vm-test.sh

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
  # The quick tiers, each once, whatever else was named.
  named=" ${selected[*]} " selected=()
  for name in "${names[@]}"; do
    if [ "${when[$name]}" = quick ] || [[ $named == *" $name "* ]]; then selected+=("$name"); fi
  done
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

count() {  # adds up the log of tier $1; $2 is true when its command succeeded
  case ${counting[$1]} in
    ctest) count_ctest "$logs/$1.log" ;;
    node) count_node "$logs/$1.log" ;;
    plain) count_plain "$logs/$1.log" ;;
    one) if $2; then passed=$((passed + 1)); else failed=$((failed + 1)); fi ;;
  esac
  $2 || failed_tiers+=("$1")
}

# In the background: the tiers that run beside the others, and in the inner
# loop every tier but the last. Each writes only its log and, when it ends,
# its exit status and seconds taken beside it.
background=() foreground=()
for name in "${selected[@]}"; do
  if [ "${when[$name]}" = beside ] || { $quick_mode && [ "$name" != "${selected[-1]}" ]; }; then
    background+=("$name")
  else
    foreground+=("$name")
  fi
done
# Started without job control, the background tiers ignore Ctrl-C: an
# interrupted run ends them (their virtual machine and apps) with itself.
trap 'trap - INT TERM; kill -TERM 0 2>/dev/null; exit 130' INT TERM
for name in "${background[@]}"; do
  echo "== $name (in the background; its log follows when it has ended): ${commands[$name]}"
  (
    read -ra command <<<"${commands[$name]}"
    started=$SECONDS
    "${command[@]}" >"$logs/$name.log" 2>&1
    echo $? >"$logs/$name.status"
    echo $((SECONDS - started)) >"$logs/$name.seconds"
  ) &
done

finish_background() {
  [ ${#background[@]} -gt 0 ] || return 0
  wait
  local name ok
  for name in "${background[@]}"; do
    echo "== $name (ran in the background): ${commands[$name]}"
    cat "$logs/$name.log"
    ok=true
    [ "$(cat "$logs/$name.status" 2>/dev/null)" = 0 ] || ok=false
    took "$name (beside)" "$(cat "$logs/$name.seconds" 2>/dev/null || echo 0)"
    count "$name" $ok
  done
  background=()
}

for name in "${foreground[@]}"; do
  [ "${when[$name]}" = alone ] && finish_background
  read -ra command <<<"${commands[$name]}"
  echo "== $name: ${command[*]}"
  ok=true
  step_start=$SECONDS
  "${command[@]}" 2>&1 | tee "$logs/$name.log" || ok=false
  took "$name" $((SECONDS - step_start))
  count "$name" $ok
done
finish_background

echo
if [ ${#failed_tiers[@]} -gt 0 ]; then
  echo "Failed tiers: ${failed_tiers[*]} (logs in $logs)"
  [ "$failed" -gt 0 ] || failed=1
fi
echo "Minutes taken: $(IFS=,; echo "${durations[*]}" | sed 's/,/, /g'), all $(printf '%d:%02d' $((SECONDS / 60)) $((SECONDS % 60)))"
[ -d "$SOLVANE_ARTIFACTS/screenshots" ] && echo "Screenshots to look at: $SOLVANE_ARTIFACTS/screenshots"
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
[ ${#failed_tiers[@]} -eq 0 ]
