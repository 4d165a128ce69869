#!/usr/bin/env bash
# The cell and text functions, and vertex_adjacency, against Octave's own
# ways of doing the same (and scipy.sparse's adjacency), measured side by
# side in one Octave session; each on its Octave face (.oct) and, for
# comparison, its .mex face. Argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
modules=$build/octave_modules
if ! command -v octave-cli >/dev/null; then
  echo "skipped: octave-cli not installed"
  exit 0
fi
for face in string_explode.mex string_explode.oct vertex_adjacency.oct; do
  if [ ! -f "$modules/$face" ]; then
    echo "missing $modules/$face: build the Octave modules first" >&2
    exit 1
  fi
done
# What Octave charges any module for receiving a cell, measured with a
# module that reads one element.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && mkoctfile --mex -O2 -o first_element.mex "$here/first_element.cpp" >/dev/null)
# The .mex face of each function that also has an .oct face, under the name
# NAME_mexface, so that one session times both.
for oct in "$modules"/*.oct; do
  name=$(basename "$oct" .oct)
  cp "$modules/$name.mex" "$work/${name}_mexface.mex"
done
# scipy runs as a program of its own on the triangles the session writes.
export MARLIN_BENCH_PYTHON="env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3"
export MARLIN_BENCH_WORK=$work
octave-cli --no-gui --norc --no-history --quiet \
  --eval "addpath('$modules'); addpath('$here'); addpath('$work'); addpath('$here/../../tests/octave'); cell_bench" 2>&1 |
  grep -v "^error: ignoring const execution_exception"
