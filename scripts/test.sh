#!/usr/bin/env bash
# The whole test suite, from scratch: installs what it needs, then runs its
# legs one after another and prints each leg's time and the total.
#
#   scripts/test.sh                 every leg (about 17 minutes on 2 cores)
#   scripts/test.sh asan tsan       only the legs named, in the suite's order
#
# The legs:
#   format    every C++ file as .clang-format says
#   plain     the programs as the package ships them (Release, Debian's
#             hardening flags), the tests and the benchmarks; every test
#   package   the Debian package made from the plain leg's tree: checked,
#             installed, run and removed (builds that tree first when run alone)
#   asan      every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan      the tests labelled "threads" under ThreadSanitizer
#   windows   the engine's Windows build and its tests under Wine
#   fuzz      each fuzz target briefly, two at once
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
all_legs=(format plain package asan tsan windows fuzz)

if (($#)); then
    for name in "$@"; do
        [[ " ${all_legs[*]} " == *" $name "* ]] || {
            echo "test.sh: no leg named '$name' (legs: ${all_legs[*]})" >&2
            exit 2
        }
    done
    chosen=" $* "
else
    chosen=" ${all_legs[*]} "
fi

scripts/install-deps.sh --windows --package --fuzz

export QT_QPA_PLATFORM=offscreen
plain_tree=build/test-plain

configure() { # dir, cmake options...: a tree made afresh
    local dir=$1
    shift
    rm -rf "$dir"
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

# Each leg a function, timed by run_leg.
leg_format() { scripts/check-format.sh; }

leg_plain() {
    scripts/package.sh --with-tests "$plain_tree"
    ctest --test-dir "$plain_tree" -j "$jobs" --output-on-failure --timeout 300
}

leg_package() {
    [[ -n $(ls "$plain_tree"/tarnwick_*.deb 2>/dev/null) ]] ||
        scripts/package.sh --with-tests "$plain_tree"
    scripts/test-package.sh --built "$plain_tree"
}

leg_asan() {
    # The benchmarks run no test, so this leg does not build them; line tables
    # (-g1) are all a sanitizer's report needs, and -O1 keeps the picture work
    # of the large books from taking minutes while every access stays checked.
    # LLVM's linker links the sanitized programs in a fraction of the time.
    configure build/test-asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address,undefined \
        -DTARNWICK_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
    cmake --build build/test-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build/test-asan -j "$jobs" --output-on-failure --timeout 600
}

leg_tsan() {
    configure build/test-tsan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread \
        -DTARNWICK_ENGINE_ONLY=ON
    cmake --build build/test-tsan -j "$jobs"
    # TSan's shadow memory needs the narrower address randomisation.
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        setarch "$(uname -m)" -R ctest --test-dir build/test-tsan -j "$jobs" -L threads \
        --no-tests=error --output-on-failure --timeout 600
}

leg_windows() { scripts/test-windows.sh build/test-windows; }

leg_fuzz() {
    rm -rf build/test-fuzz
    scripts/fuzz.sh 20 build/test-fuzz 2
}

declare -A titles=(
    [format]="format: every C++ file as .clang-format says"
    [plain]="plain: the shipped build, every test"
    [package]="Debian package: checked, installed, run and removed"
    [asan]="AddressSanitizer + UndefinedBehaviorSanitizer: every test"
    [tsan]="ThreadSanitizer: the tests labelled threads"
    [windows]="Windows build under Wine"
    [fuzz]="fuzzing: each target 20 s, two at once"
)
times=()
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

started=$SECONDS
for name in "${all_legs[@]}"; do
    [[ $chosen == *" $name "* ]] || continue
    echo
    echo "=== ${titles[$name]}"
    leg_start=$SECONDS
    "leg_$name"
    spent=$((SECONDS - leg_start))
    times+=("$(printf '%-8s %s' "$name" "$(minutes "$spent")")")
    echo "=== $name took $(minutes "$spent")"
done

echo
echo "Every leg passed:"
printf '  %s\n' "${times[@]}"
echo "  total    $(minutes $((SECONDS - started)))"
