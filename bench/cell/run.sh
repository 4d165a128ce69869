#!/usr/bin/env bash
# The cell and text functions against Octave's own ways of doing the same,
# measured side by side in one Octave session. Argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
modules=$build/octave_modules
if ! command -v octave-cli >/dev/null; then
  echo "skipped: octave-cli not installed"
  exit 0
fi
if [ ! -f "$modules/string_explode.mex" ]; then
  echo "missing $modules/string_explode.mex: build the Octave modules first" >&2
  exit 1
fi
# What Octave charges any module for receiving a cell, measured with a
# module that reads one element.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && mkoctfile --mex -O2 -o first_element.mex "$here/first_element.cpp" >/dev/null)
octave-cli --no-gui --norc --no-history --quiet \
  --eval "addpath('$modules'); addpath('$here'); addpath('$work'); cell_bench" 2>&1 |
  grep -v "^error: ignoring const execution_exception"
