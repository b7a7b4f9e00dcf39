# Shared by install.sh and uninstall.sh, which source it from their own folder.
#   SOLVANE_INSTALL_ROOT  prefix for every installed path (tests; default /)

LABEL=app.solvane.wakehelper
ROOT=${SOLVANE_INSTALL_ROOT:-}
PROGRAM=$ROOT/usr/local/bin/SolvaneWakeHelper
JOB=$ROOT/Library/LaunchDaemons/$LABEL.plist
UNIT=$ROOT/etc/systemd/system/$LABEL.service

# The app reads "User canceled" and "-128" as a dismissed password prompt,
# so no message of ours may carry them. A script that defines undo_changes
# has it run first; what it prints is added to the message.
fail() {
    local message="$*" undone
    if declare -F undo_changes >/dev/null; then
        undone=$(undo_changes 2>&1)
        [ -z "$undone" ] || message+="; $undone"
    fi
    message=${message//User canceled/User cancelled}
    message=${message//-128/minus 128}
    echo "$(basename "$0"): $message" >&2
    exit 1
}

# step DESCRIPTION COMMAND...: runs the command, failing with its output.
step() {
    local what=$1 output
    shift
    output=$("$@" 2>&1) || fail "$what failed: $output"
}
