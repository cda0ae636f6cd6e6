#!/usr/bin/env bash
# No worker outlives quarnel-check.exe, not even when the checker itself is killed: the workers
# sit in a job object that the system closes with the checker, and the job takes them along.
# Run under wine, with a quarnel whose Byte3 never returns for 1000000, so that the workers wait.
# With INT, the checker is interrupted as Ctrl+C does (wine makes a SIGINT a Ctrl+C event) and
# must end with STATUS_CONTROL_C_EXIT, 0xC000013A, of which wine hands on the low 8 bits, 58.
# Usage: windows_job_test.sh RUNNER WINE CHECKER HANGING_QUARNEL [KILL|INT]
set -euo pipefail
runner=$1 wine=$2 checker=$3 quarnel=$4 signal=${5:-KILL}
name=$(basename "$checker")

# The live workers of this checker: its program started again as a child.
workers() {
    ps -eo pid=,stat=,args= | awk -v name="$name" '$2 !~ /^Z/ && index($0, name " --as-child")' |
        awk '{print $1}'
}

# Where the runner cannot run the checker at all, it says why, and so does this test.
"$runner" "$wine" "$checker" --version >/dev/null
"$runner" "$wine" "$checker" --quarnel "$quarnel" --range 999999:1000001 --time-limit 600 \
    --jobs 2 >/dev/null 2>&1 &
checker_pid=$!
cleanup() {
    kill -9 "$checker_pid" 2>/dev/null || true
    for pid in $(workers); do kill -9 "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The probe that loads the libraries first is a child too, and ends at once: wait until a
# worker stays, the one that waits in Byte3.
seen=0
for _ in $(seq 100); do
    if [ -n "$(workers)" ]; then
        seen=$((seen + 1))
        [ "$seen" -ge 3 ] && break
    else
        seen=0
    fi
    sleep 0.2
done
if [ "$seen" -lt 3 ]; then
    echo "no worker of $name stayed at work" >&2
    exit 1
fi
kill -"$signal" "$checker_pid"
if [ "$signal" = INT ]; then
    status=0
    wait "$checker_pid" || status=$?
    if [ "$status" -ne 58 ]; then
        echo "interrupted, $name ended with status $status, not 58 (0xC000013A)" >&2
        exit 1
    fi
fi
for _ in $(seq 50); do
    [ -z "$(workers)" ] && exit 0
    sleep 0.2
done
ps -eo pid=,ppid=,stat=,etimes=,args= | awk -v name="$name" '$3 !~ /^Z/ && index($0, name)' >&2
echo "workers of $name outlived it: $(workers | tr '\n' ' ')" >&2
exit 1
