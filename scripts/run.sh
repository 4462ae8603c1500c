#!/bin/sh
# Starts the host program from the build folder: sh scripts/run.sh BUILD [ARGS]
# Without --keys it runs a short demo: open Movora, wait for its main
# window, leave it and the menu. The screens go to stdout.
set -e
BUILD=${1:-build}
[ $# -gt 0 ] && shift
case " $* " in
*" --keys "*)
	exec "$BUILD/stbhost" "$@"
	;;
esac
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
"$BUILD/stbhost" --keys "$demo" "$@"
