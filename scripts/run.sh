#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: an indexer over a demo folder
# when the indexer program exists, otherwise it only builds and says so.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
if [ -x "$top/scripts/demo.sh" ] && [ -x "$top/build/bin/QVFileIndexer" ]; then
  exec bash "$top/scripts/demo.sh" "$@"
fi
echo "Built everything into $top/build (programs in build/bin). The indexer demo needs QVFileIndexer, which is not part of this build yet."
