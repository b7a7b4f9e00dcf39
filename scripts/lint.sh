#!/usr/bin/env bash
# The lint tier: ESLint over every script a web view runs (eslint.config.js):
# the page's, the scripts the program injects into its pages and the
# end-to-end fixture page's.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
npx --no-install eslint page shell/gtk/injected host/injected tests/e2e/fixture/page
