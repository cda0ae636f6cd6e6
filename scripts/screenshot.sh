#!/usr/bin/env bash
# Makes the README's picture of the window, docs/quarnel_test.png (or the file named), from the
# real program: on a virtual display with a window manager, after one click of "Interpret
# using quarnel.dll" with the initial Long, its explanation closed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m -- "${1:-docs/quarnel_test.png}")

scripts/setup.sh screenshot
scripts/build.sh default quarnel_test quarnel tlbinf32 >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/virtual-display.sh
start_virtual_display "$work" 800x480x24
pids+=("$display_pid")
export DISPLAY=$display XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb
# The window manager's own settings, not the user's.
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable \
    >"$work/openbox.log" 2>&1 &
pids+=($!)
# A window mapped before the window manager runs is not managed, and never shows as visible.
/usr/bin/python3 - <<'WAIT'
import time
from Xlib import display

connection = display.Display()
check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
for _ in range(100):
    if connection.screen().root.get_full_property(check, 0) is not None:
        raise SystemExit(0)
    time.sleep(0.1)
raise SystemExit("screenshot.sh: the window manager did not start")
WAIT

build/default/bin/quarnel_test >"$work/program.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
# Command1's middle, in pixels at 96 dots per inch: (900 + 1230 / 2, 585 + 540 / 2) twips.
xdotool mousemove --window "$window" 101 57 click 1
timeout 20 xdotool search --sync --onlyvisible --name '^quarnel_test$' >/dev/null
xdotool key Return
for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name '^quarnel_test$' 2>/dev/null)" ] && break
    sleep 0.1
done
# The command has run once its box is gone; the window's next frame shows what it wrote.
sleep 0.5
mkdir -p "$(dirname "$out")"
scripts/window_picture.py "$window" "$out"
echo "$out"
