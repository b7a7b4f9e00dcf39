#!/bin/bash
# Removes the Solvane wake helper. Run as root by the app, without arguments.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh" || { echo "uninstall.sh: common.sh missing beside it" >&2; exit 1; }

case $(uname -s) in
Linux)
    if [ -e "$UNIT" ]; then
        step "stopping the helper service" systemctl disable --now "$LABEL.service"
        step "removing the service unit" rm -f "$UNIT"
        step "reloading systemd" systemctl daemon-reload
    fi
    ;;
Darwin)
    if [ -e "$JOB" ]; then
        step "unloading the helper job" launchctl unload -w "$JOB"
    fi
    ;;
*)
    fail "unsupported system $(uname -s)"
    ;;
esac

step "removing the job description" rm -f "$JOB"
step "removing the helper program" rm -f "$PROGRAM"

echo "Removed SolvaneWakeHelper ($LABEL)."
