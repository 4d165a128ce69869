#!/usr/bin/env bash
# The grid over C and gamma against svm-grid, on 1 and 8 threads, then
# against svm-train on folds cut alike for both; argument: the build
# directory.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../peer_comparison.sh" "$here/compare_grid.py" "$@"
status=$?
"$here/../peer_comparison.sh" "$here/same_folds.py" "$@" || status=1
exit "$status"
