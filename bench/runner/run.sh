#!/usr/bin/env bash
# Cross-validation against LIBSVM's svm-train -v 10; argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the cross-validation comparison"
  exit 0
fi
/usr/bin/python3 "$here/cv_benchmark.py" "$build/marlin" "$here/../../data" "${REPEATS:-7}"
