#!/bin/sh
# Builds and runs the row benchmark: compute_row of the radial kernel
# against a plain dense loop, side by side in one run.
# Usage: bench/kernels/run.sh [build-dir] [rows-per-trial] [trials]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARLIN_BENCH=ON >/dev/null
cmake --build "$build" --target kernel_row_bench -j 4 >/dev/null
"$build/bench/kernels/kernel_row_bench" "$@"
