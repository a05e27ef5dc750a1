#!/usr/bin/env bash
# Builds the game with its tests and runs every test. Installs missing Debian packages first.
#   tools/test.sh             debug build
#   tools/test.sh --sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

preset=debug
if [ "${1:-}" = "--sanitize" ]; then
    preset=sanitize
fi

source tools/steps.sh
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
step "$preset configure" cmake --preset "$preset"
step "$preset build" cmake --build --preset "$preset" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step "$preset tests" ctest --preset "$preset" -j "$jobs" --timeout 300 -LE gl
# Pixel tests need a display: a private virtual one for the run. The GL driver that SDL
# loads keeps a few allocations past its unloading, where the leak checker can no longer
# name it, so leak checking is off for these (address and undefined-behaviour checks stay on).
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" \
    step "$preset pixel tests" xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --preset "$preset" -j "$jobs" --timeout 300 -L gl
# Once more on an OpenGL ES 3.0 context, the phone's: every pixel test, the same tolerances.
SKYREACH_GLES=1 ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" \
    step "$preset pixel tests, GLES" xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --preset "$preset" -j "$jobs" --timeout 300 -L gl
