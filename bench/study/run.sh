#!/usr/bin/env bash
# Studies: a precomputed linear kernel against the dot kernel on its scans and
# against svm-train -t 4; argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the study benchmark"
  exit 0
fi
/usr/bin/python3 "$here/precomputed_speed.py" "$build/marlin"
