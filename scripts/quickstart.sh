#!/usr/bin/env bash
# The first command on a fresh clone: installs what is missing, builds what a
# user runs (the window, tarnwick-cli, their tools and manual pages; no tests,
# no benchmarks) in build/release, converts the bundled sample book to
# out/sample.pdf and says how to open the window.
#   scripts/quickstart.sh [--open]    --open: then opens the window with the
#                                     sample in its list, when there is a display
set -euo pipefail
cd "$(dirname "$0")/.."

open=false
for option in "$@"; do
    case $option in
    --open) open=true ;;
    -h | --help)
        sed -n '2,7s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "quickstart: unknown option '$option' (try --help)" >&2
        exit 2
        ;;
    esac
done

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target Tarnwick tarnwick-cli mobi2html pdffinish man_pages
mkdir -p out
build/release/bin/tarnwick-cli --overwrite -o out tests/data/sample.azw
echo
echo "The PDF is at $(pwd)/out/sample.pdf"
window="build/release/bin/tarnwick"
if ! $open; then
    echo "Open the window: $window   (or scripts/quickstart.sh --open)"
elif [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    echo "There is no display here (DISPLAY and WAYLAND_DISPLAY are empty); on a desktop," \
        "open the window with $window"
else
    # On its own, so that closing this terminal leaves the window open.
    nohup "$window" tests/data/sample.azw >/dev/null 2>&1 &
    echo "The window is opening, with the sample in its list ($window opens it again)."
fi
