#!/usr/bin/env bash
# Builds, or finds already built, the virtual machine's Debian 12 system:
# a root file system made by mmdebstrap from this machine's own Debian apt
# sources, packed into an ext4 image with mke2fs, with its kernel and
# initramfs beside it. Prints the folder that holds root.img, vmlinuz and
# initrd.img.
#   image.sh CACHE_FOLDER
# The folder's name is a digest of everything that decides the result (this
# script, the files in image/ and the apt sources), so a change builds a fresh one and the old
# one is removed.
set -euo pipefail
cache=${1:?usage: image.sh CACHE_FOLDER}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=systemd,systemd-sysv,udev,dbus,kmod,procps,tzdata,initramfs-tools,linux-image-amd64

# The Debian entries of the host's apt sources (not third-party ones), and
# its Acquire settings (a mirror frozen in time needs its checks relaxed).
sources=$(mktemp --suffix=.sources)
aptconf=$(mktemp)
work=
cleanup() { rm -f "$sources" "$aptconf"; [ -z "$work" ] || rm -rf "$work"; }
trap cleanup EXIT
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qE '^[^#]*(URIs:|deb ).*/debian' "$file" || continue
  cat "$file" >>"$sources"
  echo >>"$sources"
done
[ -s "$sources" ] || { echo "image.sh: no Debian apt sources on this machine" >&2; exit 1; }
cat /etc/apt/apt.conf.d/* 2>/dev/null | grep -E '^Acquire::Check-' >"$aptconf" || true

key=$( (cat "${BASH_SOURCE[0]}" "$here"/image/* "$sources" "$aptconf"; echo "$packages") | sha256sum | cut -c1-16)
out=$cache/debian12-$key
if [ -f "$out/ready" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$cache"
for old in "$cache"/debian12-*; do [ "$old" = "$out" ] || [ ! -e "$old" ] || rm -rf "$old"; done

work=$(mktemp -d "$cache/.build.XXXXXX")
rootfs=$work/rootfs
# Nothing is left out of the packages: dpkg's path excludes broke the
# unpacking of systemd and e2fsprogs here (a directory under an excluded one
# could not be made). The initramfs holds just what finds the virtio disk.
# Only the folder goes to standard output.
mmdebstrap >&2 --variant=minbase --include="$packages" --aptopt="$aptconf" \
  --setup-hook='mkdir -p "$1/etc/initramfs-tools/conf.d" "$1/etc/initramfs-tools/hooks"' \
  --setup-hook="cp '$here/image/initramfs.conf' \"\$1/etc/initramfs-tools/conf.d/solvane-vm\"" \
  --setup-hook="install -m 755 '$here/image/initramfs-hook' \"\$1/etc/initramfs-tools/hooks/solvane-vm\"" \
  --customize-hook="'$here/image/customize.sh' \"\$1\"" \
  bookworm "$rootfs" "$sources"

kernel=$(ls "$rootfs"/boot/vmlinuz-* | head -1)
initrd=$(ls "$rootfs"/boot/initrd.img-* | head -1)
cp "$kernel" "$work/vmlinuz"
cp "$initrd" "$work/initrd.img"
# Room for what the tests write; QEMU keeps the image itself unchanged.
size=$(( $(du -sm "$rootfs" | cut -f1) + 384 ))
mke2fs -q -t ext4 -L solvane-vm -d "$rootfs" "$work/root.img" "${size}M" >&2
rm -rf "$rootfs"
touch "$work/ready"
mv -T "$work" "$out"
work=
echo "$out"
