#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application "Quorval Search"
# (build/bin/quorval-search) with its local indexer: the index is
# "$XDG_DATA_HOME/Quorval/Main Index.qvindex", made on first start. A number as first
# argument quits it after that many seconds (bash scripts/run.sh 30).
# Without a display the indexer demo runs instead (scripts/demo.sh, same arguments).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
app="$top/build/bin/quorval-search"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the indexer demo instead (start Quorval Search under a desktop session, or with xvfb-run)."
  exec bash "$top/scripts/demo.sh" "$@"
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
