#!/bin/sh
# Starts the program as a new user would, under a virtual display: an empty
# home, the real file dialog, one book converted, the settings written at close.
# Usage: newuser.sh PROGRAM BOOK XCLOSE   (needs Xvfb and xdotool)
# PROGRAM may be a link to it (`tarnwick`): the settings keep the program's name.
set -eu
test=newuser
. "$(dirname "$0")/xdisplay.sh"
program=$1
book=$2
xclose=$3

home=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/books"
cp "$book" "$home/books/"
name=$(basename "$book")

# A runtime folder of its own: no other Tarnwick of this user takes the start.
mkdir -m 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb TARNWICK_DEBUG=1 "$program" 2>"$home/debug" &
pid=$!

wait_for 20 xdotool search --onlyvisible --name '^Tarnwick$' >/dev/null || fail "no window titled Tarnwick"
window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n 1)

# Add File(s) sits at (7, 23) with its 156 x 44 face; Convert All at (W-480, H-90).
xdotool mousemove --window "$window" 80 45 click 1
wait_for 20 xdotool search --onlyvisible --name '^Select Files$' >/dev/null || fail "no file dialog"
# Keys go where the input focus is: the dialog's, once it has taken it.
wait_for 20 sh -c "xdotool getwindowfocus getwindowname 2>/dev/null | grep -qx 'Select Files'" ||
    fail "the file dialog took no focus"
xdotool type --delay 20 "$home/books/$name"
xdotool key Return
wait_for 20 sh -c "! xdotool search --onlyvisible --name '^Select Files\$' >/dev/null" || fail "file dialog stayed"

# The default output folder is the home folder.
eval "$(xdotool getwindowgeometry --shell "$window")"
# The file dialog keeps the window to itself until its own loop has ended, a
# moment after it has left the screen, and a click then is lost: click until
# the PDF comes. During the run the place is the progress bar's, beside Stop.
pdf="$home/${name%.*}.pdf"
tries=0
until [ "$tries" -gt 0 ] && wait_for 30 test -s "$pdf"; do
    tries=$((tries + 1))
    [ "$tries" -le 4 ] || fail "no PDF at $pdf"
    xdotool mousemove --window "$window" $((WIDTH - 480 + 70)) $((HEIGHT - 90 + 24)) click 1
done
head -c 5 "$pdf" | grep -q '%PDF-' || fail "not a PDF: $pdf"
# The run's own last word: a close now is no close during a conversion.
wait_for 30 grep -q '^Convert finished' "$home/debug" || fail "the run did not finish"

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
