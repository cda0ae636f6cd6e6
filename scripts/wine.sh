#!/usr/bin/env bash
# Runs a Windows program of a cross build: scripts/wine.sh WINE PROGRAM [ARGUMENT...]
# Headless (no display is needed for console programs) and quiet (wine's own diagnostics
# off), in the wine prefix WINEPREFIX names, which is set up once, under a lock, before its
# first use.
set -euo pipefail
wine=$1
shift
: "${WINEPREFIX:=${TMPDIR:-/tmp}/quarnel_test-wine-$(id -u)}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] ||
        "$1" wineboot --init >/dev/null 2>&1; "${1%/*}/wineserver" --wait' sh "$wine"
fi
exec "$wine" "$@"
