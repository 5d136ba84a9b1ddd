# Sourced by the tests that start the program under a virtual display, with
# the test's name in $test: runs the test again on a display of its own,
# and gives it fail and wait_for. Needs Xvfb and xdotool.
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$test: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done
if [ -z "${XDISPLAY_INNER:-}" ]; then
    # Xvfb takes a free display itself and says which (-displayfd) once it
    # is ready, so that tests started at once never reach for the same one.
    number=$(mktemp)
    # No reset when the last client goes: xdotool comes and goes all the time.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number" 2>/dev/null &
    xvfb=$!
    i=0
    until [ -s "$number" ]; do
        i=$((i + 1))
        [ "$i" -le 200 ] && kill -0 "$xvfb" 2>/dev/null || { echo "$test: Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    status=0
    DISPLAY=:$(cat "$number") XDISPLAY_INNER=1 "$0" "$@" || status=$?
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -f "$number"
    exit "$status"
fi

fail() { echo "$test: $*" >&2; exit 1; }
wait_for() { # seconds, command...
    limit=$1; shift
    i=0
    until "$@"; do
        i=$((i + 1)); [ "$i" -le $((limit * 5)) ] || return 1
        sleep 0.2
    done
}
