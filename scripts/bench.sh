#!/usr/bin/env bash
# Builds the benchmarks and prints one table: start-up to the first painted frame and peak
# memory against a bare window of the same controls (the Windows window's start-up too, under
# wine), the click path, the readings and texts, and the binding. RUNS sets the start-up runs
# of each program (at least 30).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-31}
if [ "$runs" -lt 30 ]; then
    echo "RUNS must be at least 30" >&2
    exit 2
fi

scripts/setup.sh bench
scripts/build.sh bench >/dev/null

build=build/bench
hook="$PWD/$build/bench/libfirst_frame_exit.so"
programs=("$build/bin/quarnel_test" "$build/bench/bare_form")
work=$(mktemp -d)

# A display of our own; -noreset keeps it from starting over each time its last client ends.
source scripts/virtual-display.sh
trap 'rm -rf "$work"' EXIT
start_virtual_display "$work" 1280x1024x24 -noreset
trap 'kill "$display_pid" 2>/dev/null; wait "$display_pid" 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"

# One start of a program up to its first painted frame: wall time in ms, peak memory in KiB.
start_once() {
    local begin end
    begin=$EPOCHREALTIME
    /usr/bin/time -v -o "$work/time" env LD_PRELOAD="$hook" "$1" >/dev/null 2>&1
    end=$EPOCHREALTIME
    awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.3f ", (e - b) * 1000 }'
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The frame each program ends on is read back from the display and must show something.
for program in "${programs[@]}"; do
    QUARNEL_BENCH_GRAB="$PWD/$build/first_frame_$(basename "$program").png" \
        LD_PRELOAD="$hook" "$program" >/dev/null 2>&1 || {
        echo "$(basename "$program") did not paint a first frame" >&2
        exit 1
    }
done

for _ in 1 2 3; do
    for program in "${programs[@]}"; do start_once "$program" >/dev/null; done
done
for round in $(seq "$runs"); do
    # Interleaved, and in turn the one or the other first.
    if [ $((round % 2)) -eq 0 ]; then order=(0 1); else order=(1 0); fi
    for i in "${order[@]}"; do
        start_once "${programs[$i]}" >>"$work/start_$i"
    done
done
start_ms=() start_kib=()
for i in 0 1; do
    start_ms[i]=$(cut -d' ' -f1 "$work/start_$i" | median)
    start_kib[i]=$(cut -d' ' -f2 "$work/start_$i" | median)
done

# The Windows window against a bare Win32 window of the same controls, under wine on a display
# of its own, each run from the start of the process until it first waits for input with its
# first frame painted (bench/windows/first_frame.cpp), interleaved.
# Both stripped, as a user is handed them: wine reads every section of a PE file at each start,
# debug information included.
scripts/build.sh mingw-x64 quarnel_test bare_form_windows first_frame_windows >/dev/null
mkdir "$work/win"
for program in quarnel_test bare_form_windows first_frame_windows; do
    x86_64-w64-mingw32-strip -o "$work/win/$program.exe" "build/mingw-x64/bin/$program.exe"
done
(cd "$work/win" &&
    WINEPREFIX="$OLDPWD/build/mingw-x64/wine" bash "$OLDPWD/tests/windows/gui_wine.sh" \
        "$OLDPWD/scripts/wine.sh" /usr/lib/wine/wine64 first_frame_windows.exe "$runs" \
        quarnel_test.exe bare_form_windows.exe) >"$work/windows"
windows_ms=()
for i in 1 2; do
    windows_ms+=("$(sed -n "${i}p" "$work/windows" | tr ' ' '\n' | tail -n +2 | median)")
done

# Google Benchmark medians over repetitions run in random order; CSV: name,iterations,
# real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,...,counters.
gbench() {
    local binary=$1
    shift
    LD_LIBRARY_PATH="$PWD/$build/bin" "$binary" --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_format=csv "$@" 2>/dev/null | tr -d '"' |
        awk -F, -v OFS=, '$1 ~ /_median$/ { sub(/(\/manual_time)?_median$/, "", $1); print }'
}
gbench "$build/bench/click_bench" >"$work/click"
# The slowest readings carry counters of their own, which CSV output wants in every row.
gbench "$build/bench/valuetext_bench" --benchmark_filter='/(whole|other)$|^text/' >"$work/valuetext"
gbench "$build/bench/valuetext_bench" --benchmark_filter=/slowest_of_40 >"$work/slowest"
gbench "$build/bench/binding_bench" >"$work/binding"

field() { awk -F, -v n="$2" -v c="$3" '$1 == n { print $c }' "$1"; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
fixed() { awk -v v="$1" -v d="$2" 'BEGIN { printf("%." d "f", v) }'; }
millions() { awk -v v="$1" 'BEGIN { printf "%.0f", v / 1e6 }'; }

echo
echo "Machine: $(lscpu | awk -F': +' '/^Model name/ { print $2; exit }'), $(nproc) cores," \
    "$(free -g | awk '/^Mem:/ { print $2 }') GiB; $(uname -sr); Qt $(qtpaths6 --qt-version 2>/dev/null || echo '?')"
echo "Command: scripts/bench.sh (RUNS=$runs)"
echo
row "Measure" "quarnel_test" "Baseline" "Ratio" "Goal"
row "---" "---:" "---:" "---:" "---"
row "Start-up to first painted frame, median of $runs (ms)" "$(fixed "${start_ms[0]}" 1)" \
    "$(fixed "${start_ms[1]}" 1)" \
    "$(ratio "${start_ms[0]}" "${start_ms[1]}")" "at most 1.03"
row "Windows: start-up to first painted frame under wine, median of $runs (ms); baseline: a bare Win32 window" \
    "$(fixed "${windows_ms[0]}" 1)" "$(fixed "${windows_ms[1]}" 1)" \
    "$(ratio "${windows_ms[0]}" "${windows_ms[1]}")" "at most 1.05"
row "Peak memory at first frame, median (KiB)" "${start_kib[0]}" "${start_kib[1]}" \
    "$(ratio "${start_kib[0]}" "${start_kib[1]}")" "at most 1.05"
for button in Command1 Command2 Command3; do
    click=$(field "$work/click" "click/$button" 3)
    write=$(field "$work/click" "write_texts/$button" 3)
    row "Click on $button after its box, to the last text written (µs); baseline: the same texts written" \
        "$(fixed "$click" 1)" "$(fixed "$write" 1)" "$(ratio "$click" "$write")" "at most 1.5"
done
throughput() {
    local ours theirs
    ours=$(field "$work/valuetext" "$1" 7)
    theirs=$(field "$work/valuetext" "$2" 7)
    row "$3 (million per s); baseline: $4" "$(millions "$ours")" "$(millions "$theirs")" \
        "$(ratio "$ours" "$theirs")" "${5:-at least 0.8}"
}
# One reading of the slowest of the texts of up to 40 characters that take the readings their
# longest ways (bench/valuetext_bench.cpp).
slowest() {
    row "$2, the slowest text of up to 40 characters (ns)" \
        "$(fixed "$(field "$work/slowest" "read/$1/slowest_of_40" 12)" 0)" "" "" "under 100"
}
slowest strict_long "Strict reading as a Long"
slowest lenient_long "Lenient reading as a Long"
slowest strict_byte "Strict reading as a Byte"
slowest lenient_byte "Lenient reading as a Byte"
allocations=0
for reading in strict_long lenient_long strict_byte lenient_byte; do
    allocations=$((allocations + $(field "$work/slowest" "read/$reading/slowest_of_40" 11)))
done
row "Allocations in those readings" "$allocations" "" "" "0"
info="for information"
throughput read/strict_long/whole read/from_chars_int32/whole "Strict reading as a Long, whole-number texts" "std::from_chars to int32" "$info"
throughput read/lenient_long/whole read/from_chars_int32/whole "Lenient reading as a Long, whole-number texts" "std::from_chars to int32" "$info"
throughput read/strict_byte/whole read/from_chars_uint8/whole "Strict reading as a Byte, whole-number texts" "std::from_chars to uint8" "$info"
throughput read/lenient_byte/whole read/from_chars_uint8/whole "Lenient reading as a Byte, whole-number texts" "std::from_chars to uint8" "$info"
throughput read/strict_long/other read/from_chars_double/other "Strict reading as a Long, edge texts" "std::from_chars to double" "$info"
throughput read/lenient_long/other read/from_chars_double/other "Lenient reading as a Long, edge texts" "std::from_chars to double" "$info"
throughput text/decimal text/to_chars_decimal "Decimal text" "std::to_chars"
throughput text/hex text/to_chars_hex "Hexadecimal text" "std::to_chars, base 16"
throughput text/two_digit_hex text/to_chars_hex_byte "Two-digit hex text" "std::to_chars, base 16, of the byte"
throughput text/eight_digit_hex text/to_chars_hex_eight "Eight-digit hex text" "std::to_chars, base 16"
bound=$(field "$work/binding" binding/bound 3)
direct=$(field "$work/binding" binding/direct_pointer 3)
row "Bound call of Byte0 (ns); baseline: a plain function pointer" "$(fixed "$bound" 2)" \
    "$(fixed "$direct" 2)" \
    "$(ratio "$bound" "$direct")" "no lock, lookup or allocation"
row "Allocations in the bound calls after the first" \
    "$(field "$work/binding" binding/bound 11)" "$(field "$work/binding" binding/direct_pointer 11)" "" "0"
