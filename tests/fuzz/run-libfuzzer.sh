#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a bounded
# number of inputs (and at most a given time), starting from the seed corpus in the repository.
# New inputs go to the build folder; a finding is kept under BUILD_DIR/artifacts and the run
# fails. Usage: run-libfuzzer.sh BUILD_DIR [RUNS] [MAX_SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="$1"
runs="${2:-200000}"
max_seconds="${3:-120}"

clangxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$clangxx" ]; then
    echo "clang++ not found: install clang-14 and libclang-rt-14-dev (tools/packages.sh)" >&2
    exit 1
fi

started=$SECONDS
mkdir -p "$build_dir"
build_log="$build_dir/build.log"
if ! { cmake -S "$here/libfuzzer" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DCMAKE_CXX_COMPILER="$clangxx" &&
       cmake --build "$build_dir" -j2; } >"$build_log" 2>&1; then
    tail -n 40 "$build_log"
    echo "the fuzz build failed (full log: $build_log)"
    exit 1
fi
echo "built the fuzz targets with $clangxx in $((SECONDS - started)) s"

status=0
for target in integer-text exchange; do
    work="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target/"
    log="$build_dir/$target.log"
    mkdir -p "$work" "$artifacts"
    if ! "$build_dir/fuzz-$target" -runs="$runs" -max_total_time="$max_seconds" -timeout=10 \
            -rss_limit_mb=2048 -max_len=4096 -dict="$here/fields.dict" \
            -artifact_prefix="$artifacts" -print_final_stats=1 \
            "$work" "$here/corpus/$target" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz-$target FAILED; the input is kept under $artifacts (full log: $log)"
        status=1
        continue
    fi
    done_runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 inputs in \2 s/p' "$log")
    seed=$(sed -n 's/.*Seed: \([0-9]*\).*/\1/p' "$log" | head -n 1)
    corpus_size=$(find "$work" -type f | wc -l)
    echo "fuzz-$target: ${done_runs:-? inputs} (seed $seed; $corpus_size inputs in its corpus)"
    case "$done_runs" in
        "$runs "*) ;;
        *) echo "fuzz-$target: stopped by the time cap of $max_seconds s before $runs inputs" ;;
    esac
done
exit $status
