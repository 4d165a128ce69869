#!/usr/bin/env bash
# The grid over C and gamma against svm-grid, on 1 and 8 threads;
# argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping"
  exit 0
fi
/usr/bin/python3 "$here/compare_grid.py" "$build/marlin"
