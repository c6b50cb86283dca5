#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Stops a run of the real window as a person does, through an X server and a window manager:
# a click on "Cancel", Esc, and the close boxes of the main and the progress window (Alt+F4
# through the window manager). The host holds the first drawing's opening until the stop has
# been asked, so the stop always lands in the run. Cancel and the main close box end the
# program; Esc and the progress window's close box keep it open. Either way the second drawing
# is never opened and at most the sheet in progress is printed.
# Usage: real_clicks_test.sh BIN_DIR EXAMPLES_DIR   (on a private session bus)
set -euo pipefail

bin_dir=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/quillset-clicks.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "real clicks test: $*" >&2
    exit 1
}

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh test)"
done

# A display of our own, numbered by the server, and a window manager on it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$work/drawings"
cp "$examples/harbour-offices.orvdrw" "$examples/mounting-bracket.DRW" "$work/drawings/"

# waits up to 20 s for a command to succeed
wait_for() {
    for _ in $(seq 200); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# One stop: how it is asked, and whether the program is to end.
stop_run() {
    local how=$1 ends=$2
    local case_dir=$work/$how hold=$work/$how/hold
    mkdir -p "$case_dir/pdf"
    : >"$hold"
    ORVANTA_TEST_HOLD_OPENS_WHILE=$hold "$bin_dir/orvanta-host" --pdf-dir "$case_dir/pdf" \
        --trace "$case_dir/trace.jsonl" 2>"$case_dir/host.log" &
    local host=$!
    pids+=("$host")
    wait_for dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetNameOwner string:Orvanta.Application >/dev/null 2>&1 ||
        fail "$how: the host did not come onto the bus"

    "$bin_dir/quillset" "$work/drawings/harbour-offices.orvdrw" \
        "$work/drawings/mounting-bracket.DRW" >"$case_dir/quillset.log" 2>&1 &
    local app=$!
    pids+=("$app")
    local main
    main=$(xdotool search --sync --onlyvisible --name '^Quillset$' | head -n1)
    xdotool windowactivate --sync "$main"
    # "Submit Batch" and "Cancel", in the window's client area below its menu bar.
    xdotool mousemove --window "$main" 416 481 click 1
    local progress
    progress=$(xdotool search --sync --onlyvisible --name '^Quillset Progress$' | head -n1) ||
        fail "$how: no progress window came"
    sleep 0.3
    case $how in
        cancel) xdotool mousemove --window "$main" 416 521 click 1 ;;
        close) xdotool windowactivate --sync "$main" key alt+F4 ;;
        escape) xdotool windowactivate --sync "$main" key Escape ;;
        progress-close) xdotool windowactivate --sync "$progress" key alt+F4 ;;
    esac
    sleep 0.3
    rm -f "$hold"

    if [ "$ends" = yes ]; then
        wait_for bash -c "! kill -0 $app 2>/dev/null" || fail "$how: the program did not end"
    else
        wait_for grep -q '"member":"QuitDoc"' "$case_dir/trace.jsonl" ||
            fail "$how: the run did not close its drawing"
        sleep 0.5
        kill -0 "$app" 2>/dev/null || fail "$how: the program ended"
        kill "$app"
    fi
    local pages
    pages=$(find "$case_dir/pdf" -name '*.pdf' | wc -l)
    [ "$pages" -le 1 ] || fail "$how: $pages pages printed after the stop"
    ! grep -q mounting-bracket "$case_dir/trace.jsonl" ||
        fail "$how: the second drawing was opened after the stop"
    kill "$host" 2>/dev/null || true
    wait "$host" 2>/dev/null || true
    echo "$how: stopped with $pages page(s) printed"
}

stop_run cancel yes
stop_run close yes
stop_run escape no
stop_run progress-close no
