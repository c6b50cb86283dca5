#!/usr/bin/env bash
# Installs what is missing, builds Quillset with assertions on and warnings as errors, checks that
# an optimised build is free of warnings too, fuzzes the host's readers briefly and runs every
# test, the package's included, with a private session bus and print scheduler.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh test

build_dir=build/test
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLSET_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir" -j "$(nproc)"

# Some warnings come only from the optimiser; the benchmarks are compiled here.
cmake -S . -B build/release-check -DCMAKE_BUILD_TYPE=Release -DQUILLSET_BUILD_BENCHMARKS=ON \
    -DQUILLSET_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/release-check -j "$(nproc)"

# The host's readers and painter under the fuzzer for a short while, when clang is here.
tests/fuzz/fuzz.sh 20

./scripts/with-test-services.sh ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
