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

# The package's folder of these scripts. Run from there they are started as
# root through the package's own administrator prompt, so every file they
# read or install must be root's alone; from a build folder (development)
# the files are the developer's.
INSTALLED_HELPERS=$ROOT/usr/libexec/solvane/helpers

# real_folder DIR: DIR with every link resolved (nothing when it is missing).
real_folder() { (cd -P -- "$1" 2>/dev/null && pwd); }

# not_roots_alone PATH... (find's options, then paths): prints the first
# entry that is not root's, is writable by group or others, is a link or a
# second name of a file, or is neither a file nor a folder.
not_roots_alone() {
    find "$@" \( ! -uid 0 -o -perm /022 -o -type l -o \( ! -type f ! -type d \) -o \( -type f -links +1 \) \) \
        -print -quit 2>&1
}

# refuse_unless_roots DIR: when run from the package's folder, fails unless
# DIR, everything in it and every folder above it (up to ROOT) are root's
# alone.
refuse_unless_roots() {
    local here dir top bad
    here=$(real_folder "$(dirname -- "${BASH_SOURCE[1]}")")
    [ -n "$here" ] && [ "$here" = "$(real_folder "$INSTALLED_HELPERS")" ] || return 0
    dir=$(real_folder "$1")
    [ -n "$dir" ] || fail "$1 is not a folder"
    bad=$(not_roots_alone "$dir" -maxdepth 1)
    top=$(real_folder "${ROOT:-/}")
    while [ -z "$bad" ] && [ "$dir" != "$top" ] && [ "$dir" != / ]; do
        dir=$(dirname -- "$dir")
        bad=$(not_roots_alone "$dir" -maxdepth 0)
    done
    [ -z "$bad" ] || fail "refusing to run as root with $bad: it is not root's alone" \
        "(owned by another account, writable by others, or a link)"
}

# step DESCRIPTION COMMAND...: runs the command, failing with its output.
step() {
    local what=$1 output
    shift
    output=$("$@" 2>&1) || fail "$what failed: $output"
}
