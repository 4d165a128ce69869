#!/usr/bin/env bash
# volume_filter against scipy.ndimage. Argument: the build directory (built
# with -DMARLIN_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bench/volume_filter/volume_filter_bench
if [ ! -x "$program" ]; then
  echo "missing $program: configure with -DMARLIN_BENCH=ON and build volume_filter_bench" >&2
  exit 1
fi
# numpy's linear algebra library would otherwise pick up tuning meant for
# other programs; scipy.ndimage itself runs on one thread.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/volume_filter_bench.py" "$program" "${@:2}"
