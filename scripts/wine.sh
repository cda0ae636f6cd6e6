#!/usr/bin/env bash
# Runs a Windows program of a cross build: scripts/wine.sh WINE PROGRAM [ARGUMENT...]
# Headless (no display is needed for console programs) and quiet (wine's own diagnostics
# off), in the wine prefix WINEPREFIX names (a temporary folder of the user's when none is
# given), which is set up once, under a lock, before its first use.
# A 32-bit program on a machine that cannot run one is not run: the test that asked is skipped,
# with the reason (QUARNEL_TEST_32_BIT is "yes" or "no: why" when scripts/test.sh has asked
# already; otherwise it is asked here). So is a 64-bit program that starts a 32-bit one, as a
# test says with QUARNEL_TEST_STARTS_32_BIT set (an NSIS installer is 32-bit for either build).
set -euo pipefail
wine=$1
shift
if [ "$(basename "$wine")" = wine ] || [ -n "${QUARNEL_TEST_STARTS_32_BIT:-}" ]; then
    answer=${QUARNEL_TEST_32_BIT:-}
    if [ -z "$answer" ]; then
        answer=yes
        reason=$("$(dirname "$0")/can-run-32-bit.sh" "${wine%/*}/wine") || answer="no: $reason"
    fi
    if [ "$answer" != yes ]; then
        echo "wine.sh: skipped: this machine cannot run 32-bit programs (${answer#no: })" >&2
        exit 77
    fi
fi
: "${WINEPREFIX:=${TMPDIR:-/tmp}/quarnel_test-wine-$(id -u)}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
# A test of windows names the display it has started for them (tests/windows/gui_wine.sh), and
# runs in a prefix of its own, whose wine server and desktop then live on that display.
if [ -n "${QUARNEL_TEST_WINE_DISPLAY:-}" ]; then
    export DISPLAY=$QUARNEL_TEST_WINE_DISPLAY
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] ||
        "$1" wineboot --init >/dev/null 2>&1; "${1%/*}/wineserver" --wait' sh "$wine"
fi
# One server for the whole test run, staying 30 s after its last program ends. The system
# processes that wine starts with it (services, explorer) live as long as it does: they are
# started here, with nothing of the caller's open, or they would hold the caller's output open
# after the program has ended. Under the lock, so that a program started at the same moment
# waits for them rather than starting them itself. (-o: the server must not hold the lock.)
flock -o "$WINEPREFIX.lock" sh -c 'if "${1%/*}/wineserver" -p30; then "$1" cmd /c exit || true; fi' \
    sh "$wine" </dev/null >/dev/null 2>&1
exec "$wine" "$@"
