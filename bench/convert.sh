#!/usr/bin/env bash
# tarnwick-cli against the floor (mobi2html and wkhtmltopdf run by hand on the
# same book, with the same page options) and, when it is installed, calibre's
# ebook-convert to PDF. Prints the median wall time of each with the ratios,
# then each output's page count, most common word height (pdftotext -bbox,
# points; reading size is 12 to 14.5 on A4) and size in KB, then
# what the finishing step (pdffinish) costs of our time on the long books.
#   bench/convert.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
build=${1:-build/release}
runs=${2:-5}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
books=(tests/data/sample.azw tests/data/linked.azw tests/data/large.azw tests/data/scripts.azw
    tests/data/japanese.azw tests/data/arabic.azw tests/data/hindi.azw)
# The renderer's options as the recipe gives them for A4.
page=(--page-width 210 --page-height 297 --margin-top 15 --margin-bottom 19 --margin-left 30
    --margin-right 30 --disable-javascript)


floor() { # book
    rm -rf "$work/floor"
    "$bin/core/mobi2html" "$1" "$work/floor"
    local html
    html=$(ls "$work"/floor/*.html)
    wkhtmltopdf --quiet "${page[@]}" --allow "$work/floor" "$html" "$work/floor.pdf"
}

cli() { # book
    "$bin/tarnwick-cli" --overwrite -o "$work" "$1"
}

finish() { # book: the finishing step alone, on the floor's PDF
    "$bin/core/pdffinish" --notes "$(ls "$work"/floor/*.notes)" --margin-bottom 19 \
        "$work/floor.pdf" "$work/finished.pdf"
}

calibre() { # book
    ebook-convert "$1" "$work/calibre.pdf"
}
# calibre renders through Chromium, which refuses to run as root sandboxed.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
have_calibre=0
command -v ebook-convert >/dev/null && have_calibre=1

kb() { echo $((($(stat -c %s "$1") + 512) / 1024)); }

figures() { echo "$(pages "$1") / $(word_height "$1") / $(kb "$1")"; }

word_height() { # the most common word-box height of a PDF, to a tenth of a point
    pdftotext -bbox "$1" - 2>/dev/null |
        sed -n 's/.*yMin="\([0-9.]*\)".*yMax="\([0-9.]*\)".*/\1 \2/p' |
        awk '{ printf "%.1f\n", $2 - $1 }' | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }'
}

declare -A outputs
printf '%-16s %12s %12s %12s %10s %12s\n' book tarnwick-cli floor calibre cli/floor cli/calibre
for book in "${books[@]}"; do
    [[ -f $book ]] || continue
    name=$(basename "$book" .azw)
    t_cli=$(median cli "$book")
    cp "$work/$name.pdf" "$work/$name.ours.pdf"
    t_floor=$(median floor "$book")
    t_calibre=- vs_calibre=-
    if ((have_calibre)); then
        t_calibre=$(median calibre "$book")
        [[ -s $work/calibre.pdf ]] || { echo "ebook-convert made no PDF of $book" >&2; exit 1; }
        mv "$work/calibre.pdf" "$work/$name.calibre.pdf"
        vs_calibre=$(ratio "$t_cli" "$t_calibre")
    fi
    printf '%-16s %10s ms %9s ms %9s ms %10s %12s\n' "$name" "$t_cli" "$t_floor" "$t_calibre" \
        "$(ratio "$t_cli" "$t_floor")" "$vs_calibre"
    outputs[$name]="$t_cli"
done

echo
printf '%-16s %24s %24s %24s\n' book "ours pages/height/KB" "floor pages/height/KB" \
    "calibre pages/height/KB"
finish_lines=()
for book in "${books[@]}"; do
    [[ -f $book ]] || continue
    name=$(basename "$book" .azw)
    floor "$book" >/dev/null 2>&1
    calibre_figures=-
    [[ ! -f $work/$name.calibre.pdf ]] || calibre_figures=$(figures "$work/$name.calibre.pdf")
    printf '%-16s %24s %24s %24s\n' "$name" "$(figures "$work/$name.ours.pdf")" \
        "$(figures "$work/floor.pdf")" "$calibre_figures"
    if [[ $name == large || $name == hindi ]]; then
        t_finish=$(median finish "$book")
        finish_lines+=("pdffinish on the $name book: $t_finish ms, $(awk -v a="$t_finish" \
            -v b="${outputs[$name]}" 'BEGIN { printf "%.1f", 100 * a / b }') % of tarnwick-cli's time")
    fi
done
((${#finish_lines[@]} == 0)) || { echo; printf '%s\n' "${finish_lines[@]}"; }
