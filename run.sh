#!/usr/bin/env bash
# Installs what is missing, builds Quillset in Release mode and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=build/release
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUILLSET_BUILD_TESTS=OFF
cmake --build "$build_dir" -j "$(nproc)"

if [ ! -x "$build_dir/src/app/quillset" ]; then
    echo "Built the print-run engine; the Quillset window is not part of the build yet."
    exit 0
fi
exec "$build_dir/src/app/quillset" "$@"
