#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while on the seed corpus; any crash
# fails. Usage: tests/fuzz/fuzz.sh [SECONDS_EACH]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-30}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed; skipping the fuzz runs" >&2
    exit 0
fi

build_dir=build/fuzz
CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLSET_BUILD_FUZZERS=ON -DQUILLSET_BUILD_TESTS=OFF -DQUILLSET_BUILD_BENCHMARKS=OFF \
    -DQUILLSET_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target drawing_parser_fuzz drawing_paint_fuzz drawing_file_fuzz

corpus=$(mktemp -d /tmp/quillset-fuzz.XXXXXX)
trap 'rm -rf "$corpus"' EXIT
cp examples/drawings/* tests/data/broken/* tests/fuzz/seeds/* "$corpus"/

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=0
for target in drawing_parser_fuzz drawing_paint_fuzz drawing_file_fuzz; do
    echo "fuzz: $target for ${seconds}s"
    "$build_dir/bin/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -artifact_prefix="$build_dir/$target-" "$corpus" 2>"$build_dir/$target.log" || {
        tail -40 "$build_dir/$target.log" >&2
        echo "fuzz: $target found a crash; the input is in $build_dir/" >&2
        exit 1
    }
    grep -E '^#[0-9]+[[:space:]]+DONE' "$build_dir/$target.log" || tail -1 "$build_dir/$target.log"
done
