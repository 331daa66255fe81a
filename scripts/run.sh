#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application "Quorval Search"
# (build/bin/quorval-search) with its local indexer: the index is
# "$XDG_DATA_HOME/Quorval/Main Index.qvindex", made on first start. A number as first
# argument quits it after that many seconds (bash scripts/run.sh 30).
# Without a display (no DISPLAY or WAYLAND_DISPLAY) it runs a demo instead: the application
# under a private virtual X server over a small demo folder (build/demo/Documents, its own
# HOME under build/demo/home), one search for "lighthouse" through its D-Bus interface, a
# screenshot of the search window (build/demo/search-window.png) and the count line; then it
# quits.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
app="$top/build/bin/quorval-search"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running Quorval Search under a virtual X server over a demo folder."
  exec bash "$top/scripts/run-headless-demo.sh" "$app"
fi
run=("$app")
if [ -n "${1:-}" ] && [ "$1" -gt 0 ] 2>/dev/null; then
  run=(timeout -s TERM "$1" "$app")
fi
# The application owns a name on the session bus (one copy per session, scripting).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  run=(dbus-run-session -- "${run[@]}")
fi
echo "Starting Quorval Search; its index: ${XDG_DATA_HOME:-$HOME/.local/share}/Quorval/Main Index.qvindex"
status=0
"${run[@]}" || status=$?
[ "$status" -eq 124 ] && status=0  # the time given has run out
exit "$status"
