#!/usr/bin/env bash
# Builds the Debian package from a fresh Release tree, with Debian's
# hardening flags: BUILD-DIR/tarnwick_<version>_<arch>.deb.
#   scripts/package.sh [--with-tests] [BUILD-DIR]      (default build/package)
# With --with-tests the tree also holds the tests and benchmarks, built with
# the same flags, so the test suite checks the very programs it packages.
# A compiler launcher (ccache) is taken from CMAKE_CXX_COMPILER_LAUNCHER and
# CMAKE_C_COMPILER_LAUNCHER in the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
testing=OFF
if [[ ${1:-} == --with-tests ]]; then
    testing=ON
    shift
fi
dir=${1:-build/package}

scripts/install-deps.sh

# Debian's flags, less the debugging information that the package strips.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
no_debug() { sed -E 's/(^| )-g( |$)/ /g' <<<"$1"; }
export CFLAGS="$CPPFLAGS $(no_debug "$CFLAGS")"
export CXXFLAGS="$CPPFLAGS $(no_debug "$CXXFLAGS")"
export LDFLAGS

rm -rf "$dir"
# Release for NDEBUG, at the level of optimisation those flags give (-O2, as Debian
# builds its packages), not CMake's -O3.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=$testing >/dev/null
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tarnwick_*.deb
