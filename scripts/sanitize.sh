#!/usr/bin/env bash
# Builds the C++ tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them through ctest. Every program they start that
# the build makes (the wake helper daemon) is instrumented as well; any
# finding fails its test. Extra arguments go to ctest (e.g. -R dispatch).
# It builds as Debug, so that a test run compiles the project, warnings as
# errors, in a second standard build type beside build/'s RelWithDebInfo.
# It is a unity build (each target's files compiled in batches of eight, as
# one): less than half the compiler time of building them one by one, which
# is most of this script's time. So names in a file's anonymous namespace must
# not repeat in another file of the same target.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-asan"

cmake -S "$root" -B "$build" -DSOLVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON >/dev/null || exit 1
# Only the test programs (every one is named *_tests) and what they depend
# on: the window and the benchmarks are left out.
mapfile -t tests < <(cmake --build "$build" --target help | sed -nE 's/^(\.\.\. )?([A-Za-z0-9_]+_tests)(:.*)?$/\2/p')
[ ${#tests[@]} -gt 0 ] || { echo "sanitize: no test programs found" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}" || exit 1

# Leaks count as failures too; a report names the test that had it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
