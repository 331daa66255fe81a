#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$top/scripts/build.sh"
cd "$top/build"
# A test that fails is run once more before the run fails: a few tests start real programs
# on loopback ports and can lose a race with the rest of a fully parallel run.
ctest --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2
