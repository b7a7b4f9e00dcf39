#!/usr/bin/env bash
# The lint tier: ESLint over every JavaScript file (eslint.config.js: the
# rules for the scripts a web view runs, the page's, the injected ones and the
# fixture page's, and the layout of all), and clang-format's check of the C++.
# `scripts/format.sh` fixes the layout.
set -uo pipefail
exec "$(dirname "${BASH_SOURCE[0]}")/format.sh" --check
