#!/usr/bin/env bash
# Long books in parts: renders each book's HTML (mobi2html's) once whole and
# once as two halves, split at the chapter boundary nearest the middle of the
# text, rendered at once and joined with qpdf. Prints the median times, the
# ratio, and the page counts of both PDFs.
#   bench/parts.sh [build dir] [runs] [book...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
books=("$@")
((${#books[@]})) || books=(tests/data/large.azw tests/data/hindi.azw)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The renderer's options as the recipe gives them for A4.
page=(--quiet --page-width 210 --page-height 297 --margin-top 15 --margin-bottom 19
    --margin-left 15 --margin-right 15 --disable-javascript --allow "$work/html")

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

whole() { wkhtmltopdf "${page[@]}" "$work/html/book.html" "$work/whole.pdf"; }

parts() {
    wkhtmltopdf "${page[@]}" "$work/html/a.html" "$work/a.pdf" &
    wkhtmltopdf "${page[@]}" "$work/html/b.html" "$work/b.pdf" &
    wait
    qpdf --empty --pages "$work/a.pdf" "$work/b.pdf" -- "$work/joined.pdf"
}

pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

printf '%-12s %12s %12s %8s %12s %12s\n' book whole parts ratio "whole pages" "parts pages"
for book in "${books[@]}"; do
    rm -rf "$work/html"
    "$build/bin/core/mobi2html" "$book" "$work/html" >/dev/null
    mv "$work"/html/*.html "$work/html/book.html"
    html=$work/html/book.html
    # Every chapter (mobi2html's part anchor) begins a line; the one nearest
    # the middle of the text splits the book.
    split=$(awk -v half=$(($(wc -c <"$html") / 2)) '
        /^<a id="part[0-9]+"><\/a>/ { d = bytes - half; if (d < 0) d = -d
                                      if (best == "" || d < bestd) { best = NR; bestd = d } }
        { bytes += length($0) + 1 }
        END { print best }' "$html")
    body=$(grep -n -m1 '^<body' "$html" | cut -d: -f1)
    { head -n "$body" "$html"; sed -n "$((body + 1)),$((split - 1))p" "$html"
        echo '</body></html>'; } >"$work/html/a.html"
    { head -n "$body" "$html"; tail -n +"$split" "$html"; } >"$work/html/b.html"
    t_whole=$(median whole)
    t_parts=$(median parts)
    printf '%-12s %9s ms %9s ms %8s %12s %12s\n' "$(basename "$book")" "$t_whole" "$t_parts" \
        "$(awk -v a="$t_parts" -v b="$t_whole" 'BEGIN { printf "%.2f", a / b }')" \
        "$(pages "$work/whole.pdf")" "$(pages "$work/joined.pdf")"
done
