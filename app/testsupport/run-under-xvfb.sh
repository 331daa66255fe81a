#!/usr/bin/env bash
# Runs a test program under its own virtual X server and D-Bus session. The server picks a
# free display itself (-displayfd), so tests running side by side never collide.
set -euo pipefail
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xpid=$!
trap 'kill "$xpid" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
dbus-run-session -- "$@"
