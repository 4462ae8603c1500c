#!/bin/sh
# Cross-builds the project for the receiver into BUILD (benchmarks skipped):
#   sh scripts/ppc/build.sh BUILD
# The target's libraries come from BUILD/deps/prefix (build-deps.sh).
set -e
SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
BUILD=$(cd "$1" && pwd)
PREFIX=$BUILD/deps/prefix
JOBS=${JOBS:-$(nproc)}
# The player is started through the machine's /bin/sh, so it is built for
# the machine, not the target; it stands where the native build puts it,
# for the demo box too.
VOBPLAY=$BUILD/vobplay
PLAYER_SRC=$(ls "$SRC_DIR"/player/*.cc | grep -v '_test\.cc$')
BOXDEV_SRC=$(ls "$SRC_DIR"/boxdev/*.cc | grep -v '_test\.cc$')
newest=$(ls -t $PLAYER_SRC "$SRC_DIR"/player/*.h $BOXDEV_SRC "$SRC_DIR"/boxdev/*.h | head -n 1)
if [ ! "$VOBPLAY" -nt "$newest" ]; then
	# shellcheck disable=SC2046,SC2086
	c++ -std=c++17 -O2 -Wall -Wextra -Wno-unused-parameter -I"$SRC_DIR/player" -I"$SRC_DIR/boxdev" -o "$VOBPLAY" \
		$PLAYER_SRC $BOXDEV_SRC \
		$(pkg-config --cflags --libs dvdread dvdnav libavformat libavcodec libswscale libswresample libavutil libavfilter freetype2)
fi
cmake -S "$SRC_DIR" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMACHINE_VOBPLAY="$VOBPLAY" \
	-DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/ppc-toolchain.cmake" -DPPC_DEPS_PREFIX="$PREFIX" \
	-DGTest_DIR="$PREFIX/lib/cmake/GTest" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
