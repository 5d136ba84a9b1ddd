#!/usr/bin/env bash
# Makes docs/screenshot.png from the real window, offscreen: three books from
# tests/data listed, one converted with the real tools.
#   scripts/screenshot.sh [BUILD-DIR]   (default build/screenshot)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/screenshot}
[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ui_screenshot
mkdir -p docs
"$build/bin/ui_screenshot" docs/screenshot.png 2>/dev/null
echo "wrote docs/screenshot.png"
