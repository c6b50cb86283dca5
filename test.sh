#!/usr/bin/env bash
# Installs what is missing, builds Quillset with assertions on, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=build/test
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLSET_BUILD_BENCHMARKS=ON
cmake --build "$build_dir" -j "$(nproc)"

# The host's drawing reader and painter under the fuzzer for a short while, when clang is here.
tests/fuzz/fuzz.sh 30

./scripts/with-test-services.sh ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
