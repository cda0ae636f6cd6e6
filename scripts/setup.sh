#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running the program (`run`)
# or for building it and running every test (`test`). Quick when nothing is missing.
# `bench` is what scripts/bench.sh needs.
set -euo pipefail

purpose=${1:-run}

packages=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins libfast-float-dev fonts-dejavu-core)
case "$purpose" in
run) ;;
test) packages+=(libgtest-dev xvfb xauth xdotool clang libclang-rt-14-dev) ;;
bench) packages+=(libbenchmark-dev xvfb time) ;;
*)
    echo "usage: $0 [run|test|bench]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
