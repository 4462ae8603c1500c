#!/bin/sh
# Copy and burn of a large DVD-Video disc: the bare tools against the
# plug-in's jobs (room check, progress, DVD-Video layout and copy check
# around the copy; read-back verification after the burn).
#   sh bench/disc_jobs.sh BUILD [MB] [RUNS]
# Makes a demo box whose virtual drive holds an MB-megabyte DVD-Video disc
# (default 420: the tiny title with its VOB grown by random bytes and its
# title set's size in VTS_01_0.IFO/.BUP grown to match, so genisoimage
# masters it and libdvdread opens it), then times, RUNS times each
# (default 3), with a warm page cache and what the run before wrote synced
# to the disk, the fastest of its runs (on a shared machine the slow runs
# measure the neighbours), their median, and the median of the host's time
# over the bare one's run by run:
#   copy:         bare `fuseiso` + `cp -a`                     vs  Copy DVD
#   burn folder:  bare `growisofs -Z drive -dvd-video -udf`    vs  Burn DVD
#   burn image:   bare `growisofs -Z drive=image`              vs  Burn DVD
# The host's figures are taken between the key script's steps as the host
# reports them (`--keys` prints each step as it is done), so neither its
# start-up nor leaving counts: a copy from GREEN until its list is back
# (the copy's checks and layout included); a burn from YELLOW until its
# read-back's verdict, against the bare burn plus a bare read-back
# (`head | cmp` for the image, fuseiso and `cmp` per file for the folder).
# The read-back cannot be timed apart inside the host: its first line
# shares a page with the verdict, which may replace it before a step sees it.
# Needs root (mount namespaces), genisoimage, growisofs and fuseiso.
set -e
BUILD=$(cd "${1:?usage: disc_jobs.sh BUILD [MB] [RUNS]}" && pwd)
MB=${2:-420}
RUNS=${3:-3}
SRC=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /var/tmp/disc_jobs.XXXXXX)
trap 'fusermount -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
box="$work/box"
sh "$SRC/scripts/make_demo_box.sh" "$box" "$BUILD" >/dev/null

# The big title: VTS_01_1.VOB grown by `extra` sectors, and the title
# set's last sector (bytes 12-15 of the VTS IFO and BUP, big-endian) with it.
title="$box/hdd/dvd/BIGFOLDER"
mkdir -p "$title/VIDEO_TS"
cp "$SRC"/fixtures/tiny_dvd/VIDEO_TS/* "$title/VIDEO_TS/"
extra=$((MB * 512))
head -c $((extra * 2048)) /dev/urandom >>"$title/VIDEO_TS/VTS_01_1.VOB"
for ifo in VTS_01_0.IFO VTS_01_0.BUP; do
	last=$(od -An -tu4 --endian=big -j12 -N4 "$title/VIDEO_TS/$ifo" | tr -d ' ')
	new=$((last + extra))
	printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((new >> 24 & 255)) $((new >> 16 & 255)) $((new >> 8 & 255)) $((new & 255)))" |
		dd of="$title/VIDEO_TS/$ifo" bs=1 seek=12 conv=notrunc 2>/dev/null
done
# In the tray: a written DVD+RW, which every burn may write again.
genisoimage -quiet -dvd-video -V "BENCH DISC" -o "$box/cdroms/shelf/bench.iso" "$title"
printf 'kind=DVD+RW\nstate=complete\n' >"$box/cdroms/shelf/bench.disc"
ln -sfn shelf/bench.iso "$box/cdroms/cdrom0"
cp "$box/cdroms/shelf/bench.iso" "$box/hdd/dvd/BIGIMAGE.iso"
mkdir -p "$work/mnt"

# This machine drops pages nobody touched for a while from its page cache
# (a gigabyte read a minute later may come from the disk), so each timed run
# first reads every title it uses, untimed.
warm() {
	for f in "$box/cdroms/shelf/bench.iso" "$box/hdd/dvd/BIGIMAGE.iso" "$title"/VIDEO_TS/* "$@"; do
		dd if="$f" of=/dev/null bs=1M 2>/dev/null
	done
	sync
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }

# Runs a session of the plug-in with the steps given and prints, for
# each line FROM|TO in $spans (the start of steps as the key script has them),
# the seconds between the host's reports of those two steps.
session() {
	# What the run before wrote is on the disk before this one starts, as
	# before a bare run.
	warm
	printf '%s\n' 'wait "Plugins"' OK 'wait "Movie List of"' "$@" 'wait "Movie List of"' EXIT 'wait "Plugins"' EXIT \
		>"$work/keys"
	"$BUILD/stbhost" --box "$box" --keys "$work/keys" </dev/null 2>/dev/null |
		while IFS= read -r line; do
			case "$line" in "=== "*) echo "$(now) ${line#=== }" ;; esac
		done >"$work/steps"
	echo "$spans" | while IFS='|' read -r from to; do
		[ -n "$from" ] || continue
		# The first report of FROM, and the first of TO after it.
		awk -v from="$from" -v to="$to" '{ step = substr($0, index($0, " ") + 1) }
			a == "" && index(step, from) == 1 { a = $1; next }
			a != "" && index(step, to) == 1 { printf "%.3f\n", $1 - a; exit }' "$work/steps"
	done
}

bare_copy() {
	rm -rf "$work/out" && mkdir -p "$work/out"
	warm
	start=$(now)
	fuseiso "$box/cdroms/shelf/bench.iso" "$work/mnt" && cp -a "$work/mnt"/* "$work/out/"
	t=$(elapsed "$start" "$(now)")
	fusermount -u "$work/mnt"
	rm -rf "$work/out"
	echo "$t"
}

# growisofs on a regular file: /proc remounted under a source that is not
# a path, or it tries to unmount /proc first. It writes over a disc as the
# tray holds it, a written DVD+RW, as the host's burn does: here, writing
# over a gigabyte of a file takes 0.8 s longer than writing into an empty one.
# The read-back follows it at once, as in the host, while the kernel
# still writes the burned gigabyte back to the disk.
bare_burn() {
	cp "$box/cdroms/shelf/bench.iso" "$work/disc"
	warm
	unshare -m sh -c "umount -l /proc; mount -t proc none /proc;
		start=\$(date +%s.%N); growisofs -use-the-force-luke=tty -Z $* >/dev/null 2>&1;
		awk -v a=\$start -v b=\$(date +%s.%N) 'BEGIN { printf \"%.3f\\n\", b - a }'"
}

verify_image() {
	start=$(now)
	head -c "$(stat -c %s "$box/hdd/dvd/BIGIMAGE.iso")" "$work/disc" | cmp "$box/hdd/dvd/BIGIMAGE.iso" - >/dev/null
	elapsed "$start" "$(now)"
}

verify_folder() {
	start=$(now)
	fuseiso "$work/disc" "$work/mnt"
	for f in "$title"/VIDEO_TS/*; do
		cmp "$f" "$work/mnt/video_ts/$(basename "$f" | tr A-Z a-z)" >/dev/null
	done
	t=$(elapsed "$start" "$(now)")
	fusermount -u "$work/mnt"
	echo "$t"
}

fastest() { sort -n | head -n 1; }

# Each job, bare and in the host. Rows: the drive, BIGFOLDER, BIGIMAGE.iso,
# Tiny_Image.iso, Tiny_Movie. The read-back's verdict always starts a page;
# the end line after it may fall below a full one.
bare_copy_job() { bare_copy >>"$work/bcopy"; }
host_copy_job() {
	spans='GREEN|wait "Movie List of"' session GREEN 'wait "Application finished!" 600' EXIT >>"$work/copy"
	rm -rf "$box/hdd/dvd/BENCHDISC"*
}
bare_folder_job() {
	bare_burn "'$work/disc'" -dvd-video -udf -V BIGFOLDER "'$title'" >>"$work/bfolder"
	verify_folder >>"$work/vfolder"
}
host_folder_job() {
	spans='YELLOW|wait "the disc matches"' session DOWN YELLOW 'wait "the disc matches" 600' EXIT >>"$work/folder"
}
bare_image_job() {
	bare_burn "'$work/disc'='$box/hdd/dvd/BIGIMAGE.iso'" >>"$work/bimage"
	verify_image >>"$work/vimage"
}
host_image_job() {
	spans='YELLOW|wait "the disc matches"' session DOWN DOWN YELLOW 'wait "the disc matches" 600' EXIT >>"$work/image"
}

for f in copy bcopy bfolder vfolder folder bimage vimage image; do : >"$work/$f"; done
for i in $(seq "$RUNS"); do
	# What ran just before a run moves its time here by up to a second and a
	# half (the disc just burned, the gigabyte being written back), so the
	# bare job and the host's take turns at going first.
	for job in copy folder image; do
		if [ $((i % 2)) -eq 1 ]; then
			bare_${job}_job && host_${job}_job
		else
			host_${job}_job && bare_${job}_job
		fi
	done
done

# The fastest and the median of each; a bare burn with its read-back is the
# bare burn's figure plus the bare read-back's.
fastest() { sort -n | head -n 1; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
figure() {
	bare=$($1 <"$work/$3")
	[ -n "$5" ] && bare=$(awk -v a="$bare" -v b="$($1 <"$work/$5")" 'BEGIN { printf "%.3f", a + b }')
	host=$($1 <"$work/$4")
	awk -v n="$2" -v b="$bare" -v h="$host" 'BEGIN {
		printf "%-36s bare %6.2f s   in the host %6.2f s   (%+.1f%%)\n", n, b, h, (h - b) * 100 / b }'
}
# The host's time over the bare one's, run by run (the two ran side by
# side, so a slower machine slows both): the median of those ratios, the
# figure least moved by the machine's drift.
paired() {
	if [ -n "$4" ]; then paste "$work/$2" "$work/$3" "$work/$4"; else paste "$work/$2" "$work/$3"; fi |
		awk '{ print $2 / ($1 + ($3 == "" ? 0 : $3)) }' | median |
		awk -v n="$1" '{ printf "%-36s in the host / bare, median of %d runs: %.3f (%+.1f%%)\n", n, '"$RUNS"', $1, ($1 - 1) * 100 }'
}
report() {
	figure fastest "$@"
	figure median "$1, median" "$2" "$3" "$4"
	paired "$1, paired" "$2" "$3" "$4"
}
echo "disc: $(du -m "$box/cdroms/shelf/bench.iso" | cut -f1) MB DVD-Video; $RUNS runs each"
report copy bcopy copy
report "burn folder and read-back" bfolder folder vfolder
report "burn image and read-back" bimage image vimage
