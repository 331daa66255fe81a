#!/usr/bin/env bash
# Runs the worker benchmarks of two builds in turns (old, new, old, new, …) so that the load of
# the machine falls on both alike, and prints each run's headline figures side by side.
#   bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [rounds, default 2] [log folder]
set -uo pipefail
old="$1"; new="$2"; rounds="${3:-2}"; logs="${4:-$(mktemp -d /tmp/qvcompare.XXXXXX)}"
mkdir -p "$logs"
run() {  # build label round
  local bin="$1/bin" label="$2" round="$3"
  "$bin/names_bench" 50000 > "$logs/names.$label.$round" 2>&1
  "$bin/crawler_walk_bench" 100000 > "$logs/walk.$label.$round" 2>&1
  "$bin/query_bench" --docs 10000 --queries 100 > "$logs/query.$label.$round" 2>&1
  "$bin/content_bench" --no-recoll --no-parts > "$logs/content.$label.$round" 2>&1
}
for round in $(seq 1 "$rounds"); do
  run "$old" old "$round"
  run "$new" new "$round"
done
for round in $(seq 1 "$rounds"); do
  for label in old new; do
    echo "== $label, round $round"
    grep -E "^first update|^second update|no-change update:" "$logs/names.$label.$round"
    grep -E "^crawler:" "$logs/walk.$label.$round"
    grep -E "^(one word|phrase|regular|wildcard|ping)" "$logs/query.$label.$round" | cut -c1-80
    grep -E "session commits" "$logs/content.$label.$round"
  done
done
echo "logs: $logs"
