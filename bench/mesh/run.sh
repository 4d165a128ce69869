#!/usr/bin/env bash
# The mesh functions against scipy. Argument: the build directory (built
# with -DMARLIN_BENCH=ON); optional second argument: repeats.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bench/mesh/mesh_bench
if [ ! -x "$program" ]; then
  echo "missing $program: configure with -DMARLIN_BENCH=ON and build mesh_bench" >&2
  exit 1
fi
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/mesh_bench.py" "$program" "${@:2}"
