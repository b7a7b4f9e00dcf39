#!/bin/bash
# Removes the Solvane wake helper. Run as root by the app, without arguments.
# The files go even when the service manager is absent or refuses to stop
# the job: a helper the app can never remove is worse than one whose stop
# failed, and that failure is still reported.
set -u

HERE=$(dirname "${BASH_SOURCE[0]}")
# Installed, this script runs as root: common.sh is read only when it and
# its folder are root's alone (then refuse_unless_roots checks the rest).
if [ "$(cd -P -- "$HERE" && pwd)" = "$(cd -P -- "${SOLVANE_INSTALL_ROOT:-}/usr/libexec/solvane/helpers" 2>/dev/null && pwd)" ] &&
    [ -n "$(find "$HERE/" "$HERE/common.sh" -maxdepth 0 \( ! -uid 0 -o -perm /022 -o ! -type f ! -type d \) -print 2>&1)" ]; then
    echo "uninstall.sh: refusing to run as root: $HERE/common.sh or its folder is not root's alone" >&2
    exit 1
fi
. "$HERE/common.sh" || { echo "uninstall.sh: common.sh missing beside it" >&2; exit 1; }
refuse_unless_roots "$HERE"

problems=()

# No running service manager (a container, a system booted without
# systemd): then nothing of ours can be running under it either.
no_service_manager() {
    ! command -v systemctl >/dev/null 2>&1 || [ "$(systemctl is-system-running 2>/dev/null)" = offline ]
}

# try DESCRIPTION COMMAND...: runs the command, noting its failure.
try() {
    local what=$1 output
    shift
    output=$("$@" 2>&1) || problems+=("$what failed: $output")
}

SYSTEM=$(uname -s)
case $SYSTEM in
Linux)
    manager=yes
    if [ -e "$UNIT" ] || [ -L "$UNIT" ]; then
        if ! output=$(systemctl disable --now "$LABEL.service" 2>&1); then
            if no_service_manager; then
                manager=no
            else
                problems+=("stopping the helper service failed: $output")
            fi
        fi
        try "removing the service unit" rm -f -- "$UNIT"
        [ "$manager" = no ] || try "reloading systemd" systemctl daemon-reload
    fi
    ;;
Darwin)
    if [ -e "$JOB" ]; then
        try "unloading the helper job" launchctl unload -w "$JOB"
    fi
    ;;
*)
    fail "unsupported system $SYSTEM"
    ;;
esac

try "removing the job description" rm -f -- "$JOB"
try "removing the helper program" rm -f -- "$PROGRAM"
# On Linux the job description's folders (made by install.sh) hold nothing
# of anyone else's: once empty they go too. On macOS they are the system's.
if [ "$SYSTEM" = Linux ]; then
    rmdir -- "$(dirname -- "$JOB")" "$ROOT/Library" 2>/dev/null || true
fi

if [ ${#problems[@]} -gt 0 ]; then
    gone=yes
    for file in "$UNIT" "$JOB" "$PROGRAM"; do
        [ ! -e "$file" ] && [ ! -L "$file" ] || gone=no
    done
    [ "$gone" = no ] || problems+=("the helper's files were removed")
    IFS=';'
    fail "${problems[*]}"
fi
echo "Removed SolvaneWakeHelper ($LABEL)."
