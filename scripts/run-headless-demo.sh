#!/usr/bin/env bash
# The main job on a machine without a display (called by scripts/run.sh with the path of
# quorval-search): the application under a private virtual X server and session bus, with its
# own HOME under build/demo/home, indexes the demo folder build/demo/Documents; one search
# for "lighthouse" goes through its D-Bus interface; the search window is saved as
# build/demo/search-window.png; the path and the count line are printed; the application quits.
set -euo pipefail
app="$1"
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="$top/build/demo"
docs="$demo/Documents"
home="$demo/home"
rm -rf "$home"
mkdir -p "$docs" "$home"
printf 'The lighthouse keeper writes a log every night.\n' > "$docs/keeper.txt"
printf '# Coast walk\nFrom the harbour to the lighthouse and back.\n' > "$docs/walk.md"
printf 'Lighthouse lamps: oil, then electric.\n' > "$docs/lamps.txt"
printf 'A note about nothing in particular.\n' > "$docs/note.txt"

export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The main index starts with the demo folder as its one indexed location.
package="$XDG_DATA_HOME/Quorval/Main Index.qvindex"
mkdir -p "$package"
cat > "$package/Config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<Config><IndexSettings><IndexedLocations><Location><Enabled>true</Enabled>
<Path>$docs</Path></Location></IndexedLocations></IndexSettings></Config>
CONFIG

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xpid=$!
trap 'kill "$xpid" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="quorval.search.info=true"

shot="$demo/search-window.png"
log="$demo/quorval-search.log"
rm -f "$shot"
dbus-run-session -- bash -s "$app" "$shot" "$log" <<'SESSION'
set -uo pipefail
app="$1" shot="$2" log="$3"
"$app" >"$log" 2>&1 &
pid=$!
call() {
  gdbus call --session --dest com.hvnsoft.Quorval --object-path /com/hvnsoft/Quorval \
    --method "com.hvnsoft.Quorval.Scripting.$1" "${@:2}" >/dev/null 2>&1
}
for _ in $(seq 1 100); do
  gdbus introspect --session --dest com.hvnsoft.Quorval --object-path /com/hvnsoft/Quorval \
    >/dev/null 2>&1 && break
  sleep 0.2
done
# The index is brought up to date, and searched again until the folder is in it (at most a
# minute).
line=""
for i in $(seq 1 30); do
  [ "$i" -le 3 ] && call UpdateAll
  call SearchText "<'lighthouse'>"
  sleep 2
  line="$(grep -o 'count line: .*' "$log" | tail -1 | sed 's/^count line: //')"
  case "$line" in *" found"*) [ "$line" != "No item found" ] && break ;; esac
done
sleep 1
import -window root "$shot"
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "Screenshot of the search window: $shot"
echo "Count line: ${line:-(none)}"
SESSION
