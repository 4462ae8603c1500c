#!/bin/sh
# Installs the Debian packages the project needs, or the ones named on the
# command line, when any is missing. As root it runs apt-get; otherwise it
# prints the one command to run.
#   sh scripts/deps.sh [PACKAGE...]
set -e
PACKAGES="build-essential cmake pkg-config libsigc++-2.0-dev libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind ccache mold shellcheck
  libncurses-dev libfreetype-dev libpng-dev gettext libdvdread-dev libdvdnav-dev
  genisoimage growisofs dvd+rw-tools eject xorriso fuseiso util-linux tmux"
# ---- PC front-ends: the font of the pictures; the player's decoder and
# sound; the web server, and the two browser engines its test drives (with
# node and npm, unless a node with its own npm is there already) ----
PACKAGES="$PACKAGES fonts-dejavu-core libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libavfilter-dev libasound2-dev"
PACKAGES="$PACKAGES libmicrohttpd-dev libcpp-httplib-dev libqrencode-dev chromium firefox-esr"
# The player's tests author their small discs at test time
# (fixtures/make_player_discs.sh); mjpegtools has mpeg2enc and mplex.
PACKAGES="$PACKAGES ffmpeg dvdauthor mjpegtools"
# The drive's tests boot Debian's kernel (unpacked, not installed, by
# scripts/vm/make_guest.sh) in an emulated machine with a busybox initramfs.
PACKAGES="$PACKAGES qemu-system-x86 busybox-static"
command -v node >/dev/null && command -v npm >/dev/null || PACKAGES="$PACKAGES nodejs npm"
# ---- end of PC front-ends ----
[ $# -gt 0 ] && PACKAGES="$*"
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
