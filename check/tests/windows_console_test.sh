#!/usr/bin/env bash
# What a console shows of a path in any script: quarnel-check.exe writes its report and its
# error lines to a console as characters, never as bytes that the console would read in its own
# code page (C:\Users\Jürgen as "JÃ¼rgen"). Run under wine in a pseudo-terminal (script(1)),
# which gives the program a console; wine's drawing sequences and the line breaks of the
# terminal's width are taken out of what it shows.
# Usage: windows_console_test.sh RUNNER WINE CHECKER FOLDER (which holds quarnel.dll)
set -euo pipefail
runner=$1 wine=$2 checker=$3 folder=$4

# Where the runner cannot run the checker at all, it says why, and so does this test.
"$runner" "$wine" "$checker" --version >/dev/null

shown() {
    script -qec "$(printf '%q ' "$runner" "$wine" "$checker" "$@")" /dev/null |
        sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n'
}
windows_folder=$(printf '%s' "Z:$folder" | tr '/' '\\')
failed=0
expect() {
    local text=$1 wanted=$2
    if [[ "$text" != *"$wanted"* ]]; then
        echo "the console did not show: $wanted" >&2
        echo "it showed: $text" >&2
        failed=1
    fi
}
expect "$(shown --quarnel "$folder/quarnel.dll" --range 0:10 --jobs 2 --no-progress)" \
    "quarnel   $windows_folder\\quarnel.dll"
expect "$(shown --quarnel "$folder/none.dll" --range 0:10)" \
    "quarnel-check: cannot load quarnel from $windows_folder\\none.dll"
exit "$failed"
