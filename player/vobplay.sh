#!/bin/sh
# The player's wrapper, as the file browser's disc handler calls it:
# vobplay.sh TARGET. Runs vobplay from this folder in the foreground with
# its key cache, and removes the cache afterwards.
here=$(cd "$(dirname "$0")" && pwd)
export DVDCSS_CACHE="${DVDCSS_CACHE:-/tmp/dvdcss}"
export LD_LIBRARY_PATH="$here${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if [ $# -ne 1 ]; then
	echo "usage: vobplay.sh TARGET" >&2
	exit 2
fi
[ -n "$STBHOST_JOURNAL" ] && printf 'player vobplay.sh %s\n' "$1" >>"$STBHOST_JOURNAL"
cd "$here" && "$here/vobplay" "$1"
status=$?
rm -rf "$DVDCSS_CACHE"
exit $status
