#!/usr/bin/env bash
# Installs the Debian packages Quillset needs to build, run and test, only those that are missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-svg-dev libpoppler-qt6-dev
    libgtest-dev googletest libgmock-dev libbenchmark-dev
    dbus dbus-bin dbus-daemon dbus-session-bus-common
    libcups2 libcups2-dev cups-daemon cups-client cups-bsd
    xvfb xauth
    poppler-utils qpdf fonts-dejavu-core fonts-liberation2
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quillset needs these Debian packages: ${missing[*]}" >&2
    echo "Run this script as root (or install them with sudo apt-get install) and try again." >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
