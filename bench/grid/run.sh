#!/usr/bin/env bash
# The grid over C and gamma against svm-grid, on 1 and 8 threads;
# argument: the build directory.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../peer_comparison.sh" "$here/compare_grid.py" "$@"
