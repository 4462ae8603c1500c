#!/bin/sh
# The player's wrapper: writes one journal line per argument it received.
for arg in "$@"; do
	[ -n "$STBHOST_JOURNAL" ] && printf 'player vobplay.sh %s\n' "$arg" >> "$STBHOST_JOURNAL"
done
exit 0
