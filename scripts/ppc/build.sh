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
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
	cmake -S "$SRC_DIR" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/ppc-toolchain.cmake" -DPPC_DEPS_PREFIX="$PREFIX" \
		-DGTest_DIR="$PREFIX/lib/cmake/GTest" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
fi
cmake --build "$BUILD" -j "$JOBS"
