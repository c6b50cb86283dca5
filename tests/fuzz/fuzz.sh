#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang and runs each on the corpus: the seeds, the sample and
# broken drawings, and every input a fuzzer once found (tests/fuzz/findings); any crash fails.
# Usage: tests/fuzz/fuzz.sh [SECONDS_EACH]   fuzz each target for a while (default 30 s)
#        tests/fuzz/fuzz.sh replay           run each target once over the corpus and stop
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-30}
replay=
if [ "$seconds" = replay ]; then
    replay=yes
fi
if ! command -v clang++ >/dev/null 2>&1; then
    # A developer without clang is told; CI, whose machine installs it, fails rather than
    # passing a replay that never ran.
    if [ -n "${CI:-}" ]; then
        echo "fuzz: clang++ is not installed (scripts/install-deps.sh test installs it)" >&2
        exit 1
    fi
    echo "fuzz: clang++ is not installed; skipping the fuzz runs" >&2
    exit 0
fi

build_dir=build/fuzz
CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLSET_BUILD_FUZZERS=ON -DQUILLSET_BUILD_TESTS=OFF -DQUILLSET_BUILD_BENCHMARKS=OFF \
    -DQUILLSET_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target drawing_parser_fuzz drawing_paint_fuzz drawing_file_fuzz dxf_reader_fuzz \
    render_protocol_fuzz direct_call_fuzz

corpus=$(mktemp -d /tmp/quillset-fuzz.XXXXXX)
trap 'rm -rf "$corpus"' EXIT
cp examples/drawings/* tests/data/broken/* tests/data/imported/* tests/fuzz/seeds/* \
    tests/host/dxf/*.dxf "$corpus"/
if [ -d tests/fuzz/findings ]; then
    cp tests/fuzz/findings/* "$corpus"/
fi

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=0
for target in drawing_parser_fuzz drawing_paint_fuzz drawing_file_fuzz dxf_reader_fuzz \
    render_protocol_fuzz direct_call_fuzz; do
    if [ -n "$replay" ]; then
        echo "fuzz: $target over the corpus"
        runs=(-runs=0)
    else
        echo "fuzz: $target for ${seconds}s"
        runs=(-max_total_time="$seconds")
    fi
    "$build_dir/bin/$target" "${runs[@]}" -max_len=65536 -timeout=10 \
        -artifact_prefix="$build_dir/$target-" "$corpus" 2>"$build_dir/$target.log" || {
        tail -40 "$build_dir/$target.log" >&2
        echo "fuzz: $target found a crash; the input is in $build_dir/ (add it to" \
            "tests/fuzz/findings once it is mended)" >&2
        exit 1
    }
    grep -E '^#[0-9]+[[:space:]]+DONE' "$build_dir/$target.log" || tail -1 "$build_dir/$target.log"
done
