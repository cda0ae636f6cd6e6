#!/usr/bin/env bash
# Runs a command the way a newcomer meets this project: in a pristine Debian 12 root (debootstrap
# minbase, with this machine's apt sources and settings and nothing else), in a fresh copy of the
# committed tree (`git archive HEAD`, in /root/quarnel_test), as root with an empty environment.
#
#   scripts/clean-room.sh [--share DIR] [--display :N] [--no-tree] [--tail N] COMMAND
#
#   --share DIR     DIR of this machine, seen in the room as /share (to hand files in and out)
#   --display :N    the X display :N of this machine, seen in the room as DISPLAY=:N
#   --no-tree       no copy of the tree: the room starts in /root
#   --tail N        the lines of the command's output shown at the end (default 40)
#
# The pristine root is made once and kept in QUARNEL_TEST_CLEAN_ROOM_CACHE (default
# /var/tmp/quarnel_test-clean-room); every run works in a throwaway copy of it, which is removed
# afterwards. Prints the tail of the command's output and its exit status, and exits with it.
set -euo pipefail
me=clean-room.sh

share= display= tree=yes tail_lines=40
while [ $# -gt 0 ]; do
    case "$1" in
    --share) share=$(realpath -- "$2") && shift 2 ;;
    --display) display=$2 && shift 2 ;;
    --no-tree) tree= && shift ;;
    --tail) tail_lines=$2 && shift 2 ;;
    --) shift && break ;;
    -*) echo "$me: unknown option: $1" >&2 && exit 2 ;;
    *) break ;;
    esac
done
if [ $# -ne 1 ]; then
    echo "usage: $me [--share DIR] [--display :N] [--no-tree] [--tail N] COMMAND" >&2
    exit 2
fi
command=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "$me: must run as root (it makes a root with debootstrap, mounts into it and chroots)" >&2
    exit 2
fi
if [ -n "$share" ] && [ ! -d "$share" ]; then
    echo "$me: --share: no such folder: $share" >&2
    exit 2
fi
if [ -n "$display" ] && ! [[ "$display" =~ ^:[0-9]+$ ]]; then
    echo "$me: --display takes :N (a local display), not $display" >&2
    exit 2
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
"$source_dir/scripts/setup.sh" clean-room

# The machine's own mirror of the suite, from its deb822 sources or its one-line ones.
mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t]|\n|$)/ || /(^|\n)Suites:[ \t]*bookworm([ \t]|\n|$)/ {
                 for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); print u[2]; exit } }' \
            "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i ~ /:\/\//) {
                 if ($(i + 1) == "bookworm") print $i; break } }' "$file"
    done
}
url=$(mirror | head -n 1)
if [ -z "$url" ]; then
    echo "$me: no apt source of this machine names the suite bookworm" >&2
    exit 1
fi

cache=${QUARNEL_TEST_CLEAN_ROOM_CACHE:-/var/tmp/quarnel_test-clean-room}
# A root is kept for one mirror and one set of apt settings: when they change, it is made again.
key=$( (echo "$url"; cat /etc/apt/sources.list /etc/apt/sources.list.d/* /etc/apt/apt.conf.d/* \
    /etc/apt/preferences.d/* 2>/dev/null || true) | sha256sum | cut -c1-16)
pristine="$cache/bookworm-minbase-$key"

make_pristine() {
    local building="$pristine.building"
    echo "$me: making the pristine root in $pristine (once)" >&2
    rm -rf --one-file-system "$building"
    mkdir -p "$cache"
    if ! debootstrap --variant=minbase bookworm "$building" "$url" >"$cache/debootstrap.log" 2>&1; then
        echo "$me: debootstrap failed; the end of $cache/debootstrap.log:" >&2
        tail -n 20 "$cache/debootstrap.log" >&2
        exit 1
    fi
    # The machine's apt sources and settings, and the keyrings its sources name.
    rm -f "$building"/etc/apt/sources.list
    local file
    for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
        [ ! -f "$file" ] || cp -a "$file" "$building/etc/apt/sources.list.d/"
    done
    [ ! -f /etc/apt/sources.list ] || cp -a /etc/apt/sources.list "$building/etc/apt/"
    cp -a /etc/apt/apt.conf.d/. "$building/etc/apt/apt.conf.d/"
    [ ! -d /etc/apt/preferences.d ] || cp -a /etc/apt/preferences.d/. "$building/etc/apt/preferences.d/"
    local keyring
    for keyring in $(grep -ho 'Signed-By: *[^ ]*\|signed-by=[^] ]*' /etc/apt/sources.list.d/* \
        /etc/apt/sources.list 2>/dev/null | sed 's/^[Ss]igned-[Bb]y[:=] *//' | sort -u); do
        [ ! -f "$keyring" ] || [ -f "$building$keyring" ] || install -D -m 644 "$keyring" "$building$keyring"
    done
    apt-get clean -o RootDir="$building" 2>/dev/null || true
    rm -rf "$building"/var/lib/apt/lists/*
    mv "$building" "$pristine"
}
# One maker at a time; a second run waits for the first one's root.
mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9
[ -d "$pristine" ] || make_pristine
flock -u 9

work=$(mktemp -d /var/tmp/quarnel_test-room.XXXXXX)
room="$work/root"
mounted=()

# Everything mounted into the room comes off again on every way out, before anything is
# removed; a room that still has a mount inside it is left in place, never removed through it.
cleanup() {
    local status=$? i
    trap - EXIT INT TERM HUP
    # Processes the command left in the room (a program in the background) end with it.
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$room" ] && kill -KILL "$pid" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    if grep -q " $work/" /proc/self/mountinfo; then
        echo "$me: something is still mounted in $work; it is left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'echo "$me: interrupted" >&2; exit 130' INT
trap 'echo "$me: terminated" >&2; exit 143' TERM
trap 'echo "$me: hung up" >&2; exit 129' HUP

cp -a "$pristine" "$room"
cp /etc/resolv.conf "$room/etc/resolv.conf"
start=/root
if [ -n "$tree" ]; then
    mkdir -p "$room/root/quarnel_test"
    git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$room/root/quarnel_test"
    start=/root/quarnel_test
fi

bind() {
    mkdir -p "$room$2"
    mount "${@:3}" "$1" "$room$2"
    mounted+=("$room$2")
}
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --rbind
mount --make-rslave "$room/dev"
[ -z "$share" ] || bind "$share" /share --bind
environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
if [ -n "$display" ]; then
    bind /tmp/.X11-unix /tmp/.X11-unix --bind
    environment+=("DISPLAY=$display")
fi

log="$work/output"
echo "$me: running in a pristine root: $command" >&2
# In the background, so that a signal to this script is handled at once, not after the command.
chroot "$room" /usr/bin/env -i "${environment[@]}" /bin/bash -c 'cd "$1" && eval "$2"' bash \
    "$start" "$command" </dev/null >"$log" 2>&1 &
status=0
wait $! || status=$?
echo "$me: the last $tail_lines lines of its output:" >&2
tail -n "$tail_lines" "$log" >&2
echo "$me: the command exited with status $status" >&2
exit "$status"
