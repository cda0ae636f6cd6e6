#!/usr/bin/env bash
# Runs a Windows program that opens windows: tests/windows/gui_wine.sh WINE.SH WINE PROGRAM
# [ARGUMENT...], as scripts/wine.sh runs a console program, on a virtual display of its own
# (Xvfb) with a window manager (openbox: without one, wine waits two seconds for each window it
# hides), and in a wine prefix of its own beside the console programs' one, whose wine server
# and desktop live on that display and end with the program.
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
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/quarnel_test-wine-$(id -u)}-windows"
trap cleanup EXIT

# A display numbered by the server itself (-displayfd).
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
display=
for _ in $(seq 100); do
    if grep -q . "$work/display" 2>/dev/null; then
        display=$(head -n 1 "$work/display")
        break
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "gui_wine.sh: Xvfb did not start; it said:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$display" openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
export QUARNEL_TEST_WINE_DISPLAY=":$display"
"$@"
