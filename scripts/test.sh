#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
scripts/build.sh default
ctest --preset default

# The Windows builds, cross-compiled, with their tests under wine: 64-bit and 32-bit.
scripts/build.sh mingw-x64
ctest --preset mingw-x64
scripts/build.sh mingw-x86
ctest --preset mingw-x86

# The same suite again under AddressSanitizer, LeakSanitizer and UBSan.
scripts/build.sh asan
ctest --preset asan

# A bounded fuzz run of each value-text rule; it must find nothing.
scripts/build.sh fuzz
ctest --preset fuzz
