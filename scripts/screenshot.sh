#!/usr/bin/env bash
# Makes the README's pictures from the real window, offscreen, at 100 % and
# at 200 % (@2x): four books from tests/data converted with the real tools
# into a folder that holds two of their PDFs already, one book failing.
#   scripts/screenshot.sh [BUILD-DIR]   (default build/screenshot)
# docs/screenshot.png after the run (and docs/screenshot@2x.png at 200 %),
# docs/screenshot-converting.png during it, docs/screenshot-question.png the
# question about an existing PDF and docs/screenshot-focus.png the focus ring.
# The rest at 200 % and the window at every Tab stop, at both scales, go to
# BUILD-DIR/shots, to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/screenshot}
[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ui_screenshot
mkdir -p docs
rm -rf "$build/shots"
"$build/bin/ui_screenshot" docs "$build/shots/stops" 2>/dev/null
QT_SCALE_FACTOR=2 "$build/bin/ui_screenshot" "$build/shots" "$build/shots/stops" 2>/dev/null
cp "$build/shots/screenshot@2x.png" docs/
echo "wrote docs/screenshot*.png; the rest in $build/shots"
