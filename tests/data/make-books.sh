#!/bin/sh
# Rebuilds the test books in this folder from the sources in src/.
#
# Needs calibre (ebook-convert), libmobi-tools (mobidrm), ImageMagick (convert) and python3.
# The books are committed, so the tests need none of these; run this only to change a book.
#
# hostile.azw refers to http://127.0.0.1:47613/...; the end-to-end tests listen on that port
# to prove that a conversion never connects to it. Keep the two in step.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src="$here/src"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pictures are committed too; they are drawn only when missing.
[ -f "$src/pic-transparent.gif" ] || convert -size 120x80 xc:none -fill '#2050c0' \
    -draw 'circle 60,40 60,8' -fill '#e0a020' -draw 'rectangle 10,60 110,72' "$src/pic-transparent.gif"
[ -f "$src/pic-photo.jpg" ] || convert -size 160x100 gradient:'#c03020-#2030c0' -quality 85 "$src/pic-photo.jpg"
[ -f "$src/pic-chart.png" ] || convert -size 96x64 pattern:checkerboard -fill '#30a050' \
    -draw 'rectangle 20,20 76,44' "$src/pic-chart.png"
[ -f "$src/pic-cover.jpg" ] || convert -size 600x900 gradient:'#203060-#d0a040' -fill '#f0f0e0' \
    -draw 'rectangle 80,120 520,300' -fill '#802020' -draw 'circle 300,600 300,480' -quality 85 \
    "$src/pic-cover.jpg"

# make NAME TYPE TITLE AUTHOR [more ebook-convert options]
make() {
    name=$1 type=$2 title=$3 author=$4
    shift 4
    ebook-convert "$src/$name.html" "$work/$name.mobi" --mobi-file-type "$type" \
        --title "$title" --authors "$author" "$@" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; exit 1; }
}

make oldformat old "Old Format Sample" "Ada Testwright" --mobi-keep-original-images
# calibre writes old books with GIF in place of PNG; put the PNG back.
python3 "$src/put-png.py" "$work/oldformat.mobi" "$src/pic-chart.png" 96 64
cp "$work/oldformat.mobi" "$here/oldformat.azw"

make hybrid both "Hybrid Sample" "Ada Testwright"
cp "$work/hybrid.mobi" "$here/hybrid.azw"

make sample new "Tarnwick Sample" "The Tarnwick Authors"
cp "$work/sample.mobi" "$here/sample.azw"

# A title page and three chapters in four files, which a new-format book keeps as four parts:
# numbered, lettered and bulleted lists, a table of operators, compiler output and sections of
# every length.
make typeset new "Typeset Sample" "Ada Testwright"
cp "$work/typeset.mobi" "$here/typeset.azw"
# The same book in the old format, which writes headings as paragraphs in <font size> and
# preformatted text as lines of <tt> ended by <br>.
make typeset old "Typeset Old Sample" "Ada Testwright"
cp "$work/typeset.mobi" "$here/typeset-old.azw"

make hostile both "Hostile Sample" "Ada Testwright"
cp "$work/hostile.mobi" "$here/hostile.azw"

# Six GIFs whose headers claim 20000 x 20000 pixels, and one ordinary picture. calibre gets
# small GIFs of distinct sizes, which then give way to the claims.
cp "$src/hugegif.html" "$src/pic-transparent.gif" "$work/"
for i in 1 2 3 4 5 6; do
    python3 "$src/make-gif.py" $((20 + i)) 10 "$work/huge-$i.gif"
done
ebook-convert "$work/hugegif.html" "$work/hugegif.mobi" --mobi-file-type old \
    --title "Huge Picture Sample" --authors "Ada Testwright" --mobi-keep-original-images \
    >"$work/hugegif.log" 2>&1 || { cat "$work/hugegif.log"; exit 1; }
python3 "$src/make-gif.py" 20000 20000 "$work/claim.gif"
for i in 1 2 3 4 5 6; do
    python3 "$src/put-png.py" "$work/hugegif.mobi" "$work/claim.gif" $((20 + i)) 10
done
cp "$work/hugegif.mobi" "$here/hugegif.azw"

# A paragraph in each of many scripts; Japanese with a vertical passage; Arabic whose markup
# gives no direction, so that the book's language has to.
make scripts new "Scripts Sample" "Ada Testwright" --language en
cp "$work/scripts.mobi" "$here/scripts.azw"
make japanese new "日本語の見本" "Ada Testwright" --language ja
cp "$work/japanese.mobi" "$here/japanese.azw"
make arabic new "كتاب عربي" "Ada Testwright" --language ar
cp "$work/arabic.mobi" "$here/arabic.azw"
# Text that fonts draw with glyphs shared by stand-in code points (radicals, lam-alef), an
# emoji that only Symbola draws and a character no font has.
make searchable new "Searchable Sample" "Ada Testwright" --language en
cp "$work/searchable.mobi" "$here/searchable.azw"

# Three chapters with nested sections, cross references, a cover and <font size> body text,
# new format and old; calibre keeps the small type only without its font rescaling, and
# writes the nesting of the table of contents only into new-format books (nest-ncx.py gives
# the old one its levels).
python3 "$src/make-linked.py" "$work"
cp "$src/pic-chart.png" "$work/"
for type in new old; do
    ebook-convert "$work/linked.html" "$work/linked-$type.mobi" --mobi-file-type $type \
        --title "Linked Sample" --authors "Ada Testwright" --cover "$src/pic-cover.jpg" \
        --level1-toc '//h:h1' --level2-toc '//h:h2' --level3-toc '//h:h3' \
        --disable-font-rescaling >"$work/linked-$type.log" 2>&1 ||
        { cat "$work/linked-$type.log"; exit 1; }
done
cp "$work/linked-new.mobi" "$here/linked.azw"
# The old book's index of contents gets the levels that calibre leaves at 0.
python3 "$src/nest-ncx.py" "$work/linked-old.mobi" 0 1 1 2 0 1 1 0 1
cp "$work/linked-old.mobi" "$here/linked-old.azw"

# One short book for each other name a book of this family goes by: the newer format as calibre
# writes .azw3, an old-format .mobi, and a .prc, which in the wild is a renamed MOBI.
cp "$src/pic-photo.jpg" "$work/"
for kind in azw3 mobi prc; do
    upper=$(echo $kind | tr a-z A-Z)
    sed "s/@KIND@/$upper/g" "$src/kind.html" >"$work/kind-$kind.html"
done
ebook-convert "$work/kind-azw3.html" "$work/kind.azw3" --title "AZW3 Sample" \
    --authors "Ada Testwright" >"$work/kind-azw3.log" 2>&1 || { cat "$work/kind-azw3.log"; exit 1; }
cp "$work/kind.azw3" "$here/azw3-sample.azw3"
for kind in mobi prc; do
    upper=$(echo $kind | tr a-z A-Z)
    ebook-convert "$work/kind-$kind.html" "$work/kind-$kind.mobi" --mobi-file-type old \
        --title "$upper Sample" --authors "Ada Testwright" >"$work/kind-$kind.log" 2>&1 ||
        { cat "$work/kind-$kind.log"; exit 1; }
    cp "$work/kind-$kind.mobi" "$here/$kind-sample.$kind"
done

# KFX, which nothing here reads, under the .azw name devices give it: a container (its
# signature, version 2, a header of 30 bytes, then filler) and a DRM-wrapped one.
printf 'CONT\002\000\036\000\000\000\036\000\000\000\040\000\000\000KFX container, not a book here.\n' \
    >"$here/kfx.azw"
printf '\352DRMION\356KFX wrapped for DRM, not a book here.\n' >"$here/kfx-drm.azw"

# calibre writes only UTF-8; this one is put together by hand.
python3 "$src/make-cp1252.py" "$src/cp1252.html" "$here/cp1252.azw"

# Encrypted for a made-up device serial; nothing here can or should decrypt it.
mkdir "$work/drm"
mobidrm -e -s B001A0A0A0A0A0A0 -o "$work/drm" "$here/oldformat.azw" >"$work/drm.log" 2>&1 ||
    { cat "$work/drm.log"; exit 1; }
mv "$work/drm/"* "$here/encrypted.azw"

size=$(wc -c <"$here/oldformat.azw")
head -c $((size * 4 / 10)) "$here/oldformat.azw" >"$here/truncated.azw"

printf 'This is a plain text file.\nIt only has a book'"'"'s file name.\n' >"$here/notabook.azw"

# The benchmark book: 30 chapters, each with a picture.
python3 "$src/make-large.py" "$work" 30
i=1
while [ $i -le 30 ]; do
    n=$(printf '%02d' $i)
    convert -seed $i -size 480x320 plasma:fractal -quality 75 "$work/large-$n.jpg"
    i=$((i + 1))
done
ebook-convert "$work/large.html" "$work/large.mobi" --mobi-file-type both \
    --title "Large Sample" --authors "Ada Testwright" >"$work/large.log" 2>&1 ||
    { cat "$work/large.log"; exit 1; }
cp "$work/large.mobi" "$here/large.azw"

# The benchmark book in Hindi: every word a text mark.
python3 "$src/make-hindi.py" "$work" 20
ebook-convert "$work/hindi.html" "$work/hindi.mobi" --mobi-file-type new --language hi \
    --title "हिन्दी नमूना" --authors "Ada Testwright" >"$work/hindi.log" 2>&1 ||
    { cat "$work/hindi.log"; exit 1; }
cp "$work/hindi.mobi" "$here/hindi.azw"

ls -l "$here"/*.azw "$here"/*-sample.*
