#!/bin/sh
# The player's wrapper, as the file browser's disc handler calls it:
# vobplay.sh TARGET. Starts vobplay exactly as movora's play line does
# (library path and working folder this folder, key cache /tmp/dvdcss,
# removed afterwards), so the two ways into the player behave alike.
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
	echo "usage: vobplay.sh TARGET" >&2
	exit 2
fi
[ -n "$STBHOST_JOURNAL" ] && printf 'player vobplay.sh %s\n' "$1" >>"$STBHOST_JOURNAL"
export LD_LIBRARY_PATH="$here" && export DVDCSS_CACHE=/tmp/dvdcss && cd "$here" && "$here/vobplay" "$1"
status=$?
rm -rf /tmp/dvdcss
exit $status
