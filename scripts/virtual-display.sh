# shellcheck shell=bash disable=SC2034
# A virtual display of this machine's own (Xvfb), numbered by the server itself (-displayfd),
# for the scripts that show a window nobody sees. Sourced, not run:
#   source scripts/virtual-display.sh
#   start_virtual_display FOLDER WIDTHxHEIGHTxDEPTH [XVFB OPTION...]
# sets display (":N") and display_pid, the server the caller ends; or, the server ended, says on
# standard error what it said and returns 1. FOLDER keeps the server's number and its log.
start_virtual_display() {
    local folder=$1 size=$2 _
    shift 2
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$size" "$@" 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 &
    display_pid=$!
    display=
    for _ in $(seq 100); do
        if grep -q . "$folder/display" 2>/dev/null; then
            display=":$(head -n 1 "$folder/display")"
            return 0
        fi
        kill -0 "$display_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$display_pid" 2>/dev/null
    wait "$display_pid" 2>/dev/null
    echo "${0##*/}: Xvfb did not start; it said:" >&2
    cat "$folder/xvfb.log" >&2
    return 1
}
