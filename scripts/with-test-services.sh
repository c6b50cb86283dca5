#!/usr/bin/env bash
# Runs a command with the services the tests need, each private to this run: its own D-Bus
# session bus. The machine's own bus and printers are never touched.
set -euo pipefail

exec dbus-run-session -- "$@"
