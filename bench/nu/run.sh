#!/usr/bin/env bash
# nu and distribution machines against LIBSVM's svm-train; argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the nu comparison"
  exit 0
fi
/usr/bin/python3 "$here/compare_nu.py" "$build/marlin"
