#!/usr/bin/env bash
# Installs what is missing, builds both Windows presets and makes their zips with CPack, in
# build/mingw-x64/package and build/mingw-x86/package: quarnel_test-1.00-win64.zip (-win32) for
# a Windows user, and quarnel_test-1.00-win64-debug.zip with the debug information of what it
# holds. Prints the zips' paths, one a line; all else goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package-windows >&2
for preset in mingw-x64 mingw-x86; do
    scripts/build.sh "$preset" >&2
    rm -rf "build/$preset/package"
    (cd "build/$preset" && cpack -G ZIP -B "$PWD/package") >&2
    ls "$PWD/build/$preset/package"/*.zip
done
