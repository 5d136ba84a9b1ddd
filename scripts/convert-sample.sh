#!/usr/bin/env bash
# Installs what is needed, builds Tarnwick and converts the bundled sample
# book to a PDF, headless.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tarnwick-cli mobi2html pdffinish
mkdir -p out
build/release/bin/tarnwick-cli --overwrite -o out tests/data/sample.azw
echo "The PDF is at $(pwd)/out/sample.pdf"
