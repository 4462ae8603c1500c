#!/bin/sh
# Runs a whole scripted session of the host program (scripts/valgrind_session.keys:
# movora with every job, the configuration window, the media tools, the
# file browser) under valgrind's memcheck, in a box prepared here.
#   sh scripts/valgrind_session.sh [BUILD_FOLDER]
# Fails on any memcheck error, on a definite leak, and when the session
# itself fails.
set -e
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
WORK="$BUILD/valgrind-session"
BOX="$WORK/box"
rm -rf "$WORK"
mkdir -p "$BOX/hdd/dvd/MOVIE/VIDEO_TS" "$BOX/hdd/dvd/DOOMED/VIDEO_TS" "$BOX/hdd/dvd_tools/bin" \
	"$BOX/var/dvd" "$BOX/cdroms" "$WORK/tree/VIDEO_TS"

head -c 2048 /dev/zero >"$WORK/tree/VIDEO_TS/VIDEO_TS.IFO"
cp "$WORK/tree/VIDEO_TS/VIDEO_TS.IFO" "$BOX/hdd/dvd/MOVIE/VIDEO_TS/"
cp "$WORK/tree/VIDEO_TS/VIDEO_TS.IFO" "$BOX/hdd/dvd/DOOMED/VIDEO_TS/"
genisoimage -quiet -V "SESSION DISC" -o "$BOX/cdroms/cdrom0" "$WORK/tree"
cp "$BOX/cdroms/cdrom0" "$BOX/hdd/dvd/FILM.ISO"
for tool in growisofs mkisofs dvd+rw-format dvd+rw-mediainfo eject; do
	cp "$SRC/tests/standins/$tool" "$BOX/hdd/dvd_tools/bin/"
done
cp "$SRC/tests/standins/vobplay" "$SRC/tests/standins/vobplay.sh" "$BOX/var/dvd/"
chmod 755 "$BOX/hdd/dvd_tools/bin/"* "$BOX/var/dvd/"*

# The journal lies in the build folder, which the box shows at the same
# path, read-only but for this session's folder. Children run natively (no --trace-children); a forked child that has not
# yet exec'd stays silent. No gdb server: its pipes would go to the
# machine's /tmp.
status=0
STBHOST_BOX_WRITABLE="$WORK" STBHOST_JOURNAL="$WORK/journal" valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
	--errors-for-leak-kinds=definite --child-silent-after-fork=yes --num-callers=30 --vgdb=no \
	--suppressions="$SRC/scripts/valgrind_system.supp" --log-file="$WORK/memcheck.log" \
	"$BUILD/stbhost" --box "$BOX" --keys "$SRC/scripts/valgrind_session.keys" \
	--screens "$WORK/screens" 2>"$WORK/stderr" || status=$?
grep -E "ERROR SUMMARY|definitely lost" "$WORK/memcheck.log" || true
if [ $status -ne 0 ]; then
	cat "$WORK/stderr" | tail -n 20
	[ $status -eq 99 ] && cat "$WORK/memcheck.log"
	echo "valgrind session failed (status $status); see $WORK"
	exit 1
fi
# Every job ran: the stand-ins recorded themselves into the journal.
for expect in "growisofs " "dvd+rw-format " "dvd+rw-mediainfo " "eject " "player vobplay " \
	"player vobplay.sh /hdd/dvd/FILM.ISO"; do
	if ! grep -q "^$expect" "$WORK/journal"; then
		echo "valgrind session: no '$expect' in $WORK/journal"
		exit 1
	fi
done
if [ -e "$BOX/hdd/dvd/DOOMED" ]; then
	echo "valgrind session: the delete job did not run; see $WORK"
	exit 1
fi
echo "valgrind session: no errors, no definite leaks"
