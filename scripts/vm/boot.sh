#!/bin/sh
# Boots the drive tests' virtual machine and waits for it to power off:
#   sh scripts/vm/boot.sh CACHE OUT [IMAGE]
# CACHE holds the kernel and initramfs (make_guest.sh). OUT is the test's
# folder, shared writable with the guest as its /tmp/out: its run.sh is
# what the guest runs (in the PC's root, shared read-only), and the guest
# leaves run.log and status there. The guest has an IDE DVD drive (its
# /dev/sr0) holding IMAGE, or empty without one, and an IDE disk
# OUT/disk.img when that exists (its /dev/sda). QEMU's monitor listens on
# OUT/qmp.sock: the drive is the device "cdrom", its medium the drive "cd".
# The guest's console is OUT/serial.log. No KVM is asked for: the
# emulator's own (TCG) runs wherever QEMU is.
set -e
CACHE=${1:?usage: boot.sh CACHE OUT [IMAGE]}
OUT=${2:?usage: boot.sh CACHE OUT [IMAGE]}
IMAGE=$3
cd=if=none,id=cd,media=cdrom
[ -n "$IMAGE" ] && cd="$cd,file=$IMAGE,format=raw,readonly=on"
set -- -drive "$cd" -device ide-cd,drive=cd,id=cdrom,bus=ide.1,unit=0
[ -f "$OUT/disk.img" ] && set -- "$@" -drive "if=none,id=disk,file=$OUT/disk.img,format=raw" \
	-device ide-hd,drive=disk,bus=ide.0,unit=0
# 1 GiB: the host's box in the guest takes a tmpfs of half of it.
exec qemu-system-x86_64 -machine pc,accel=tcg -cpu qemu64 -m 1024M -smp 1 \
	-display none -monitor none -no-reboot -serial "file:$OUT/serial.log" \
	-qmp "unix:$OUT/qmp.sock,server=on,wait=off" \
	-kernel "$CACHE/vmlinuz" -initrd "$CACHE/initrd.img" \
	-append "console=ttyS0 panic=-1" \
	-virtfs local,path=/,mount_tag=root,readonly=on,security_model=none,multidevs=remap \
	-virtfs "local,path=$OUT,mount_tag=out,security_model=none,multidevs=remap" \
	"$@"
