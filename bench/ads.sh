#!/usr/bin/env bash
# The advertisement panel's figures against a build without it: builds both
# (Release) unless given, then runs bench_ads.
#   bench/ads.sh [BUILD-WITH-PANEL] [BUILD-WITHOUT-PANEL]
set -euo pipefail
cd "$(dirname "$0")/.."
with=${1:-build/bench-ads}
without=${2:-build/bench-noads}
for build in "$with:ON" "$without:OFF"; do
    dir=${build%:*}
    [[ -f "$dir/CMakeCache.txt" ]] ||
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_ADS="${build#*:}" >/dev/null
    cmake --build "$dir" --target bench_ads >/dev/null
done
"$with/bin/bench_ads" "$without/bin/bench_ads" 2>/dev/null
