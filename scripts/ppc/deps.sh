#!/bin/sh
# Installs the Debian packages the PowerPC build needs, when any is missing:
# the cross compiler, the user-mode emulator, what builds libsigc++ from its
# source tarball, and the locale sources for the target's C.UTF-8. As root it
# runs apt-get; otherwise it prints the command.
set -e
PACKAGES="g++-powerpc-linux-gnu qemu-user-static meson ninja-build mm-common m4 pkg-config cmake
  dpkg-dev xz-utils locales gettext"
missing=""
for p in $PACKAGES; do
	dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
	echo "Missing packages:$missing"
	echo "Run: sudo apt-get update && sudo apt-get install -y$missing"
	exit 1
fi
echo "Installing:$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends $missing
