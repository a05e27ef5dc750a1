#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, ASan and UBSan) and runs each one for a
# bounded time over its seed corpus (tests/fuzz/corpus/NAME/) and dictionary, all at once.
# Fails on any crash, leak, sanitizer report or input slower than 2 s. A failing input is
# written beside the corpus (tests/fuzz/corpus/NAME/crash-..., leak-..., timeout-...) and
# printed in hex, so it can be kept as a seed once fixed.
#   tools/fuzz.sh [SECONDS [NAME...]]    default: 60 seconds, every target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=()
    for dir in tests/fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

source tools/steps.sh
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
step "fuzz configure" cmake --preset fuzz >/dev/null
step "fuzz build" cmake --build --preset fuzz -j "$jobs"
fuzz_begin=$(date +%s)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=build/fuzz/work
mkdir -p "$work"
pids=()
for name in "${targets[@]}"; do
    seeds=tests/fuzz/corpus/$name
    # New inputs the run finds go to a scratch corpus; the repository keeps its seeds.
    mkdir -p "$work/$name"
    dict=()
    if [ -f "tests/fuzz/$name.dict" ]; then
        dict=(-dict="tests/fuzz/$name.dict")
    fi
    # The loader's seeds are whole scene files (the Game scene is some 150 KB).
    max_len=65536
    if [ "$name" = "scene_loader" ]; then
        max_len=262144
    fi
    touch "$work/$name.start"
    "build/fuzz/tests/fuzz/fuzz_$name" "$work/$name" "$seeds" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2560 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$seeds/" >"$work/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log" | tail -1)
    if [ "$status" -eq 0 ] && ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:" "$work/$name.log"; then
        echo "fuzz $name: ${runs:-?} inputs, ${rate:-?} per second, nothing found"
        continue
    fi
    failed=1
    echo "fuzz $name: FAILED (status $status); the end of its log:"
    tail -n 60 "$work/$name.log"
    for found in $(find "tests/fuzz/corpus/$name" -maxdepth 1 -type f \
                       \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) \
                       -newer "$work/$name.start"); do
        echo "failing input $found ($(stat -c %s "$found") bytes), in hex:"
        od -An -tx1 -v "$found" | head -n 200
    done
done
echo "step fuzz runs: $(($(date +%s) - fuzz_begin)) s" >&2
exit "$failed"
