#!/usr/bin/env bash
# Exits 0 when this machine can run 32-bit programs. When its kernel cannot (no 32-bit
# support), prints why on standard output and exits 1. Asked of the 32-bit wine loader, which
# the 32-bit Windows tests run under; any other trouble with it is left for those tests to show.
set -uo pipefail
loader=${1:-/usr/lib/wine/wine}
[ -e "$loader" ] || exit 0
answer=$("$loader" --version 2>&1 </dev/null)
status=$?
if [ "$status" -eq 126 ] && [[ "$answer" == *"Exec format error"* ]]; then
    echo "$loader: Exec format error"
    exit 1
fi
exit 0
