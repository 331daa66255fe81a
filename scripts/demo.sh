#!/usr/bin/env bash
# The main job until the application exists: starts QVFileIndexer, through the test
# launcher, on a demo index of a small demo folder (with the crawler and extractor helpers, so
# that the folder is indexed at launch), prints where the index and its logs are, and the
# result of a search for a demo word (the second argument, default "quorval") through the
# indexer's query port. Runs until Ctrl-C, or for the number of seconds given as the first
# argument.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="$top/build/demo"
folder="$demo/Documents"
package="$demo/Demo.qvindex"
mkdir -p "$folder" "$package"
[ -f "$folder/readme.txt" ] || printf 'Quorval demo document.\n' > "$folder/readme.txt"
[ -f "$folder/notes.md" ] || printf '# Notes\nSearch words: quorval demo.\n' > "$folder/notes.md"
if [ ! -f "$package/Config" ]; then
  cat > "$package/Config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<Config><IndexSettings><IndexedLocations><Location><Enabled>true</Enabled>
<Path>$folder</Path></Location></IndexedLocations></IndexSettings></Config>
CONFIG
fi
echo "Demo folder: $folder"
exec "$top/build/tests/QVIndexerLaunch" "$package" "${1:-0}" "${2:-quorval}"
