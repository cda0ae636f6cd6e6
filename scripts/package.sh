#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package of quarnel_test in
# build/default; prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package
scripts/build.sh default
(cd build/default && cpack -G DEB >/dev/null)
ls "$PWD"/build/default/quarnel-test_*.deb
