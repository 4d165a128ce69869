#!/usr/bin/env bash
# blob_label, region_grow, band_scale, band_palette and layer_composite
# against scipy.ndimage, scikit-image and numpy, plus the call overhead of
# Octave against our host. Argument: the build directory (built with
# -DMARLIN_BENCH=ON); further arguments pick parts (blob grow scale palette
# composite overhead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bench/volume_functions/volume_functions_bench
if [ ! -x "$program" ]; then
  echo "missing $program: configure with -DMARLIN_BENCH=ON and build volume_functions_bench" >&2
  exit 1
fi
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/volume_functions_bench.py" \
  "$program" "$build/octave_modules" "${@:2}"
