#!/usr/bin/env bash
# Lays out the project's own sources mechanically, so that running it again
# (after a merge, say) gives the same result:
#   scripts/format.sh           rewrites in place: C++ with clang-format
#                               (.clang-format), JavaScript with ESLint's fixes
#                               (the layout rules of eslint.config.js)
#   scripts/format.sh --check   changes nothing; lists what is not laid out so
#                               and fails (part of the lint tier)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check=false
[ "${1:-}" = --check ] && check=true

# The C++ the project writes itself: every tracked source and header
# (generated ones live in the build folders).
mapfile -t cpp < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' | grep -vE '^(build|node_modules)')
status=0
if $check; then
  clang-format --dry-run --Werror "${cpp[@]}" || status=1
  npx --no-install eslint --cache --cache-strategy content --cache-location node_modules/.cache/eslint/ . || status=1
else
  clang-format -i "${cpp[@]}" || status=1
  npx --no-install eslint --fix . || status=1
fi
exit $status
