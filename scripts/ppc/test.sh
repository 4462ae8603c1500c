#!/bin/sh
# Runs the whole test suite of a cross-built BUILD under qemu's user-mode
# emulation (ctest goes through CMAKE_CROSSCOMPILING_EMULATOR):
#   sh scripts/ppc/test.sh BUILD
set -e
JOBS=${JOBS:-$(nproc)}
cd "$1"
# Tells the tests they run emulated (see tests/target_test.cc).
MOVORA_EMULATED=qemu-ppc export MOVORA_EMULATED
# The target's own C.UTF-8 (build-deps.sh).
LOCPATH=$(pwd)/deps/prefix/locale export LOCPATH
ctest --output-on-failure -j "$JOBS"
