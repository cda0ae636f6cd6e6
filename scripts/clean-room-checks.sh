#!/usr/bin/env bash
# The newcomer's two paths, each on a machine that has nothing (scripts/clean-room.sh):
#
#   run      the README's run command builds the program, which starts and shows its window
#            on a virtual display of this machine; it is then ended by its process id.
#   package  the README's package command prints the package's path and nothing else; the
#            package installs into a second pristine root, both installed programs start
#            there, and removing the package leaves nothing of it behind.
#
#   scripts/clean-room-checks.sh [run|package]...     (both when none is named)
#
# Needs root, as scripts/clean-room.sh does. Says how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual-display.sh
me=clean-room-checks.sh
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(run package)
for check in "${checks[@]}"; do
    case "$check" in
    run | package) ;;
    *) echo "usage: $me [run|package]..." >&2 && exit 2 ;;
    esac
done

scripts/setup.sh clean-room
work=$(mktemp -d /var/tmp/quarnel_test-checks.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# One step: its name, then the command; says how long it took, and stops everything when it fails.
step() {
    local name=$1 begin=$SECONDS
    shift
    echo "$me: $name" >&2
    if ! "$@"; then
        echo "$me: FAILED: $name (after $((SECONDS - begin)) s)" >&2
        exit 1
    fi
    echo "$me: passed: $name ($((SECONDS - begin)) s)" >&2
}

# A display of this machine's own, numbered by the server itself, that the room's program
# draws on through the socket folder the room shares.
start_display() {
    start_virtual_display "$work" 1280x1024x24 && pids+=("$display_pid")
}

# The README's run command in a room; once the window shows, the program is ended by its
# process id, and must end of that signal, not of anything else.
run_shows_the_window() {
    local share="$work/run" room window=
    mkdir -p "$share"
    scripts/clean-room.sh --share "$share" --display "$display" \
        'scripts/run.sh & echo $! >/share/pid; wait $!; status=$?; echo "run.sh ended with status $status"; [ $status -eq 143 ]' &
    room=$!
    pids+=("$room")
    # The first run installs and builds: up to 45 minutes.
    local deadline=$((SECONDS + 2700))
    while [ $SECONDS -lt $deadline ] && kill -0 "$room" 2>/dev/null; do
        window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 2
    done
    if [ -z "$window" ]; then
        echo "$me: no window named Form1 appeared" >&2
        kill "$room" 2>/dev/null || true
        wait "$room" || true
        return 1
    fi
    echo "$me: the window showed: $(DISPLAY=$display xdotool getwindowgeometry "$window" | tr -s '\n ' ' ')" >&2
    kill -TERM "$(cat "$share/pid")"
    wait "$room"
}

# The README's package command in a room; the package it makes, installed in a second one.
package_installs_and_leaves_nothing() {
    local share="$work/package"
    mkdir -p "$share"
    scripts/clean-room.sh --share "$share" \
        'scripts/package.sh >/share/stdout && lines=$(wc -l </share/stdout) && deb=$(cat /share/stdout) &&
         echo "standard output: $lines line(s): $deb" && [ "$lines" -eq 1 ] && [[ "$deb" == /*.deb ]] &&
         [ -f "$deb" ] && cp "$deb" /share/' || return 1
    local debs=("$share"/*.deb)
    [ -f "${debs[0]}" ] || { echo "$me: no package was handed out" >&2 && return 1; }
    scripts/clean-room.sh --no-tree --share "$share" --tail 60 "$(cat <<'EOF'
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends /share/quarnel-test_*.deb >/dev/null
dpkg-query -L quarnel-test >/tmp/files
echo "installed: $(wc -l </tmp/files) paths"
quarnel-check --range 0:1000 --no-progress
quarnel_test --version
apt-get remove -y -qq quarnel-test >/dev/null
if dpkg-query -W quarnel-test >/dev/null 2>&1; then
    echo "still known to dpkg after its removal: $(dpkg-query -W -f='${db:Status-Abbrev}' quarnel-test)"
    exit 1
fi
left=$(find / -xdev -path /share -prune -o -iname '*quarnel*' -print)
if [ -n "$left" ]; then
    echo "left behind after the removal:"
    echo "$left"
    exit 1
fi
echo "removed: nothing of it is left"
EOF
)"
}

for check in "${checks[@]}"; do
    case "$check" in
    run)
        step "a virtual display" start_display
        step "the run command on a pristine root shows the window" run_shows_the_window
        ;;
    package)
        step "the package command on a pristine root, and the package on another" \
            package_installs_and_leaves_nothing
        ;;
    esac
done
echo "$me: all passed (${checks[*]}) in $SECONDS s" >&2
