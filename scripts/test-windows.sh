#!/usr/bin/env bash
# Builds the engine and its tests for 64-bit Windows with mingw-w64 and runs
# them under Wine, headless. Installs what it needs on Debian 12 first.
#
#   scripts/test-windows.sh [build-dir]      (default: ./build-win)
#
# The build dir is made from scratch on every run. The Wine prefix is kept
# between runs in $TARNWICK_WINEPREFIX (default: ~/.wine-tarnwick), since
# making one takes longer than the whole test run.

set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-build-win}")
export WINEPREFIX=${TARNWICK_WINEPREFIX:-$HOME/.wine-tarnwick}

"$src/scripts/install-deps.sh" --windows

# Console programs only: no display, no Mono or Gecko installers, no chatter.
unset DISPLAY WAYLAND_DISPLAY
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# One wineserver with its services for the whole run, started apart from our
# own output: a Wine process that starts them hands them its standard handles,
# and ctest would then wait for those to close long after the test has ended.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
echo "== wine prefix $WINEPREFIX"
start=$SECONDS
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true # one may be running already
timeout 300 wine wineboot -u </dev/null >/dev/null 2>&1
echo "   ready in $((SECONDS - start)) s"

echo "== configuring $build"
rm -rf "$build"
cmake -G Ninja -S "$src" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DTARNWICK_ENGINE_ONLY=ON >/dev/null

echo "== building"
cmake --build "$build"

# One test at a time: every test shares the prefix's one workspace folder.
echo "== testing under Wine"
ctest --test-dir "$build" --output-on-failure --timeout 120
