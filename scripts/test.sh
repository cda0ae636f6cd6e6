#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
scripts/build.sh default
ctest --preset default

# The same suite again under AddressSanitizer, LeakSanitizer and UBSan.
scripts/build.sh asan
ctest --preset asan

# A bounded fuzz run of each value-text rule; it must find nothing.
scripts/build.sh fuzz
ctest --preset fuzz
