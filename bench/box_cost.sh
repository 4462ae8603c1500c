#!/bin/sh
# What the box costs a viewer: the host program's whole run for two key
# scripts on a demo box of its own, taking turns between two builds (say,
# one before a change to the box and one after it), RUNS times each:
#   start:    the box built, the menu "Plugins" shown, EXIT (the box's
#             namespaces made and torn down, the start-up libraries)
#   play:     the same, with Movora's list, OK on the drive's disc (the
#             player started in the box), a snapshot of the film written
#             outside the box by the picture keeper, EXIT to the list
# Prints the fastest run and the median of each, in milliseconds, and the
# median of B's time over A's, run by run.
#   sh bench/box_cost.sh BUILD_A [BUILD_B] [RUNS]
set -e
A=$(cd "${1:?usage: box_cost.sh BUILD_A [BUILD_B] [RUNS]}" && pwd)
B=$(cd "${2:-$1}" && pwd)
RUNS=${3:-7}
SRC=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A demo box for each build: its player is a link into the build folder,
# which only that build's host binds into the box.
sh "$SRC/scripts/make_demo_box.sh" "$work/box-a" "$A" >/dev/null
sh "$SRC/scripts/make_demo_box.sh" "$work/box-b" "$B" >/dev/null

cat >"$work/start.keys" <<'KEYS'
wait "Plugins" 60
EXIT
KEYS
cat >"$work/play.keys" <<KEYS
wait "Plugins" 60
OK
wait "Movie List of" 60
OK
sleep 1
snapshot $work/film.png
EXIT
wait "Movie List of" 60
EXIT
wait "Plugins" 60
EXIT
KEYS

now_ms() { date +%s%3N; }
# One run of build $1 in box $2 on key script $3: its wall time in ms.
run() {
	t0=$(now_ms)
	"$1/stbhost" --box "$work/$2" --keys "$work/$3.keys" --screens /dev/null >>"$work/log" 2>&1 ||
		{ echo "box_cost: $1/stbhost failed on $3" >&2; tail -5 "$work/log" >&2; exit 1; }
	echo $(($(now_ms) - t0))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -1; }

for script in start play; do
	: >"$work/a" && : >"$work/b" && : >"$work/ratio"
	run "$A" box-a $script >/dev/null  # warm-up
	run "$B" box-b $script >/dev/null
	i=0
	while [ $i -lt "$RUNS" ]; do
		a=$(run "$A" box-a $script)
		b=$(run "$B" box-b $script)
		echo "$a" >>"$work/a"
		echo "$b" >>"$work/b"
		echo "$b $a" | awk '{ printf "%.3f\n", $1 / $2 }' >>"$work/ratio"
		i=$((i + 1))
	done
	printf '%-6s A fastest %5s ms median %5s ms | B fastest %5s ms median %5s ms | B/A median %s\n' $script \
		"$(fastest <"$work/a")" "$(median <"$work/a")" "$(fastest <"$work/b")" "$(median <"$work/b")" \
		"$(median <"$work/ratio")"
done
[ -s "$work/film.png" ] || echo "box_cost: no snapshot was written" >&2
