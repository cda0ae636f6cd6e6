#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Its last lines name every test that
# was skipped, and why: a skipped test is never counted as passed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test

# Whether this machine can run 32-bit programs, found out once for the whole run. Where it
# cannot, the 32-bit Windows tree is still built and inspected, and each test that would run
# one of its programs reports itself as skipped (scripts/wine.sh).
if reason=$(scripts/can-run-32-bit.sh); then
    export QUARNEL_TEST_32_BIT=yes
else
    export QUARNEL_TEST_32_BIT="no: $reason"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Each tree's suite, its output kept for the summary at the end.
suite() {
    echo "== $1" >>"$log"
    ctest --preset "$1" | tee -a "$log"
}

scripts/build.sh default
suite default

# The Windows builds, cross-compiled, with their tests under wine: 64-bit and 32-bit.
scripts/build.sh mingw-x64
suite mingw-x64
scripts/build.sh mingw-x86
suite mingw-x86

# The same suite again under AddressSanitizer, LeakSanitizer and UBSan.
scripts/build.sh asan
suite asan

# A bounded fuzz run of each value-text rule; it must find nothing.
scripts/build.sh fuzz
suite fuzz

echo
if [ "$QUARNEL_TEST_32_BIT" != yes ]; then
    echo "This machine cannot run 32-bit programs (${QUARNEL_TEST_32_BIT#no: }):"
    echo "the Windows tests that run a 32-bit program were skipped; the 32-bit tree was built and inspected."
fi
skipped=$(awk '/^== / { tree = $2 } / \(Skipped\)$/ { sub(/^[ \t]*[0-9]+ - /, ""); sub(/ \(Skipped\)$/, ""); print "  " tree ": " $0 }' "$log")
if [ -n "$skipped" ]; then
    echo "Skipped, not passed ($(echo "$skipped" | wc -l) tests):"
    echo "$skipped"
else
    echo "Every test of every tree ran and passed."
fi
