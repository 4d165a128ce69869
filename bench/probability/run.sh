#!/usr/bin/env bash
# Probability outputs against svm-train -b 1 and svm-predict -b 1;
# argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping"
  exit 0
fi
/usr/bin/python3 "$here/compare_probability.py" "$build/marlin"
