#!/usr/bin/env bash
# Measures quarnel-check's full sweep of our two reference builds against a tight loop making
# the same calls through plain function pointers, on all cores and on two; then the sweep with
# both builds held against copies of themselves (--against) against the plain sweep, on all
# cores. Prints two tables.
#
#   bench/check/run.sh            every Long (some minutes)
#   bench/check/run.sh A B        only the Longs A to B, for a quick look
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/build.sh default >/dev/null
bin=build/default/bin
baseline=build/default/bench/check/check_baseline
first=${1:--2147483648}
last=${2:-2147483647}
cores=$(nproc)

# One number of quarnel-check's JSON document, read from standard input.
field() { python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

printf '%-6s %-6s %18s %18s %7s %10s %10s\n' jobs cores "loop calls/s" "sweep calls/s" ratio \
    "loop s" "sweep s"
for jobs in "$cores" 2; do
    # Two jobs on two cores of their own: what a two-core machine has.
    pin=()
    [ "$jobs" = 2 ] && pin=(taskset -c 0,1)
    loop=$("${pin[@]}" "$baseline" "$bin" "$jobs" "$first" "$last")
    loopRate=$(sed -n 's/.*callsPerSecond \([0-9]*\).*/\1/p' <<<"$loop")
    loopSeconds=$(sed -n 's/.*seconds \([0-9.]*\).*/\1/p' <<<"$loop")
    sweep=$("${pin[@]}" "$bin/quarnel-check" --json --jobs "$jobs" --range "$first:$last")
    sweepRate=$(field callsPerSecond <<<"$sweep")
    sweepSeconds=$(field seconds <<<"$sweep")
    ratio=$(awk -v s="$sweepRate" -v l="$loopRate" 'BEGIN { printf "%.2f", s / l }')
    printf '%-6s %-6s %18s %18s %7s %10s %10s\n' "$jobs" "$([ "$jobs" = 2 ] && echo 2 || echo "$cores")" \
        "$loopRate" "$sweepRate" "$ratio" "$loopSeconds" "$sweepSeconds"
done

# The earlier builds: copies of ours under the same file names, as a release keeps them.
earlier=$(mktemp -d)
trap 'rm -rf "$earlier"' EXIT
cp "$bin/libquarnel.so" "$bin/libTLBINF32.so" "$earlier/"
echo
printf '%-6s %10s %16s %7s\n' jobs "sweep s" "comparison s" ratio
sweep=$("$bin/quarnel-check" --json --jobs "$cores" --range "$first:$last")
sweepSeconds=$(field seconds <<<"$sweep")
comparison=$("$bin/quarnel-check" --json --jobs "$cores" --range "$first:$last" \
    --against "$earlier/libquarnel.so" --against-tlbinf32 "$earlier/libTLBINF32.so")
comparisonSeconds=$(field seconds <<<"$comparison")
ratio=$(awk -v c="$comparisonSeconds" -v s="$sweepSeconds" 'BEGIN { printf "%.2f", c / s }')
printf '%-6s %10s %16s %7s\n' "$cores" "$sweepSeconds" "$comparisonSeconds" "$ratio"
