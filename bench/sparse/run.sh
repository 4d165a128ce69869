#!/usr/bin/env bash
# marlin against svm-train on wide sparse sets (time, peak RSS, agreement);
# argument: the build directory. FULL=1 uses the public training sizes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift || true
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the sparse comparison"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
reader=()
if [ -x "$build/bench/sparse/read_sparse_bench" ]; then
  reader=(--reader "$build/bench/sparse/read_sparse_bench")
fi
/usr/bin/python3 "$here/compare.py" "$build/marlin" "$work" ${FULL:+--full} "${reader[@]}" "$@"
