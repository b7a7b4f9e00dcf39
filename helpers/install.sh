#!/bin/bash
# Installs the Solvane wake helper. Run as root by the app, with the folder
# holding this script and the helper's files as the first argument.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh" || { echo "install.sh: common.sh missing beside it" >&2; exit 1; }
DATA=$ROOT/Users/Shared/Solvane

[ $# -ge 1 ] && [ -n "$1" ] || fail "usage: install.sh HELPERS_FOLDER"
SOURCE=$1
[ -d "$SOURCE" ] || fail "helpers folder not found: $SOURCE"
[ -f "$SOURCE/SolvaneWakeHelper" ] || fail "helper program missing from $SOURCE"
[ -f "$SOURCE/$LABEL.plist" ] || fail "job description missing from $SOURCE"

step "creating the program folder" install -d -m 755 "$ROOT/usr/local/bin"
step "creating the job folder" install -d -m 755 "$ROOT/Library/LaunchDaemons"
step "installing the helper program" install -m 755 "$SOURCE/SolvaneWakeHelper" "$PROGRAM"
step "installing the job description" install -m 644 "$SOURCE/$LABEL.plist" "$JOB"

# The data folder is shared by every local user (as /Users/Shared is on a
# Mac): a link planted in its place is removed rather than followed.
if [ ! -d "$ROOT/Users/Shared" ]; then
    step "creating the shared folder" install -d -m 1777 "$ROOT/Users/Shared"
fi
if [ -L "$DATA" ]; then
    step "removing a link in place of the data folder" rm -f "$DATA"
fi
step "creating the data folder" install -d -m 777 "$DATA"
step "opening the data folder to all users" chmod 777 "$DATA"

case $(uname -s) in
Linux)
    [ -f "$SOURCE/$LABEL.service" ] || fail "service unit missing from $SOURCE"
    step "creating the unit folder" install -d -m 755 "$ROOT/etc/systemd/system"
    step "installing the service unit" install -m 644 "$SOURCE/$LABEL.service" "$UNIT"
    step "reloading systemd" systemctl daemon-reload
    step "starting the helper service" systemctl enable --now "$LABEL.service"
    ;;
Darwin)
    launchctl unload "$JOB" >/dev/null 2>&1 || true
    step "loading the helper job" launchctl load -w "$JOB"
    ;;
*)
    fail "unsupported system $(uname -s)"
    ;;
esac

echo "Installed SolvaneWakeHelper as $LABEL."
