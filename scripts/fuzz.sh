#!/usr/bin/env bash
# Fuzzes the code that reads what a book brings, with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer: each target for the given
# time, a few at once. Installs what it needs on Debian 12 first.
#
#   scripts/fuzz.sh [seconds per target (60)] [build dir (build/fuzz)] [targets at once (2)]
#
# Seeds come from tests/data, with every input that once found a fault
# (tests/data/fuzz/<target>/). What the fuzzers learn is kept in
# <build>/corpus between runs. A crash, a hang or a leak is left in
# <build>/findings/<target>/ and fails the run: fix the fault, then commit the
# input as tests/data/fuzz/<target>/<what it shows>, which the ordinary tests
# replay from then on.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$(realpath -m "${2:-build/fuzz}")
parallel=${3:-2}
targets=(htmlsanitizer csssanitizer urlpolicy htmlfixup gifjpeg pictureguard mobi2html)

"$src/scripts/install-deps.sh" --fuzz

echo "== building the fuzz targets in $build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DTARNWICK_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$parallel"

# seeds TARGET: the files a target starts from.
seeds() {
    local data=$src/tests/data
    case $1 in
    gifjpeg | pictureguard) ls "$data"/src/*.gif ;;
    mobi2html) find "$data" -maxdepth 1 \( -name '*.azw' -o -name '*.azw3' -o -name '*.mobi' \
        -o -name '*.prc' \) -size -200k ;;
    *) ls "$data"/src/*.html ;;
    esac
    [[ -d $data/fuzz/$1 ]] && find "$data/fuzz/$1" -type f
    return 0
}

# faults FOLDER: the inputs that found a crash, a leak, a hang or a memory
# blow-up (libFuzzer also keeps merely slow ones, which are no fault).
faults() {
    find "$1" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) |
        sort
}

# fuzz TARGET: one target for the given time; prints one line of figures.
fuzz() {
    local target=$1
    local corpus=$build/corpus/$target seeded=$build/seeds/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$seeded" "$findings" "$build/logs"
    seeds "$target" | xargs -r cp -t "$seeded"
    local log=$build/logs/$target.log status=0 options=()
    # libmobi sets a record's memory aside at the size the book's header claims,
    # up to 4 GB, and touches only what the file holds: no single allocation
    # counts as running out of memory, only memory in use (rss_limit_mb).
    [[ $target == mobi2html ]] && options+=(-malloc_limit_mb=4096)
    # A GIF just within the 50-megapixel budget takes a good while to convert
    # under the sanitizers; a hang never ends.
    "$build/bin/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
        "${options[@]}" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$seeded" \
        >"$log" 2>&1 || status=$?
    local runs coverage
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-14s %4s s  %10s runs  coverage %6s  corpus %5s  findings %s%s\n' "$target" \
        "$seconds" "${runs:-?}" "${coverage:-?}" "$(find "$corpus" -type f | wc -l)" \
        "$(faults "$findings" | wc -l)" "$([[ $status == 0 ]] || echo "  (exit $status, see $log)")"
}
export -f fuzz seeds faults
export src build seconds

echo "== fuzzing ${#targets[@]} targets, $seconds s each, $parallel at once"
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'fuzz {}'

found=$(faults "$build/findings")
if [[ -n $found ]]; then
    echo "Faults found (inputs in $build/findings):"
    echo "$found"
    exit 1
fi
echo "No faults found."
