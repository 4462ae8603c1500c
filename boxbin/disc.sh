# The box's virtual DVD writer, sourced by the box's disc tools (mount,
# growisofs, dvd+rw-mediainfo, dvd+rw-format, eject).
#
# The writer is /dev/cdroms/cdrom0 whenever that is not a block device. Its
# tray is that name: a symbolic link to the disc in it, shelf/NAME.iso
# beside it, or to the empty folder no-disc when the tray is empty (the
# drive's node is there then too, as an empty drive's is). Each disc on the
# shelf keeps its medium kind and state in shelf/NAME.disc:
#   kind=DVD+RW | DVD-RW | DVD-R | DVD-ROM
#   state=blank | appendable | complete
# An image without such a file (an old box's drive, a test's image), or
# whose file names no kind, is a pressed disc of the kind below. The host's
# Shelf is built with this line's value: keep it one line, KIND alone.
pressed_kind=DVD-ROM

# Whether DEVICE is the virtual writer rather than a real drive. test -b
# follows links: a link to a block device is a real drive (the host's
# Shelf::isVirtual says the same).
is_virtual() {
	case "$1" in
	/dev/cdroms/*) [ ! -b "$1" ] ;;
	*) return 1 ;;
	esac
}

# The tool of the machine that serves a real drive.
real_tool() {
	for dir in /usr/bin /usr/sbin /bin /sbin; do
		[ -x "$dir/$1" ] && { echo "$dir/$1"; return 0; }
	done
	echo "$1: not installed" >&2
	return 127
}

# The last argument, where the tools take their device.
last_argument() {
	for arg; do :; done
	printf '%s\n' "$arg"
}

# Whether the device or image holds an ISO 9660 volume.
has_volume() {
	[ "$(dd if="$1" bs=1 skip=32769 count=5 2>/dev/null)" = "CD001" ]
}

# The disc's image file, empty when the tray is empty.
disc_image() {
	[ -f "$1" ] && readlink -f "$1"
}

disc_file() {
	image=$(disc_image "$1")
	printf '%s.disc\n' "${image%.iso}"
}

# The first kind= line counts, as in the host's Shelf.
disc_kind() {
	kind=$(sed -n '/^kind=/{s/^kind=//p;q;}' "$(disc_file "$1")" 2>/dev/null)
	printf '%s\n' "${kind:-$pressed_kind}"
}

# The state as the image shows it: a disc without a volume is blank, and a
# disc that has one is not, whatever was recorded (a burn killed before its
# end was recorded leaves a used disc, as on a real writer).
disc_state() {
	recorded=$(sed -n 's/^state=//p' "$(disc_file "$1")" 2>/dev/null)
	if [ "$(disc_kind "$1")" = "$pressed_kind" ]; then
		echo complete
	elif ! has_volume "$1"; then
		echo blank
	elif [ "$recorded" = "appendable" ]; then
		echo appendable
	else
		echo complete
	fi
}

# The source name a user-space mount of the writer's disc carries. It is no
# path, so that growisofs, which unmounts whatever mounts its target's
# device, passes over it as it does over the box's /proc.
fuse_source() {
	printf 'virtual-writer:%s\n' "$1"
}

# Where the disc in the tray is mounted: by fuseiso, or by the kernel
# through a loop device over its image.
disc_mounts() {
	sources=$(fuse_source "$1")
	image=$(disc_image "$1") && sources="$sources
$(losetup -n -O NAME -j "$image" 2>/dev/null)"
	printf '%s\n' "$sources" | awk 'NR == FNR { if ($0 != "") want[$0] = 1; next } ($1 in want) { print $2 }' - /proc/self/mounts
}

# Unmounts the disc in the tray wherever it is mounted, as the tools do on
# a real drive before they write or eject it; false when it cannot be.
unmount_disc() {
	for point in $(disc_mounts "$1"); do
		umount "$point" || {
			echo ":-( unable to unmount $point" >&2
			return 1
		}
	done
}

# The medium's capacity in 2048-byte blocks by its kind, as a writer reads
# it from the disc (a pressed DVD-ROM has no room to write).
disc_capacity() {
	case "$1" in
	DVD+RW) echo 2295104 ;;
	DVD-RW | DVD-R) echo 2298496 ;;
	*) echo 0 ;;
	esac
}

# Records the disc's kind and state in one rename, so that a kill leaves
# either the old record or the new one.
record_disc() {
	file=$(disc_file "$1")
	printf 'kind=%s\nstate=%s\n' "$2" "$3" >"$file.new.$$" && sync "$file.new.$$" &&
		mv -f "$file.new.$$" "$file" || { rm -f "$file.new.$$"; return 1; }
}
