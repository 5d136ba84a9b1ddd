#!/usr/bin/env bash
# tarnwick-cli against the floor (mobi2html and wkhtmltopdf run directly on
# the same book) and, when it is installed, calibre's ebook-convert to PDF.
# Prints the median wall time of each and the ratios.
#   bench/convert.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data

median() { # command...; prints the median of $runs runs in milliseconds
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

floor() { # book
    rm -rf "$work/floor"
    "$bin/core/mobi2html" "$1" "$work/floor"
    local html
    html=$(ls "$work"/floor/*.html)
    wkhtmltopdf --quiet --page-width 210 --page-height 297 --disable-javascript \
        --allow "$work/floor" "$html" "$work/floor.pdf"
}

cli() { # book
    "$bin/tarnwick-cli" --overwrite -o "$work" "$1"
}

calibre() { # book
    ebook-convert "$1" "$work/calibre.pdf"
}
# calibre renders through Chromium, which refuses to run as root sandboxed.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox

printf '%-14s %12s %12s %12s %10s %12s\n' book tarnwick-cli floor calibre cli/floor cli/calibre
for book in tests/data/sample.azw tests/data/large.azw; do
    [[ -f $book ]] || continue
    t_cli=$(median cli "$book")
    t_floor=$(median floor "$book")
    if command -v ebook-convert >/dev/null; then
        t_calibre=$(median calibre "$book")
        [[ -s $work/calibre.pdf ]] || { echo "ebook-convert made no PDF of $book" >&2; exit 1; }
        rm -f "$work/calibre.pdf"
        vs_calibre=$(awk -v a="$t_cli" -v b="$t_calibre" 'BEGIN { printf "%.2f", a / b }')
    else
        t_calibre=- vs_calibre=-
    fi
    printf '%-14s %10s ms %9s ms %9s ms %10s %12s\n' "$(basename "$book")" "$t_cli" "$t_floor" \
        "$t_calibre" "$(awk -v a="$t_cli" -v b="$t_floor" 'BEGIN { printf "%.2f", a / b }')" \
        "$vs_calibre"
done
