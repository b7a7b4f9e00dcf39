#!/bin/bash
# Runs a command as root in a private file system view: a new root whose
# top-level folders are bound from the machine's, with empty folders of its
# own at /usr/local/bin, /etc/systemd/system, /Library and /Users, so an
# installation into the system's places lands here and nowhere else. It
# also holds /fake-systemctl/systemctl, a service manager stand-in that
# records its calls in /fake-systemctl/calls and succeeds; callers put that
# folder first in PATH (and it is bound over the real one where there is
# one), so nothing reaches the machine's own service manager.
#
#   unshare --mount --propagation private private-root.sh COMMAND...
#
# The command runs in the current folder; the view ends with the namespace.
set -euo pipefail

[ "$(id -u)" -eq 0 ] || { echo "private-root.sh: needs root" >&2; exit 77; }
[ $# -ge 1 ] || { echo "usage: unshare --mount --propagation private $0 COMMAND..." >&2; exit 64; }
# Only inside a mount namespace of our own: compare with PID 1's.
[ "$(readlink /proc/self/ns/mnt)" != "$(readlink /proc/1/ns/mnt)" ] ||
    { echo "private-root.sh: run it under unshare --mount --propagation private" >&2; exit 64; }

# Nothing done below may reach the machine's own mount table.
mount --make-rprivate /

root=$(mktemp -d "${TMPDIR:-/tmp}/solvane-private-root.XXXXXXXX")
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    umount -R -l "$root" 2>/dev/null || true
    rmdir "$root" 2>/dev/null || true
}
trap cleanup EXIT
mount -t tmpfs -o mode=755 solvane-private-root "$root"

for entry in /*; do
    name=${entry#/}
    if [ -L "$entry" ]; then
        cp -P "$entry" "$root/$name"          # bin -> usr/bin and the like
    elif [ -d "$entry" ]; then
        mkdir "$root/$name"
        mount --rbind "$entry" "$root/$name"
    fi
done
for dir in usr/local/bin etc/systemd/system; do
    mkdir -p "$root/$dir"
    mount -t tmpfs -o mode=755 solvane-private "$root/$dir"
done

mkdir "$root/fake-systemctl"
cat >"$root/fake-systemctl/systemctl" <<'FAKE'
#!/bin/sh
# Service manager stand-in: records the call and succeeds.
echo "$*" >>/fake-systemctl/calls
exit 0
FAKE
chmod 755 "$root/fake-systemctl/systemctl"
: >"$root/fake-systemctl/calls"
real=$(command -v systemctl || true)
if [ -n "$real" ] && [ -f "$root$real" ]; then
    mount --bind "$root/fake-systemctl/systemctl" "$root$real"
fi

status=0
# shellcheck disable=SC2016  # expanded by the inner shell
chroot "$root" /bin/bash -c 'cd "$0" && exec "$@"' "$PWD" "$@" || status=$?
exit $status
