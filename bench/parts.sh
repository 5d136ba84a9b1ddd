#!/usr/bin/env bash
# Long books in parts: renders each book's HTML (mobi2html's) once whole and
# once as two halves, split at the chapter boundary nearest the middle of the
# text, rendered at once and joined with qpdf. Prints the median times, the
# ratio, each half's time alone (what two idle cores could reach), and the
# page counts of both PDFs.
#   bench/parts.sh [build dir] [runs] [book...]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
build=${1:-build/release}
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
books=("$@")
((${#books[@]})) || books=(tests/data/large.azw tests/data/hindi.azw)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The renderer's options as the recipe gives them for A4.
page=(--quiet --page-width 210 --page-height 297 --margin-top 15 --margin-bottom 19
    --margin-left 30 --margin-right 30 --disable-javascript --allow "$work/html")


whole() { wkhtmltopdf "${page[@]}" "$work/html/book.html" "$work/whole.pdf"; }

half() { wkhtmltopdf "${page[@]}" "$work/html/$1.html" "$work/$1.pdf"; }

parts() {
    half a &
    half b &
    wait
    qpdf --empty --pages "$work/a.pdf" "$work/b.pdf" -- "$work/joined.pdf"
}

printf '%-12s %9s %9s %6s %9s %9s %6s %6s\n' book whole parts ratio "half 1" "half 2" pages \
    joined
for book in "${books[@]}"; do
    rm -rf "$work/html"
    "$build/bin/core/mobi2html" "$book" "$work/html" >/dev/null
    mv "$work"/html/*.html "$work/html/book.html"
    html=$work/html/book.html
    # Every chapter (mobi2html's part anchor) begins a line; the one nearest
    # the middle of the text splits the book.
    split=$(awk -v half=$(($(wc -c <"$html") / 2)) '
        /^<div class="[^"]*"( style="[^"]*")?><a id="part[0-9]+"><\/a>/ { d = bytes - half; if (d < 0) d = -d
                                      if (best == "" || d < bestd) { best = NR; bestd = d } }
        { bytes += length($0) + 1 }
        END { print best }' "$html")
    body=$(grep -n -m1 '^<body' "$html" | cut -d: -f1)
    { head -n "$body" "$html"; sed -n "$((body + 1)),$((split - 1))p" "$html"
        echo '</body></html>'; } >"$work/html/a.html"
    { head -n "$body" "$html"; tail -n +"$split" "$html"; } >"$work/html/b.html"
    t_whole=$(median whole)
    t_parts=$(median parts)
    t_a=$(median half a)
    t_b=$(median half b)
    printf '%-12s %6s ms %6s ms %6s %6s ms %6s ms %6s %6s\n' "$(basename "$book")" "$t_whole" \
        "$t_parts" "$(ratio "$t_parts" "$t_whole")" "$t_a" "$t_b" "$(pages "$work/whole.pdf")" \
        "$(pages "$work/joined.pdf")"
done
