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
# The player stand-in is started through the machine's /bin/sh, so it is
# built for the machine, not the target; it stands where the native build
# puts it, for the demo box too.
VOBPLAY=$BUILD/vobplay
if [ ! "$VOBPLAY" -nt "$SRC_DIR/player/vobplay.cc" ]; then
	# shellcheck disable=SC2046
	c++ -std=c++17 -O2 -Wall -Wextra -o "$VOBPLAY" "$SRC_DIR/player/vobplay.cc" $(pkg-config --cflags --libs dvdread)
fi
cmake -S "$SRC_DIR" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMACHINE_VOBPLAY="$VOBPLAY" \
	-DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/ppc-toolchain.cmake" -DPPC_DEPS_PREFIX="$PREFIX" \
	-DGTest_DIR="$PREFIX/lib/cmake/GTest" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
