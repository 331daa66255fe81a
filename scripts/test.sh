#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
cd "$top/build"
# A test that fails is run once more before the run fails, so that one lost race does not stop
# the whole run; but a test that passed only on its second run is a race to mend, and the list
# of them is printed after the run.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
set +e
ctest --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
bash "$top/scripts/retried-tests.sh" "$log"
exit "$status"
