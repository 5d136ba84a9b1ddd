#!/bin/sh
# Starts the program as a new user would, under a virtual display: an empty
# home, the real file dialog, one book converted, the settings written at close.
# Usage: newuser.sh PROGRAM BOOK XCLOSE   (needs xvfb-run and xdotool)
set -eu
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "newuser: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done
program=$1
book=$2
xclose=$3
[ -n "${NEWUSER_INNER:-}" ] || exec env NEWUSER_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"

home=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/books"
cp "$book" "$home/books/"
name=$(basename "$book")

fail() { echo "newuser: $*" >&2; exit 1; }
wait_for() { # seconds, command...
    limit=$1; shift
    i=0
    until "$@"; do
        i=$((i + 1)); [ "$i" -le $((limit * 5)) ] || return 1
        sleep 0.2
    done
}

# A runtime folder of its own: no other Tarnwick of this user takes the start.
mkdir -m 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb "$program" &
pid=$!

wait_for 20 xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null || fail "no window titled Tarnwick"
window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n 1)

# Add File(s) sits at (7, 23) with its 156 x 44 face; Convert All at (W-480, H-90).
xdotool mousemove --window "$window" 80 45 click 1
wait_for 20 xdotool search --onlyvisible --name '^Select Files$' >/dev/null || fail "no file dialog"
sleep 0.5
xdotool type --delay 20 "$home/books/$name"
xdotool key Return
wait_for 20 sh -c "! xdotool search --onlyvisible --name '^Select Files\$' >/dev/null" || fail "file dialog stayed"

# The default output folder is the home folder.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 480 + 70)) $((HEIGHT - 90 + 24)) click 1
pdf="$home/${name%.*}.pdf"
wait_for 120 test -s "$pdf" || fail "no PDF at $pdf"
head -c 5 "$pdf" | grep -q '%PDF-' || fail "not a PDF: $pdf"
sleep 1

# Close the window as a window manager would, and let the program end.
"$xclose" "$window" || fail "could not ask the window to close"
wait_for 20 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end"
wait "$pid" || true

conf="$home/.config/Brimlow/Tarnwick.conf"
[ -f "$conf" ] || fail "no $conf"
for key in OutputPath PageWidth PageHeight Maximized Left Top Right Bottom; do
    grep -q "^$key=" "$conf" || fail "$key missing from $conf"
done
grep -qx "PageWidth=210" "$conf" || fail "PageWidth is not 210"
echo "newuser: window opened, $name converted, settings written"
