#!/usr/bin/env bash
# Runs a Windows program that opens windows: tests/windows/gui_wine.sh WINE.SH WINE PROGRAM
# [ARGUMENT...], as scripts/wine.sh runs a console program, on a virtual display of its own
# (Xvfb) with a window manager (openbox: without one, wine waits two seconds for each window it
# hides), and in a wine prefix of its own beside the console programs' one, whose wine server
# and desktop live on that display and end with the program. QUARNEL_TEST_WINE_DPI sets the
# display's dots per inch for the program (96 when unset).
set -uo pipefail
wineserver="${2%/*}/wineserver"
work=$(mktemp -d)
xvfb=
manager=
cleanup() {
    "$wineserver" -k >/dev/null 2>&1
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
console="${WINEPREFIX:-${TMPDIR:-/tmp}/quarnel_test-wine-$(id -u)}"
export WINEPREFIX="$console-windows"
trap cleanup EXIT

# The prefix is made from the console programs' one with hard links, once: wine writes nothing
# there but the registry files, which are copied. That saves a second set-up of wine and the
# 1.3 GB of system files that each prefix holds.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEPREFIX=$console "$1" "$2" cmd /c exit </dev/null >/dev/null
    status=$?
    [ "$status" -eq 0 ] || exit "$status"
    flock "$WINEPREFIX.lock" sh -c '[ -f "$2/system.reg" ] && exit
        rm -rf "$2.new" && cp -al "$1" "$2.new" &&
        for file in system.reg user.reg userdef.reg; do
            rm -f "$2.new/$file" && cp -p "$1/$file" "$2.new/$file" || exit 1
        done && mv "$2.new" "$2"' sh "$console" "$WINEPREFIX" || exit 1
fi

# shellcheck source=scripts/virtual-display.sh
source "$(dirname "$0")/../../scripts/virtual-display.sh"
start_virtual_display "$work" 1280x1024x24 || exit 1
xvfb=$display_pid
DISPLAY=$display openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
export QUARNEL_TEST_WINE_DISPLAY=$display

# Wine reads the DPI when its server starts: set, then the server ended, only when it changes.
dpi=${QUARNEL_TEST_WINE_DPI:-96}
if [ "$(cat "$WINEPREFIX/quarnel_test-dpi" 2>/dev/null)" != "$dpi" ]; then
    "$1" "$2" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        </dev/null >/dev/null || exit $?
    "$wineserver" -k >/dev/null 2>&1
    "$wineserver" -w >/dev/null 2>&1
    echo "$dpi" >"$WINEPREFIX/quarnel_test-dpi"
fi
"$@"
