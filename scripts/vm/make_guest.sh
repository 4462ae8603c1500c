#!/bin/sh
# Makes the virtual machine's kernel and initramfs for the drive tests
# (tests/vm_drive_test.cc), once per build folder:
#   sh scripts/vm/make_guest.sh CACHE
# CACHE gets vmlinuz and initrd.img: Debian's own kernel, unpacked from its
# package (never installed on this machine), and a busybox that loads the
# optical drive's, the disks' and the shared folders' modules, then runs
# scripts/vm/init. Where the package cannot be fetched (no network, no
# apt), it says so and leaves CACHE without a kernel: the tests skip.
set -e
CACHE=${1:?usage: make_guest.sh CACHE}
HERE=$(cd "$(dirname "$0")" && pwd)
# Made again when this script or the init changes.
stamp=$(cat "$HERE/make_guest.sh" "$HERE/init" | md5sum)
[ -f "$CACHE/vmlinuz" ] && [ -f "$CACHE/initrd.img" ] && [ "$(cat "$CACHE/made" 2>/dev/null)" = "$stamp" ] && exit 0
BUSYBOX=/bin/busybox
if ! "$BUSYBOX" --list 2>/dev/null | grep -qx insmod; then
	echo "make_guest: no static busybox (run: sh scripts/deps.sh)"
	exit 0
fi
mkdir -p "$CACHE"
work="$CACHE/work"
rm -rf "$work"
# The package is kept: a change of the init or the modules makes only
# the initramfs again.
mkdir -p "$work" "$CACHE/deb"
# linux-image-amd64 only depends on the versioned package, which holds
# the kernel.
package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1)
[ -z "$package" ] || ls "$CACHE/deb/${package}_"*.deb >/dev/null 2>&1 ||
	(cd "$CACHE/deb" && rm -f ./*.deb && apt-get download -q "$package" >/dev/null 2>&1) || package=
if [ -z "$package" ]; then
	echo "make_guest: cannot fetch Debian's kernel package (${package:-linux-image-amd64})"
	rm -rf "$work"
	exit 0
fi
dpkg-deb -x "$CACHE/deb/${package}_"*.deb "$work/x"
release=$(basename "$(find "$work/x/lib/modules" -mindepth 1 -maxdepth 1 | head -n 1)")
root="$work/initramfs"
mkdir -p "$root/bin" "$root/modules" "$root/proc" "$root/sys" "$root/dev" "$root/newroot"
cp "$BUSYBOX" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$HERE/init" "$root/init"
chmod 755 "$root/init"
# In the order they depend on each other; one that is built into the
# kernel has no file and is left out. The list is the init's too.
: >"$root/modules/order"
for m in scsi_common scsi_mod cdrom sr_mod crct10dif_common crct10dif_generic crc-t10dif crc64 \
	crc64-rocksoft crc64_rocksoft_generic t10-pi sd_mod libata ata_piix crc-itu-t isofs udf \
	virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci virtio_scsi \
	netfs fscache 9pnet 9pnet_virtio 9p overlay fuse crc16 mbcache jbd2 crc32c_generic libcrc32c ext4; do
	file=$(find "$work/x/lib/modules/$release" -name "$m.ko*" | head -n 1)
	[ -n "$file" ] || continue
	case "$file" in
	*.xz) xz -dc "$file" >"$root/modules/$m.ko" ;;
	*.zst) zstd -qdc "$file" >"$root/modules/$m.ko" ;;
	*) cp "$file" "$root/modules/$m.ko" ;;
	esac
	echo "$m" >>"$root/modules/order"
done
(cd "$root" && find . | "$BUSYBOX" cpio -o -H newc 2>/dev/null | gzip -1) >"$CACHE/initrd.img.new"
cp "$work/x/boot/vmlinuz-$release" "$CACHE/vmlinuz"
mv "$CACHE/initrd.img.new" "$CACHE/initrd.img"
echo "$release" >"$CACHE/release"
echo "$stamp" >"$CACHE/made"
rm -rf "$work"
echo "make_guest: Debian's kernel $release in $CACHE"
