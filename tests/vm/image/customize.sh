#!/bin/sh
# Finishes the virtual machine's root file system ($1) after mmdebstrap has
# installed its packages: its name, its root disk, nothing started that the
# tests do not need, and the unit that runs the tests from the second disk.
set -eu
root=$1
here=$(dirname "$0")
echo solvane-vm >"$root/etc/hostname"
printf '127.0.0.1 localhost\n127.0.1.1 solvane-vm\n' >"$root/etc/hosts"
echo '/dev/vda / ext4 rw,errors=remount-ro 0 1' >"$root/etc/fstab"
# The serial line carries the tests' report: no login prompt on it.
systemctl --root="$root" mask serial-getty@ttyS0.service getty@tty1.service \
  apt-daily.timer apt-daily-upgrade.timer e2scrub_all.timer fstrim.timer >/dev/null 2>&1 || true
install -m 644 "$here/solvane-vm-payload.service" "$root/etc/systemd/system/"
systemctl --root="$root" enable solvane-vm-payload.service
