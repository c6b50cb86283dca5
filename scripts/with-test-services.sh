#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command with the services the tests need, each private to this run: its own D-Bus
# session bus and its own CUPS scheduler (own configuration folder and socket) with two queues
# that keep every job's file. The machine's own bus and printers are never touched.
set -euo pipefail

cups_dir=$(mktemp -d /tmp/quillset-cups.XXXXXX)
cupsd_pid=
cleanup() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -rf "$cups_dir"
}
trap cleanup EXIT

mkdir -p "$cups_dir"/{spool,cache,state,log,tmp,ppd}
chmod 0777 "$cups_dir"/tmp
cat > "$cups_dir/cupsd.conf" <<CONF
Listen $cups_dir/cups.sock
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
cat > "$cups_dir/cups-files.conf" <<CONF
ServerRoot $cups_dir
RequestRoot $cups_dir/spool
CacheDir $cups_dir/cache
StateDir $cups_dir/state
TempDir $cups_dir/tmp
ErrorLog $cups_dir/log/error_log
AccessLog $cups_dir/log/access_log
PageLog $cups_dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
CONF

# Full paths: the scheduler and its admin tool live in sbin, off an ordinary user's PATH.
/usr/sbin/cupsd -f -c "$cups_dir/cupsd.conf" -s "$cups_dir/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER="$cups_dir/cups.sock"
export QUILLSET_TEST_CUPS_SPOOL="$cups_dir/spool"
scheduler_up=
for _ in $(seq 1 100); do
    if [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1; then
        scheduler_up=yes
        break
    fi
    if ! kill -0 "$cupsd_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$scheduler_up" ]; then
    echo "with-test-services: the private CUPS scheduler did not come up; its log:" >&2
    cat "$cups_dir/log/error_log" >&2 2>/dev/null || true
    exit 1
fi
for queue in quillset-plotter quillset-office; do
    /usr/sbin/lpadmin -p "$queue" -E -v "file:///dev/null"
done
# An instance of the plotter, as users make them with lpoptions, whose options go with every
# job to it; its paper is one the jobs' own must override. It is written as the machine-wide
# instances file of this scheduler's configuration, so that no user's own options are touched.
export CUPS_SERVERROOT="$cups_dir"
echo "Dest quillset-plotter/mono print-color-mode=monochrome media=iso_a4_210x297mm" \
    >"$cups_dir/lpoptions"

dbus-run-session -- "$@"
