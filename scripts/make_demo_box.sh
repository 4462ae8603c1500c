#!/bin/sh
# Makes the demo box: sh scripts/make_demo_box.sh BOX BUILD
# BOX becomes the root that `stbhost --box BOX` keeps between runs:
#   hdd/dvd/Tiny_Movie/VIDEO_TS   a real DVD-Video folder (fixtures/tiny_dvd)
#   hdd/dvd/Tiny_Image.iso        the same title as a DVD-Video ISO image
#   hdd/dvd/Travel_Film.iso       an image of a disc shaped like a bought film
#                                 (fixtures/menu_dvd): a notice, a menu, a
#                                 feature with two audio languages and subtitles
#   hdd/dvd/Holiday_Photos/       a folder without VIDEO_TS (not listed)
#   hdd/dvd/notes.txt             a stray file (not listed)
#   cdroms/shelf/                 the discs of the virtual writer (boxbin/disc.sh):
#     demo-disc.iso               a DVD-ROM, an ISO image labelled "DEMO DISC"
#     blank-dvd+rw.iso            a blank DVD+RW
#     blank-dvd-r.iso             a blank DVD-R
#   cdroms/cdrom0                 the writer's tray, holding the demo disc
#   cdroms/no-disc/               what the tray links to when it is empty
#   hdd/dvd_tools/bin/            mkisofs (Debian's genisoimage) and the box's
#                                 growisofs, dvd+rw-format, dvd+rw-mediainfo and
#                                 eject (boxbin/): Debian's tools on a real drive,
#                                 the writer's stand-ins on the virtual one
#   var/dvd/vobplay, vobplay.sh   the player (vobplay) and its wrapper
#   var/etc/stbhost.conf          movora's settings pointing at all of these
# An existing BOX is replaced whole.
set -e
BOX=${1:?usage: make_demo_box.sh BOX BUILD}
BUILD=${2:?usage: make_demo_box.sh BOX BUILD}
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
FIXTURE="$SRC/fixtures/tiny_dvd"
MENU_FIXTURE="$SRC/fixtures/menu_dvd"

# real_tool: where the machine's tool of that name is.
. "$SRC/boxbin/disc.sh"
tool() {
	real_tool "$1" 2>/dev/null || {
		echo "make_demo_box: $1 is missing (run: sh scripts/deps.sh)" >&2
		return 1
	}
}
GENISOIMAGE=$(tool genisoimage)
tool xorriso >/dev/null
for f in "$FIXTURE" "$MENU_FIXTURE"; do
	[ -f "$f/VIDEO_TS/VIDEO_TS.IFO" ] || { echo "make_demo_box: $f is missing" >&2; exit 1; }
done

rm -rf "$BOX"
mkdir -p "$BOX/hdd/dvd" "$BOX/hdd/dvd_tools/bin" "$BOX/cdroms/shelf" "$BOX/cdroms/no-disc" "$BOX/var/dvd" "$BOX/var/etc" \
	"$BOX/var/tmp" "$BOX/var/mnt"

titles="$BOX/hdd/dvd"
mkdir -p "$titles/Tiny_Movie"
cp -r "$FIXTURE/VIDEO_TS" "$titles/Tiny_Movie/"
"$GENISOIMAGE" -quiet -dvd-video -V TINY_IMAGE -o "$titles/Tiny_Image.iso" "$FIXTURE"
"$GENISOIMAGE" -quiet -dvd-video -V TRAVEL_FILM -o "$titles/Travel_Film.iso" "$MENU_FIXTURE"
mkdir -p "$titles/Holiday_Photos"
echo "No DVD here: movora does not list this folder." >"$titles/Holiday_Photos/readme.txt"
echo "A stray file: movora does not list it." >"$titles/notes.txt"

shelf="$BOX/cdroms/shelf"
"$GENISOIMAGE" -quiet -dvd-video -V "DEMO DISC" -o "$shelf/demo-disc.iso" "$FIXTURE"
printf 'kind=DVD-ROM\nstate=complete\n' >"$shelf/demo-disc.disc"
for kind in DVD+RW DVD-R; do
	name=blank-$(echo "$kind" | tr 'A-Z' 'a-z')
	: >"$shelf/$name.iso"
	printf 'kind=%s\nstate=blank\n' "$kind" >"$shelf/$name.disc"
done
ln -s shelf/demo-disc.iso "$BOX/cdroms/cdrom0"

for name in growisofs dvd+rw-format dvd+rw-mediainfo eject; do
	tool "$name" >/dev/null
	ln -s "$SRC/boxbin/$name" "$BOX/hdd/dvd_tools/bin/$name"
done
ln -s "$GENISOIMAGE" "$BOX/hdd/dvd_tools/bin/mkisofs"

# The build and source folders are seen at their own paths inside the box.
if [ -x "$BUILD/vobplay" ]; then
	ln -s "$BUILD/vobplay" "$BOX/var/dvd/vobplay"
else
	echo "make_demo_box: $BUILD/vobplay was not built (libdvdread-dev missing?): no player" >&2
fi
ln -s "$SRC/player/vobplay.sh" "$BOX/var/dvd/vobplay.sh"

cat >"$BOX/var/etc/stbhost.conf" <<'CONF'
s:/movora/bin/burnpath=/hdd/dvd_tools/bin
s:/movora/bin/vobplaypath=/var/dvd
s:/movora/dvd/device=/dev/cdroms/cdrom0
s:/movora/settings/moviepath=/hdd/dvd
s:/movora/settings/speed=0
i:/movora/settings/fly=0
CONF
echo "made the demo box in $BOX"
