#!/usr/bin/env bash
# volume_filter in GNU Octave against convn and against our host. Argument:
# the build directory (built with -DMARLIN_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
program=$build/bench/volume_filter_octave/host_call_bench
module=$build/modules/volume_filter.so
if ! command -v octave-cli >/dev/null || [ ! -f "$build/octave_modules/volume_filter.mex" ]; then
  echo "skipped: needs octave-cli and the Octave modules" >&2
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "missing $program: configure with -DMARLIN_BENCH=ON and build host_call_bench" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
octave-cli --no-gui --norc --no-history --quiet --eval \
  "addpath('$build/octave_modules'); addpath('$here'); volume_filter_octave_bench('$program', '$module', '$work')"
