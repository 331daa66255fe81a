#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
# Optimised without debug information: with it every test program carries about 100 MB of
# it and the tree takes 8 GB. For a debugger, configure another folder as RelWithDebInfo.
mkdir -p "$top/build"
free_kb=$(df -Pk "$top/build" | awk 'NR==2 {print $4}')
if [ "${free_kb:-0}" -lt 3000000 ]; then
  echo "build.sh: only $((free_kb / 1024)) MB free beside $top/build; the build needs about 2 GB." >&2
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$top/build" -j"$(nproc)"
