#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds Quillset as a distribution would, in Release mode with Debian's hardening flags from
# dpkg-buildflags, and makes the Debian package in build/package.
#   scripts/package.sh [EXTRA CMAKE OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/package
# CMake takes CXXFLAGS and LDFLAGS from the environment when it first configures a folder;
# the preprocessor's flags (fortified functions) go with the compiler's. Every hardening
# feature is on, immediate binding included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quillset_*.deb
