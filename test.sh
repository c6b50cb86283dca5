#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds Quillset once, with assertions on and warnings as errors, and
# runs every test, the package's included, with a private session bus and print scheduler.
# Longer checks (an optimised build, the fuzz corpus) are in .ci/run.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh test

build_dir=build/test
# Ninja, line tables rather than full debug information, and clang, which the test packages
# install and which compiles this tree about a quarter faster than g++ (the package is built
# with g++ in .ci/run): the one build stays within the test run's minutes. A folder configured
# for another generator or compiler is configured afresh.
compiler=$(command -v clang++ || command -v g++)
if [ -f "$build_dir/CMakeCache.txt" ] &&
    { ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build_dir/CMakeCache.txt" ||
      ! grep -qx "CMAKE_CXX_COMPILER:FILEPATH=$compiler" "$build_dir/CMakeCache.txt"; }; then
    rm -rf "$build_dir"
fi
CXX=$compiler cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQUILLSET_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

./scripts/with-test-services.sh ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
