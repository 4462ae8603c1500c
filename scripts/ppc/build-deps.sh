#!/bin/sh
# Builds the target's libsigc++ 2.x, GoogleTest and C.UTF-8 locale once, into
# DEPS/prefix:
#   sh scripts/ppc/build-deps.sh DEPS
# The archive has no PowerPC libsigc++ package, so its source tarball is
# fetched with apt-get source through a private copy of the machine's apt
# sources (with deb-src added) and private lists, leaving the machine's apt
# state untouched. A stamp file per library makes later runs skip the work.
set -e
SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
DEPS=$(cd "$1" && pwd)
PREFIX=$DEPS/prefix
JOBS=${JOBS:-$(nproc)}
EMULATOR="'qemu-ppc-static', '-L', '/usr/powerpc-linux-gnu'"
mkdir -p "$PREFIX"

fetch_sigc_source() {
	apt_dir=$DEPS/apt
	rm -rf "$apt_dir"
	mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$DEPS/src"
	# deb822 files: "Types: deb" becomes "Types: deb-src"; one-line files:
	# each "deb" line becomes a "deb-src" line.
	for f in /etc/apt/sources.list.d/*.sources; do
		[ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
	done
	for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
		[ -f "$f" ] && sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$apt_dir/sources.list.d/machine.list"
	done
	APT_OPTS="-o Dir::Etc::SourceList=$apt_dir/none.list -o Dir::Etc::SourceParts=$apt_dir/sources.list.d
		-o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o Dir::Cache::pkgcache=
		-o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root -o Acquire::Languages=none"
	# shellcheck disable=SC2086
	apt-get $APT_OPTS -qq update
	# The Debian packaging part may not be found; the upstream tarball is all
	# that is needed.
	# shellcheck disable=SC2086
	(cd "$DEPS/src" && apt-get $APT_OPTS -qq source --download-only libsigc++-2.0) || true
	ls "$DEPS"/src/libsigc++-2.0_2.*.orig.tar.* >/dev/null 2>&1 || {
		echo "cannot fetch the libsigc++-2.0 source tarball" >&2
		exit 1
	}
}

build_sigc() {
	[ -f "$PREFIX/.sigc-done" ] && return 0
	ls "$DEPS"/src/libsigc++-2.0_2.*.orig.tar.* >/dev/null 2>&1 || fetch_sigc_source
	tarball=$(ls "$DEPS"/src/libsigc++-2.0_2.*.orig.tar.* | head -n 1)
	rm -rf "$DEPS/sigc-src" "$DEPS/sigc-build"
	mkdir -p "$DEPS/sigc-src"
	tar -xf "$tarball" -C "$DEPS/sigc-src" --strip-components=1
	cat >"$DEPS/ppc-cross.ini" <<INI
[binaries]
c = 'powerpc-linux-gnu-gcc'
cpp = 'powerpc-linux-gnu-g++'
ar = 'powerpc-linux-gnu-ar'
strip = 'powerpc-linux-gnu-strip'
pkg-config = 'pkg-config'
exe_wrapper = [$EMULATOR]

[properties]
pkg_config_libdir = '$PREFIX/lib/pkgconfig'

[host_machine]
system = 'linux'
cpu_family = 'ppc'
cpu = 'ppc'
endian = 'big'
INI
	# A git snapshot: the generated sources come from maintainer mode.
	meson setup "$DEPS/sigc-build" "$DEPS/sigc-src" --cross-file "$DEPS/ppc-cross.ini" \
		--prefix "$PREFIX" --libdir lib --buildtype release -Dmaintainer-mode=true \
		-Dbuild-documentation=false -Dbuild-examples=false -Dvalidation=false
	ninja -C "$DEPS/sigc-build" -j "$JOBS"
	meson test -C "$DEPS/sigc-build" --num-processes "$JOBS" -q
	ninja -C "$DEPS/sigc-build" install >/dev/null
	touch "$PREFIX/.sigc-done"
}

build_gtest() {
	[ -f "$PREFIX/.gtest-done" ] && return 0
	rm -rf "$DEPS/gtest-build"
	cmake -S /usr/src/googletest -B "$DEPS/gtest-build" -G Ninja \
		-DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/ppc-toolchain.cmake" -DPPC_DEPS_PREFIX="$PREFIX" \
		-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
		-DBUILD_SHARED_LIBS=ON >/dev/null
	cmake --build "$DEPS/gtest-build" -j "$JOBS"
	cmake --install "$DEPS/gtest-build" >/dev/null
	touch "$PREFIX/.gtest-done"
}

# The machine's compiled locales are little-endian and the target's C
# library rejects them; without C.UTF-8 gettext ignores LANGUAGE and the
# catalogue goes unused. The tests find this one through LOCPATH.
build_locale() {
	[ -f "$PREFIX/.locale-done" ] && return 0
	rm -rf "$PREFIX/locale"
	mkdir -p "$PREFIX/locale"
	localedef --big-endian -c -i C -f UTF-8 "$PREFIX/locale/C.UTF-8"
	touch "$PREFIX/.locale-done"
}

build_sigc
build_gtest
build_locale
