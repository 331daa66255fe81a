#!/usr/bin/env bash
# Reads the output of a `ctest --repeat until-pass:N` run and lists the tests that failed first
# and passed when run again (flaky tests), one a line under a heading; prints nothing when none.
set -euo pipefail
awk '
  # "12/340 Test #57: name ....   Passed    0.03 sec", or the same line of a repeated run without
  # the count in front.
  /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: / {
    line = $0
    sub(/^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: /, "", line)
    name = line
    sub(/ .*/, "", name)
    if (line ~ /\*\*\*|Failed|Timeout|Exception|SEGFAULT|Not Run/) { failed[name] = 1; last[name] = "failed" }
    else if (line ~ / Passed /) last[name] = "passed"
  }
  END {
    for (name in failed) if (last[name] == "passed") retried[++count] = name
    if (count == 0) exit
    print ""
    print "Tests that passed only when run again (" count "): each is a race to mend"
    for (i = 1; i <= count; ++i) print "  " retried[i]
  }
' "$1"
