#!/bin/sh
# Copy and burn of a large disc: the bare tools against the plug-in's jobs
# (room check, progress, DVD-Video layout and copy check around the copy;
# read-back verification after the burn).
#   sh bench/disc_jobs.sh BUILD [MB] [RUNS]
# Makes a demo box whose virtual drive holds an MB-megabyte ISO image
# (default 420), then times, RUNS times each (default 3), with a warm page
# cache:
#   copy:  bare `fuseiso` + `cp -a`     vs  Copy DVD in the host
#   burn:  bare `growisofs -Z drive=image`  vs  Burn DVD in the host
# The host's figures are the session's wall time less an idle session's
# (start the plug-in, leave it), so start-up is not counted. The burn's
# verification (head | cmp over the image) is timed on its own as well.
# Needs root (mount namespaces), genisoimage, growisofs and fuseiso.
set -e
BUILD=$(cd "${1:?usage: disc_jobs.sh BUILD [MB] [RUNS]}" && pwd)
MB=${2:-420}
RUNS=${3:-3}
SRC=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /var/tmp/disc_jobs.XXXXXX)
trap 'rm -rf "$work"' EXIT
box="$work/box"
sh "$SRC/scripts/make_demo_box.sh" "$box" "$BUILD" >/dev/null

# The big disc: the tiny title plus a large file, plain ISO 9660 names.
mkdir -p "$work/tree/VIDEO_TS"
cp "$SRC"/fixtures/tiny_dvd/VIDEO_TS/* "$work/tree/VIDEO_TS/"
head -c $((MB * 1024 * 1024)) /dev/urandom >"$work/tree/VIDEO_TS/VTS_02_1.VOB"
genisoimage -quiet -V "BENCH DISC" -o "$box/cdroms/cdrom0" "$work/tree"
cp "$box/cdroms/cdrom0" "$box/hdd/dvd/BIG.ISO"
rm -rf "$work/tree"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }

session() {
	printf '%s\n' 'wait "Plugins"' OK 'wait "Movie List of"' "$@" 'wait "Movie List of"' EXIT 'wait "Plugins"' EXIT \
		>"$work/keys"
	start=$(now)
	"$BUILD/stbhost" --box "$box" --keys "$work/keys" </dev/null >/dev/null 2>&1
	elapsed "$start" "$(now)"
}

bare_copy() {
	rm -rf "$work/out" && mkdir -p "$work/out" "$work/mnt"
	start=$(now)
	fuseiso "$box/cdroms/cdrom0" "$work/mnt" && cp -a "$work/mnt"/* "$work/out/"
	t=$(elapsed "$start" "$(now)")
	fusermount -u "$work/mnt"
	rm -rf "$work/out"
	echo "$t"
}

bare_burn() {
	: >"$work/disc"
	unshare -m sh -c "umount -l /proc; mount -t proc none /proc;
		start=\$(date +%s.%N); growisofs -use-the-force-luke=tty -Z '$work/disc'='$box/hdd/dvd/BIG.ISO' >/dev/null 2>&1;
		awk -v a=\$start -v b=\$(date +%s.%N) 'BEGIN { printf \"%.3f\\n\", b - a }'"
}

verify_only() {
	start=$(now)
	head -c "$(stat -c %s "$box/hdd/dvd/BIG.ISO")" "$work/disc" | cmp "$box/hdd/dvd/BIG.ISO" - >/dev/null
	elapsed "$start" "$(now)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/idle"; : >"$work/copy"; : >"$work/bcopy"; : >"$work/burn"; : >"$work/bburn"; : >"$work/verify"
for i in $(seq "$RUNS"); do
	session >>"$work/idle"
	bare_copy >>"$work/bcopy"
	session GREEN 'wait "Application finished!" 600' EXIT >>"$work/copy"
	rm -rf "$box/hdd/dvd/BENCHDISC"*
	bare_burn >>"$work/bburn"
	verify_only >>"$work/verify"
	# Rows: the drive, BIG.ISO, Tiny_Image.iso, Tiny_Movie.
	session DOWN YELLOW 'wait "Application finished!" 600' EXIT >>"$work/burn"
done
idle=$(median <"$work/idle")
report() {
	bare=$(median <"$work/$2")
	host=$(elapsed "$idle" "$(median <"$work/$3")")
	awk -v n="$1" -v b="$bare" -v h="$host" \
		'BEGIN { printf "%-6s bare %7.2f s   in the host %7.2f s   (%+.1f%%)\n", n, b, h, (h - b) * 100 / b }'
}
echo "disc: $MB MB + the tiny title; $RUNS runs each, medians; idle session $idle s subtracted"
report copy bcopy copy
report burn bburn burn
printf 'of the burn in the host, verification alone: %.2f s\n' "$(median <"$work/verify")"
