#!/usr/bin/env bash
# Installs what is missing, builds the program and the checker as they ship (build/package, no
# tests), and makes their Debian package. Standard output holds the package's path and nothing
# else, so that `deb=$(scripts/package.sh)` works; everything else goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

{
    scripts/setup.sh package
    scripts/build.sh package
    rm -f build/package/quarnel-test_*.deb
    (cd build/package && cpack -G DEB)
} >&2
shopt -s nullglob
packages=("$PWD"/build/package/quarnel-test_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
    echo "package.sh: cpack made ${#packages[@]} packages, not one" >&2
    exit 1
fi
echo "${packages[0]}"
