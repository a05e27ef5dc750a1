#!/usr/bin/env bash
# Builds the soak program and plays many runs of the Game scene in one process with a fixed
# seed (see tests/soak/Soak.cpp); fails when a run goes wrong or live objects, the sounds a
# run records or the heap in use grow after run 100.
#   tools/soak.sh [RUNS]              optimised build (release preset), 1000 runs by default
#   tools/soak.sh --sanitize [RUNS]   under AddressSanitizer and UBSan, 200 runs by default
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
runs=1000
if [ "${1:-}" = "--sanitize" ]; then
    preset=sanitize
    runs=200
    shift
fi
runs=${1:-$runs}

source tools/steps.sh
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
step "$preset configure" cmake --preset "$preset" >/dev/null
step "$preset soak build" cmake --build --preset "$preset" -j "$jobs" --target soak

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step "$preset soak, $runs runs" "build/$preset/tests/soak/soak" --runs "$runs" --seed 17
