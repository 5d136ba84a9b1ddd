#!/usr/bin/env bash
# The Debian package as a user meets it: built from a fresh Release tree
# (scripts/package.sh), its control fields and contents checked, lintian,
# installed with apt-get, tarnwick and the manual pages checked, the sample
# converted by the installed tarnwick-cli, also with wkhtmltopdf hidden (by the
# Chromium renderer then),
# Tarnwick started from its menu entry's command under a virtual display,
# then removed without a trace in /usr.
#   scripts/test-package.sh [BUILD-DIR]      (default build/test-package)
#   scripts/test-package.sh --built DIR      the package scripts/package.sh left in DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
built=no
if [[ ${1:-} == --built ]]; then
    built=yes
    shift
fi
dir=${1:-build/test-package}

scripts/install-deps.sh --package
sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@"; }
fail() {
    echo "package: $*" >&2
    exit 1
}
step() { echo "package: $*"; }

if [[ $built == no ]]; then
    # package.sh starts its tree afresh, so its log lies beside it.
    mkdir -p "$(dirname "$dir")"
    scripts/package.sh "$dir" >"$dir.log" 2>&1 || {
        tail -40 "$dir.log"
        fail "the package could not be built (whole log: $dir.log)"
    }
fi
deb=$(ls "$root/$dir"/tarnwick_*.deb)
field() { dpkg-deb --field "$deb" "$1"; }

step "control fields"
[[ $(field Package) == tarnwick ]] || fail "package named $(field Package)"
[[ $(basename "$deb") == "tarnwick_$(field Version)_$(field Architecture).deb" ]] ||
    fail "file named $(basename "$deb")"
for name in Maintainer Description Section Priority Homepage; do
    [[ -n $(field "$name") ]] || fail "no $name field"
done
relation() { grep -Eq "(^|, )$1( |,|$)" <<<"$2"; }
depends=$(field Depends)
for needed in fonts-dejavu-core libqt6widgets6 libmobi0 libc6 libqt6webenginecore6-bin; do
    relation "$needed" "$depends" || fail "Depends lacks $needed: $depends"
done
# Installable where the system has no wkhtmltopdf: the Chromium renderer converts there.
! relation wkhtmltopdf "$depends" || fail "Depends names wkhtmltopdf: $depends"
recommends=$(field Recommends)
for wanted in wkhtmltopdf fonts-dejavu-extra fonts-noto-core fonts-noto-cjk fonts-symbola; do
    relation "$wanted" "$recommends" || fail "Recommends lacks $wanted: $recommends"
done

step "contents"
mapfile -t files < <(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
entry=$(printf '%s\n' "${files[@]}" | grep -m1 '^/usr/share/applications/.*\.desktop$') ||
    fail "no menu entry"
id=$(basename "$entry" .desktop)
private=$(dirname "$(printf '%s\n' "${files[@]}" | grep -m1 '/core/mobi2html$')")
private=${private%/core}
expected=(/usr/bin/Tarnwick /usr/bin/tarnwick-cli "$private/Tarnwick" "$private/tarnwick-cli"
    "$private/core/mobi2html" "$private/core/pdffinish" "$private/core/html2pdf"
    "$private/core/wkhtmltopdf"
    "/usr/share/metainfo/$id.metainfo.xml" "/usr/share/mime/packages/$id.xml"
    /usr/share/doc/tarnwick/copyright /usr/share/doc/tarnwick/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    printf '%s\n' "${files[@]}" | grep -qx "$file" || fail "$file is not in the package"
done

step "tarnwick and the manual pages"
for file in /usr/bin/tarnwick /usr/share/man/man1/{tarnwick,tarnwick-cli,Tarnwick}.1.gz; do
    printf '%s\n' "${files[@]}" | grep -qx "$file" || fail "$file is not in the package"
done

step "lintian"
lintian --fail-on error "$deb"

step "install"
trap 'apt_get remove tarnwick >/dev/null 2>&1 || true' EXIT
apt_get install "$deb" >/dev/null
[[ -e /usr/share/mime/application/vnd.amazon.ebook.xml ]] || fail "the book type is not registered"
grep -q "^application/vnd.amazon.ebook=.*$id.desktop" /usr/share/applications/mimeinfo.cache ||
    fail "the menu entry does not open books"

step "tarnwick is the window program, and man renders its pages without a warning"
[[ $(readlink -f /usr/bin/tarnwick) == "$private/Tarnwick" ]] || fail "tarnwick is $(readlink -f /usr/bin/tarnwick)"
[[ $(tarnwick --version) == "tarnwick $(field Version)" ]] || fail "tarnwick --version: $(tarnwick --version)"
for page in tarnwick:--version tarnwick-cli:--page-size Tarnwick:--version; do
    file=/usr/share/man/man1/${page%%:*}.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $file failed"
    [[ -z $warnings ]] || fail "man -l $file warns: $warnings"
    text=$(MANWIDTH=80 man -l "$file")
    grep -q "^NAME" <<<"$text" && grep -q -- "${page#*:}" <<<"$text" || fail "man -l $file shows: $text"
done

step "every library the programs load comes with a dependency"
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances tarnwick | grep -v '^ ' | sort -u)
while read -r program; do
    [[ -f $program && ! -L $program ]] && cmp -s -n 4 "$program" <(printf '\177ELF') || continue
    while read -r library; do
        owner=$(dpkg-query --search "$library" 2>/dev/null ||
            dpkg-query --search "$(readlink -f "$library")" 2>/dev/null) ||
            fail "$program loads $library, which no package holds"
        owner=${owner%%:*}
        grep -qx "$owner" <<<"$closure" || fail "$program loads $library of $owner, not a dependency"
    done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
done < <(dpkg -L tarnwick)

step "the installed tarnwick-cli converts the sample"
home=$(mktemp -d)
trap 'rm -rf "$home"; apt_get remove tarnwick >/dev/null 2>&1 || true' EXIT
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    /usr/bin/tarnwick-cli -o "$home" "$root/tests/data/sample.azw" >/dev/null
[[ $(head -c 5 "$home/sample.pdf") == %PDF- ]] || fail "no PDF from the installed tarnwick-cli"

step "without wkhtmltopdf, the installed tarnwick-cli converts the sample with the Chromium renderer"
# wkhtmltopdf is hidden in a mount namespace of the conversions' own, behind an overlay of
# /usr/bin without it: nothing outside sees a change, however this script ends. They run as
# the user of this script; as root Chromium needs its sandbox off, which only tests do.
mkdir "$home/overlay" "$home/chromium"
cat >"$home/hidden.sh" <<EOF
set -eu
if [ -e /usr/bin/wkhtmltopdf ]; then
    mount -t tmpfs tarnwick-test "$home/overlay"
    mkdir "$home/overlay/upper" "$home/overlay/work"
    mount -t overlay tarnwick-test \
        -o lowerdir=/usr/bin,upperdir="$home/overlay/upper",workdir="$home/overlay/work" /usr/bin
    rm /usr/bin/wkhtmltopdf
fi
[ ! -e /usr/bin/wkhtmltopdf ] || exit 3
as_user() {
    if [ $(id -u) -eq 0 ]; then
        QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox "\$@"
    else
        setpriv --reuid=$(id -u) --regid=$(id -g) --clear-groups "\$@"
    fi
}
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
as_user /usr/bin/tarnwick-cli --json -o "$home/chromium" "$root/tests/data/sample.azw" \
    >"$home/chromium.json"
if as_user /usr/bin/tarnwick-cli --renderer wkhtmltopdf -o "$home/chromium" \
    "$root/tests/data/linked.azw" >/dev/null 2>"$home/missing.txt"; then
    exit 4
fi
EOF
$sudo unshare --mount sh "$home/hidden.sh" || fail "the conversions without wkhtmltopdf failed ($?)"
[[ -e /usr/bin/wkhtmltopdf ]] || ! dpkg-query -W wkhtmltopdf >/dev/null 2>&1 ||
    fail "wkhtmltopdf is gone outside the namespace"
grep -q '"status":"converted"' "$home/chromium.json" ||
    fail "no PDF without wkhtmltopdf: $(cat "$home/chromium.json")"
pages=$(pdfinfo "$home/chromium/sample.pdf" | awk '$1 == "Pages:" {print $2}')
[[ ${pages:-0} -gt 1 ]] || fail "the Chromium renderer's PDF has ${pages:-no} pages"
grep -q "the renderer wkhtmltopdf is not installed (choose --renderer chromium)" \
    "$home/missing.txt" || fail "--renderer wkhtmltopdf without it says: $(cat "$home/missing.txt")"

step "Tarnwick starts from its menu entry"
command=$(sed -n 's/^Exec=//p' "$entry")
command=${command/\%F/$root/tests/data/sample.azw}
mkdir -m 700 "$home/run"
cat >"$home/start.sh" <<EOF
set -eu
cd "$home"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb $command &
pid=\$!
i=0
until xdotool search --onlyvisible --name '^Tarnwick\$' >/dev/null 2>&1; do
    i=\$((i + 1))
    [ \$i -le 100 ] || { kill \$pid; exit 1; }
    sleep 0.2
done
[ "\$(readlink /proc/\$pid/exe)" = "$private/Tarnwick" ] || { kill \$pid; exit 2; }
kill \$pid
wait \$pid 2>/dev/null || true
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" sh "$home/start.sh" || fail "no window from '$command'"

step "remove"
apt_get remove tarnwick >/dev/null
for file in "${files[@]}" "$private" /usr/share/doc/tarnwick /usr/share/mime/application/vnd.amazon.ebook.xml; do
    [[ ! -e $file && ! -L $file ]] || fail "$file is left after removal"
done
! grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache || fail "the menu entry is still known"
step "built, checked, installed, run and removed: $(basename "$deb")"
