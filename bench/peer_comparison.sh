#!/usr/bin/env bash
# Runs one comparison script of a benchmark folder against svm-train, or says
# why not: the shared body of the folders' run.sh.
# usage: peer_comparison.sh SCRIPT [BUILD_DIR]   (SCRIPT beside the caller)
set -euo pipefail
script=${1:?comparison script}
here=$(cd "$(dirname "$script")" && pwd)
build=$(cd "${2:-$here/../../build}" && pwd)
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping $(basename "$here")"
  exit 0
fi
/usr/bin/python3 "$script" "$build/marlin"
