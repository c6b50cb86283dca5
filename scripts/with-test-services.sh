#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command with the services the tests need, each private to this run: its own D-Bus
# session bus and two CUPS schedulers of its own (own configuration folders). The first, on a
# socket, is this machine's print system for the tests: two queues that keep every job's file,
# an instance of one of them, and a queue that forwards to the second. The second stands for a
# print server: it listens on a loopback TCP port and has one queue. The machine's own bus and
# printers are never touched, and the run's runtime folder is its own.
set -euo pipefail

cups_dir=$(mktemp -d /tmp/quillset-cups.XXXXXX)
server_dir="$cups_dir/server"
scheduler_pids=()
cleanup() {
    for pid in "${scheduler_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$cups_dir"
}
trap cleanup EXIT

# start_scheduler DIR LISTEN ADDRESS: a scheduler configured in DIR listening on LISTEN (a
# socket path or host:port), waited for until it answers at ADDRESS (what CUPS_SERVER takes).
start_scheduler() {
    local dir=$1 listen=$2 address=$3
    mkdir -p "$dir"/{spool,cache,state,log,tmp,ppd}
    # Backends run as the scheduler's unprivileged user and read the spooled files.
    chmod 0755 "$dir" "$dir"/spool
    chmod 0777 "$dir"/tmp
    cat > "$dir/cupsd.conf" <<CONF
Listen $listen
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
CONF
    # Full paths: the scheduler and its admin tool live in sbin, off an ordinary user's PATH.
    /usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
    local pid=$!
    scheduler_pids+=("$pid")
    for _ in $(seq 1 100); do
        if CUPS_SERVER="$address" lpstat -r >/dev/null 2>&1; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "with-test-services: a private CUPS scheduler did not come up; its log:" >&2
    cat "$dir/log/error_log" >&2 2>/dev/null || true
    exit 1
}

start_scheduler "$cups_dir" "$cups_dir/cups.sock" "$cups_dir/cups.sock"
# A loopback port nothing listens on (state 0A in the kernel's socket tables).
port_is_taken() {
    grep -q "^ *[0-9]*: [0-9A-F]*:$(printf '%04X' "$1") [0-9A-F]*:[0-9A-F]* 0A" \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
server_port=$((20000 + RANDOM % 40000))
while port_is_taken "$server_port"; do
    server_port=$((20000 + RANDOM % 40000))
done
start_scheduler "$server_dir" "127.0.0.1:$server_port" "127.0.0.1:$server_port"

export CUPS_SERVER="$cups_dir/cups.sock"
export QUILLSET_TEST_CUPS_SPOOL="$cups_dir/spool"
export QUILLSET_TEST_PRINT_SERVER="127.0.0.1:$server_port"
for queue in quillset-plotter quillset-office; do
    /usr/sbin/lpadmin -p "$queue" -E -v "file:///dev/null"
done
# Two queues with printer descriptions, as drivers make them: a plotter with large standard
# papers and custom sizes, and an office laser with small papers only.
ppd_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/data/ppd"
/usr/sbin/lpadmin -p quillset-ppd-plotter -E -v "file:///dev/null" -P "$ppd_dir/office-plotter.ppd" \
    2>/dev/null
/usr/sbin/lpadmin -p quillset-ppd-laser -E -v "file:///dev/null" -P "$ppd_dir/office-laser.ppd" \
    2>/dev/null
/usr/sbin/lpadmin -h "$QUILLSET_TEST_PRINT_SERVER" -p quillset-server-plotter -E -v "file:///dev/null"
# A local queue whose jobs go on to the print server, as a queue made for a remote printer does.
/usr/sbin/lpadmin -p quillset-forwarded -E \
    -v "ipp://$QUILLSET_TEST_PRINT_SERVER/printers/quillset-server-plotter"
# An instance of the plotter, as users make them with lpoptions, whose options go with every
# job to it; its paper is one the jobs' own must override. It is written as the machine-wide
# instances file of this scheduler's configuration, so that no user's own options are touched.
export CUPS_SERVERROOT="$cups_dir"
echo "Dest quillset-plotter/mono print-color-mode=monochrome media=iso_a4_210x297mm" \
    >"$cups_dir/lpoptions"

# The session's runtime folder, where hosts keep the sockets of their direct connections: one of
# this run's own, so that what a host killed by a test leaves there goes with the run.
export XDG_RUNTIME_DIR="$cups_dir/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

dbus-run-session -- "$@"
