#!/bin/sh
# "Open with" as a file manager does it, under a virtual display: books and a
# folder named on the command line are listed at start, a second start hands
# its book to the window already open and ends, and a socket left behind by a
# program that was killed does not keep the next one from starting.
# Usage: openwith.sh PROGRAM BOOK   (needs Xvfb and xdotool)
set -eu
test=openwith
. "$(dirname "$0")/xdisplay.sh"
program=$1
book=$2

home=$(mktemp -d)
pids=
trap 'for p in $pids; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$home"' EXIT
mkdir -p "$home/books/shelf" "$home/elsewhere" "$home/run"
chmod 700 "$home/run"
cp "$book" "$home/books/first.azw"
cp "$book" "$home/books/shelf/second.azw"
cp "$book" "$home/books/shelf/THIRD.AZW"
cp "$book" "$home/elsewhere/later.azw"
echo "not a book" >"$home/books/notes.txt"

windows() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | wc -l; }
one_window() { [ "$(windows)" -eq 1 ]; }
# Runs the program in the private home, in the background; its pid in $pid.
start() {
    (cd "$home/books" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb exec "$program" "$@") &
    pid=$!
    pids="$pids $pid"
}
# Presses Convert All, at (W-480, H-90) with its 144 x 48 face, and waits for the PDFs
# (the output folder is the home folder).
convert_all() {
    window=$(xdotool search --onlyvisible --name '^Tarnwick$' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH - 480 + 70)) $((HEIGHT - 90 + 24)) click 1
    for name in "$@"; do
        wait_for 120 test -s "$home/$name.pdf" || fail "no $name.pdf"
    done
}

# Relative paths too: a file manager starts the program in the books' folder.
start first.azw shelf notes.txt
first=$pid
wait_for 20 one_window || fail "no window titled Tarnwick"

# The second start hands its book over and ends; no second window.
start "$home/elsewhere/later.azw"
second=$pid
wait_for 20 sh -c "! kill -0 $second 2>/dev/null" || fail "the second start did not end"
wait "$second" || fail "the second start failed"
one_window || fail "a second window opened"

convert_all first second THIRD later
[ ! -e "$home/notes.pdf" ] || fail "notes.txt was taken for a book"

# Killed without a chance to clean up: its socket stays behind.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -S "$home/run/Brimlow-Tarnwick" ] || fail "no socket left behind to test with"
wait_for 20 sh -c "[ \$(xdotool search --onlyvisible --name '^Tarnwick\$' 2>/dev/null | wc -l) -eq 0 ]" ||
    fail "the killed window stayed"
rm -f "$home"/*.pdf
start "$home/elsewhere/later.azw"
third=$pid
wait_for 20 one_window || fail "no window after a socket was left behind"
convert_all later

kill "$third"
wait_for 20 sh -c "! kill -0 $third 2>/dev/null" || fail "the program did not end"
echo "openwith: books listed at start, a second start handed over, a stale socket passed over"
