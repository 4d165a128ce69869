#!/usr/bin/env bash
# The numeric cores against Octave's svd and numpy, once with the installed
# BLAS/LAPACK and once with OpenBLAS when it can be had. Argument: the build
# directory (built with -DMARLIN_BENCH=ON); "--quick" for a short run.
#
# OpenBLAS is never installed system-wide: its Debian package is fetched and
# unpacked into the build directory, and only this script's processes see it
# (LD_LIBRARY_PATH), each limited to one thread.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bench/numeric/numeric_bench
if [ ! -x "$program" ]; then
  echo "missing $program: configure with -DMARLIN_BENCH=ON and build numeric_bench" >&2
  exit 1
fi
work=$build/bench/numeric/work
mkdir -p "$work"
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
export NUMERIC_BENCH_MODULES=$build/octave_modules
run() { env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$here/numeric_bench.py" "$program" "$work" "${@:2}"; }

echo "-- peers on the installed BLAS/LAPACK ($(readlink -f /usr/lib/x86_64-linux-gnu/liblapack.so.3 || echo '?'))"
NUMERIC_BENCH_BLAS="installed" run "$@"

openblas=$build/bench/numeric/openblas/usr/lib/x86_64-linux-gnu/openblas-pthread
if [ ! -e "$openblas/libblas.so.3" ]; then
  (cd "$build/bench/numeric" && apt-get download libopenblas0-pthread >/dev/null 2>&1 &&
    dpkg -x libopenblas0-pthread_*.deb openblas) || true
fi
if [ -e "$openblas/libblas.so.3" ]; then
  echo "-- peers on OpenBLAS (one thread)"
  LD_LIBRARY_PATH=$openblas NUMERIC_BENCH_BLAS="OpenBLAS" run "$@"
else
  echo "-- OpenBLAS not available: skipped"
fi
