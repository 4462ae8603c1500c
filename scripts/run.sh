#!/bin/sh
# Starts the host program on the demo box: sh scripts/run.sh BUILD [ARGS]
# The demo box is made once in ./box (BOX=DIR for another folder) and kept
# between runs; `make demo-box` makes it anew. In a terminal the host runs
# interactively; with --keys FILE it runs that key script headless and
# prints the screen after every step. Without a terminal and without
# --keys it runs a short demo script: open Movora, leave it and the menu.
set -e
BUILD=${1:-build}
[ $# -gt 0 ] && shift
BOX=${BOX:-box}
if [ ! -f "$BOX/var/etc/stbhost.conf" ]; then
	sh "$(dirname "$0")/make_demo_box.sh" "$BOX" "$BUILD"
elif [ ! -d "$BOX/cdroms/shelf" ]; then
	echo "run.sh: $BOX predates the disc shelf; 'make demo-box' makes it anew (its titles are lost)" >&2
fi
case " $* " in
*" --keys "*)
	exec "$BUILD/stbhost" --box "$BOX" "$@"
	;;
esac
if [ -t 0 ] && [ -t 1 ]; then
	exec "$BUILD/stbhost" --box "$BOX" "$@"
fi
demo=$(mktemp)
trap 'rm -f "$demo"' EXIT
cat >"$demo" <<'KEYS'
wait "Plugins"
OK
wait "Movie List of"
EXIT
wait "Plugins"
EXIT
KEYS
"$BUILD/stbhost" --box "$BOX" --keys "$demo" "$@"
