#!/usr/bin/env bash
# Makes the README's pictures from the real window, offscreen: three books
# from tests/data converted with the real tools, docs/screenshot.png after
# the run and docs/screenshot-converting.png during it.
#   scripts/screenshot.sh [BUILD-DIR]   (default build/screenshot)
# QT_SCALE_FACTOR=2 makes them at 200 %.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/screenshot}
[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ui_screenshot
mkdir -p docs
"$build/bin/ui_screenshot" docs/screenshot.png docs/screenshot-converting.png 2>/dev/null
echo "wrote docs/screenshot.png and docs/screenshot-converting.png"
