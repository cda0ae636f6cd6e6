#!/usr/bin/env bash
# Configures once, then builds what changed: everything, or the targets named after the preset.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
shift || true
[ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
else
    cmake --build --preset "$preset"
fi
