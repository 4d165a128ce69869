#!/usr/bin/env bash
# The multi-class machine against LIBSVM's svm-train on iris, wine and digits;
# argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the multi-class comparison"
  exit 0
fi
/usr/bin/python3 "$here/compare_multiclass.py" "$build/marlin"
