#!/usr/bin/env bash
# The whole test suite, from scratch: installs what it needs, checks the
# sources' format, then builds and runs the tests plainly, the Debian package through its installation and
# removal, the tests under AddressSanitizer with UndefinedBehaviorSanitizer,
# the threading tests under ThreadSanitizer, the engine's Windows build under
# Wine, and each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh --windows --package --fuzz

export QT_QPA_PLATFORM=offscreen

leg() {
    echo
    echo "=== $1"
}

build() { # dir, cmake options...
    local dir=$1
    shift
    rm -rf "$dir"
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

leg "format: every C++ file as .clang-format says"
scripts/check-format.sh

leg "plain build"
build build/test-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/test-plain -j "$jobs" --output-on-failure --timeout 300

leg "Debian package: built, installed, run and removed"
scripts/test-package.sh build/test-package

leg "AddressSanitizer + UndefinedBehaviorSanitizer"
build build/test-asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/test-asan -j "$jobs" --output-on-failure --timeout 600

leg "ThreadSanitizer (job engine and its hold, tool runner, run names, the recipe with stand-in tools, the picture pool)"
build build/test-tsan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread -DTARNWICK_ENGINE_ONLY=ON
# TSan's shadow memory needs the narrower address randomisation.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    setarch "$(uname -m)" -R ctest --test-dir build/test-tsan -j "$jobs" --output-on-failure \
    --timeout 600 -R 'JobEngine|WorkerHold|ToolRunner|StandInRecipe|RunClaim|PicturesSideBySide'

leg "Windows build under Wine"
scripts/test-windows.sh build/test-windows

leg "Fuzzing: each target 45 s, two at once, under AddressSanitizer + UndefinedBehaviorSanitizer"
rm -rf build/test-fuzz
scripts/fuzz.sh 45 build/test-fuzz 2

echo
echo "All test legs passed."
