#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running the program (`run`)
# or for building it and running every test (`test`), or for building its Debian package
# (`package`) or its Windows zips (`package-windows`), or for running scripts/bench.sh
# (`bench`), or for scripts/clean-room.sh (`clean-room`). Quick when nothing is missing.
set -euo pipefail

purpose=${1:-run}

# One build folder serves both purposes, so configuring it needs what the tests are built with
# (GoogleTest) even to run the program; quarnel-check reads its command line with CLI11 and
# writes JSON with nlohmann-json.
packages=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins libfast-float-dev libgtest-dev
    nlohmann-json3-dev libcli11-dev fonts-dejavu-core)
case "$purpose" in
run) ;;
# The pristine roots, and the virtual display and window search of their checks.
clean-room) packages=(debootstrap xvfb xdotool) ;;
# The real-window tests: a display, a window manager, the accessibility bus and Debian's own
# Python with its AT-SPI and X bindings; the validators of the desktop entry and of the
# software-centre entry; groff for the check of quarnel-check's manual page; clang for the
# fuzzers; the Windows cross compilers, with wine to run their builds (wine32 from the i386
# architecture for the 32-bit build), and nsis for the Windows installer.
test) packages+=(xvfb xauth xdotool openbox at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0
    python3-xlib desktop-file-utils appstream groff-base clang libclang-rt-14-dev mingw-w64 wine64
    wine32:i386 nsis) ;;
package) packages+=(dpkg-dev file) ;;
# The Windows cross compilers; nothing of wine, which only the tests need.
package-windows) packages+=(mingw-w64) ;;
# The Windows window's start-up is measured under wine, with a window manager on the display.
bench) packages+=(libbenchmark-dev xvfb time mingw-w64 wine64 openbox) ;;
# The README's picture of the window: a virtual display, a window manager, and what clicks and
# takes the picture.
screenshot) packages+=(xvfb openbox xdotool python3-xlib) ;;
*)
    echo "usage: $0 [run|test|package|package-windows|bench|screenshot|clean-room]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
