#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package and an install tree from a finished build folder, checks that every
# file lands where a desktop expects it and passes the desktop's own validators, and prints a
# sample drawing with the packaged Quillset and the packaged host beside it.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR   (on a private session bus)
set -euo pipefail

build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/quillset-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package test: $*" >&2
    exit 1
}

# The files of an installed Quillset under a prefix, and what the validators say of them.
check_installed() {
    local prefix=$1 bindir=$2
    local app=org.quillset.Quillset
    for file in bin/quillset bin/orvanta-host libexec/quillset/orvanta-render \
        libexec/quillset/orvanta-dwg/orvanta-dwg.mjs \
        libexec/quillset/orvanta-dwg/node_modules/@mlightcad/libredwg-web/package.json \
        share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
        share/icons/hicolor/scalable/apps/$app.svg \
        share/dbus-1/services/Orvanta.Application.service \
        share/dbus-1/interfaces/Orvanta.Application.xml \
        share/man/man1/quillset.1.gz share/man/man1/orvanta-host.1.gz \
        share/mime/packages/$app.xml \
        share/doc/quillset/copyright share/doc/quillset/changelog.gz; do
        [ -f "$prefix/$file" ] || fail "$file is not installed under $prefix"
    done
    for size in 16 22 24 32 48 64 128 256; do
        [ -f "$prefix/share/icons/hicolor/${size}x$size/apps/$app.png" ] ||
            fail "the ${size}x$size icon is not installed"
    done
    grep -qx "Exec=$bindir/orvanta-host --exit-when-idle" \
        "$prefix/share/dbus-1/services/Orvanta.Application.service" ||
        fail "the D-Bus service does not start $bindir/orvanta-host --exit-when-idle"
    desktop-file-validate "$prefix/share/applications/$app.desktop"
    # Quillset opens its own drawings, DXF and DWG, and claims no other program's types.
    grep -qx "MimeType=application/x-orvanta-drawing;image/vnd.dxf;image/vnd.dwg;" \
        "$prefix/share/applications/$app.desktop" ||
        fail "the desktop file claims types other than the Orvanta drawing, DXF and DWG"
    # The drawing type is one the desktop's type database takes.
    rm -rf "$work/mime" && mkdir -p "$work/mime/packages"
    cp "$prefix/share/mime/packages/$app.xml" "$work/mime/packages/"
    update-mime-database "$work/mime"
    [ -f "$work/mime/application/x-orvanta-drawing.xml" ] ||
        fail "the shared MIME database does not take the Orvanta drawing type"
    [ -f "$work/mime/application/x-quillset-print-list.xml" ] ||
        fail "the shared MIME database does not take the print list type"
    appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null ||
        appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
    [ "$("$prefix/bin/quillset" --version)" = "quillset 1.0" ] || fail "quillset --version"
    [ "$("$prefix/bin/orvanta-host" --version 2>/dev/null)" = "orvanta-host 1.0" ] ||
        fail "orvanta-host --version"
}

# cmake --install into a prefix of its own.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
check_installed "$work/prefix" "$work/prefix/bin"

# The Debian package, its dependencies computed from the programs.
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/quillset_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6dbus6 libcups2 "default-dbus-session-bus | dbus-session-bus"; do
    [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = nodejs ] || fail "the package does not recommend nodejs"
# The X11 and offscreen platforms come with libqt6gui6; the system bus is not needed.
for unwanted in qt6-qpa-plugins "dbus,"; do
    [[ "$depends, " != *"$unwanted"* ]] || fail "the package depends on $unwanted: $depends"
done
# What a distribution would say of it: no error and no warning.
if command -v lintian >/dev/null 2>&1; then
    if ! said=$(lintian --fail-on error,warning "$deb" 2>&1); then
        echo "$said" >&2
        fail "lintian finds errors or warnings in the package"
    fi
elif [ -n "${CI:-}" ]; then
    # CI's machine installs lintian: a check that did not run is no pass.
    fail "lintian is not installed (scripts/install-deps.sh test installs it)"
else
    echo "package test: lintian is not installed; the package was not checked by it" >&2
fi
dpkg-deb -x "$deb" "$work/root"
check_installed "$work/root/usr" /usr/bin
for program in usr/bin/quillset usr/bin/orvanta-host usr/libexec/quillset/orvanta-render; do
    if readelf -S "$work/root/$program" | grep -q '\.comment'; then
        fail "$program keeps the compiler's .comment section"
    fi
done

# The packaged Quillset prints a sample and a DWG through the packaged host it finds beside
# itself, the DWG with the packaged converter and a cache of the test's own.
export QT_QPA_PLATFORM=offscreen ORVANTA_PDF_DIR="$work/pdf" ORVANTA_IDLE_TIMEOUT=1
export XDG_CACHE_HOME="$work/cache"
unset ORVANTA_HOST
"$work/root/usr/bin/quillset" --print -q --printer all=PDF \
    "$source_dir/examples/drawings/mounting-bracket.DRW" \
    "$source_dir/tests/corpus/dwg/acadsharp/sample_AC1014.dwg"
[ -f "$work/pdf/0001-mounting-bracket.DRW-Bracket.pdf" ] || fail "the sample was not printed"
pdftotext "$work/pdf/0001-mounting-bracket.DRW-Bracket.pdf" - | grep -q "Sheet: Bracket" ||
    fail "the printed sample lacks its title block"
ls "$work/pdf" | grep -q -- '-sample_AC1014.dwg-Layout1.pdf$' || fail "the DWG was not printed"
ls "$work/cache/orvanta-host/dwg/"*.dxf >/dev/null || fail "the DWG's conversion was not kept"
echo "package test: installed tree and package are complete and print"
