#!/bin/sh
# Installs the Debian packages the PowerPC build needs, when any is missing:
# the cross compiler, the user-mode emulator, what builds libsigc++ from its
# source tarball, and the locale sources for the target's C.UTF-8.
set -e
exec sh "$(dirname "$0")/../deps.sh" g++-powerpc-linux-gnu qemu-user-static meson ninja-build mm-common m4 \
	pkg-config cmake dpkg-dev xz-utils locales gettext
