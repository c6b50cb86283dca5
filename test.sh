#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds Quillset once, with assertions on and warnings as errors, and
# runs every test, the package's included, with a private session bus and print scheduler.
# Longer checks (an optimised build, the fuzz corpus) are in .ci/run.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh test

build_dir=build/test
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLSET_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir" -j "$(nproc)"

./scripts/with-test-services.sh ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
