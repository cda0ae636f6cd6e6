#!/usr/bin/env bash
# Programs started through scripts/wine.sh at the same moment, with no wine server running: each
# one's output must end when the program does. The system processes that the server starts
# with it live as long as the server, and a program that started them would have its output
# held open by them until the server went, 30 s later.
#   tests/windows/wine_start_test.sh SCRIPTS/wine.sh WINE
set -euo pipefail
wine_sh=$1
wine=$2
rounds=3
programs=6
limit=15
: "${WINEPREFIX:?names the prefix of the tests}"
server=${wine%/*}/wineserver
# Where this machine cannot run the program, wine.sh says so here, and the test is skipped.
"$wine_sh" "$wine" cmd /c exit

for round in $(seq "$rounds"); do
    # The test runs alone (RUN_SERIAL): no other test's program uses this server.
    "$server" -k 2>/dev/null || true
    "$server" -w
    started=$SECONDS
    pids=()
    for i in $(seq "$programs"); do
        # The pipe's end is what a test runner waits for.
        "$wine_sh" "$wine" cmd /c exit 2>&1 | cat >/dev/null &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid"
    done
    if [ $((SECONDS - started)) -gt "$limit" ]; then
        echo "round $round: the output of a program started with the server stayed open for" \
            "$((SECONDS - started)) s" >&2
        exit 1
    fi
done
echo "$rounds rounds of $programs programs started at once: every output ended with its program"
