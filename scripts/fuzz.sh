#!/bin/sh
# Builds the libFuzzer targets with clang in their own folder and runs each
# for a bounded time, starting from its committed corpus in fuzz/corpus/NAME.
#   sh scripts/fuzz.sh [BUILD_FOLDER] [SECONDS] [JOBS]
# New inputs go to BUILD_FOLDER/fuzz-work/NAME, never into the committed
# corpus; a crash leaves its input there and fails the run. Turn a finding
# into a regular test, then add its input to the corpus.
set -e
BUILD=${1:-build-fuzz}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)
SECONDS_EACH=${2:-20}
JOBS=${3:-2}
SRC=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
	CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON >/dev/null
fi
targets=""
for source in "$SRC"/fuzz/*_fuzz.cc; do
	name=$(basename "$source" _fuzz.cc)
	targets="$targets $name"
done
# A target whose libraries this machine lacks (the player's) is not defined.
defined=$(cmake --build "$BUILD" --target help)
built=""
for name in $targets; do
	if ! printf '%s\n' "$defined" | grep -q "fuzz_$name\$"; then
		echo "fuzz $name: not built here (its libraries are missing)"
		continue
	fi
	cmake --build "$BUILD" -j "$JOBS" --target "fuzz_$name"
	built="$built $name"
done
targets=$built

failed=""
for name in $targets; do
	work="$BUILD/fuzz-work/$name"
	rm -rf "$work"
	mkdir -p "$work/new"
	echo "fuzz $name: $SECONDS_EACH s"
	# Run from the work folder: anything a broken target might write lands there.
	if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		"$BUILD/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
		-close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$PWD/" \
		new "$SRC/fuzz/corpus/$name" >log 2>&1); then
		tail -n 40 "$work/log"
		failed="$failed $name"
	else
		grep -E "^(Done|stat::number_of_executed_units)" "$work/log" || true
	fi
done
if [ -n "$failed" ]; then
	echo "fuzzing found faults in:$failed (inputs under $BUILD/fuzz-work)"
	exit 1
fi
