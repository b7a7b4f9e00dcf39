#!/bin/bash
# Removes the Solvane wake helper. Run as root by the app, without arguments.
#   SOLVANE_INSTALL_ROOT  prefix for every installed path (tests; default /)
set -u

LABEL=app.solvane.wakehelper
ROOT=${SOLVANE_INSTALL_ROOT:-}
PROGRAM=$ROOT/usr/local/bin/SolvaneWakeHelper
JOB=$ROOT/Library/LaunchDaemons/$LABEL.plist
UNIT=$ROOT/etc/systemd/system/$LABEL.service

# The app reads "User canceled" and "-128" as a dismissed password prompt,
# so no message of ours may carry them.
fail() {
    local message="$*"
    message=${message//User canceled/User cancelled}
    message=${message//-128/minus 128}
    echo "uninstall.sh: $message" >&2
    exit 1
}

step() {
    local what=$1 output
    shift
    output=$("$@" 2>&1) || fail "$what failed: $output"
}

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
