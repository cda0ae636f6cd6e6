#!/usr/bin/env bash
# Installs what is missing, builds, and starts quarnel_test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh run
scripts/build.sh default quarnel_test quarnel tlbinf32

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "quarnel_test is built (build/default/bin/quarnel_test) but cannot start here:" >&2
    echo "it opens a window, and no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    exit 1
fi
exec build/default/bin/quarnel_test
