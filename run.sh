#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds Quillset in Release mode and starts it on the sample drawings.
# "Submit Batch" starts orvanta-host, the stand-in for Orvanta, in the background.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh run

build_dir=build/release
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUILLSET_BUILD_TESTS=OFF \
    -DQUILLSET_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Quillset is built, but there is no display to show it on; run it with: xvfb-run -a ./run.sh" >&2
    exit 1
fi

quillset="$PWD/$build_dir/bin/quillset"
# The file list opens on the folder Quillset starts in.
cd examples/drawings
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$quillset" "$@"
fi
exec "$quillset" "$@"
