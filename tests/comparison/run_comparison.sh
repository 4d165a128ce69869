#!/usr/bin/env bash
# run_comparison.sh SCRIPT MARLIN: the quick set of peer comparisons.
set -u
if ! command -v svm-train >/dev/null || ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
  echo "skipped: svm-train (libsvm-tools) or python3-numpy not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && /usr/bin/python3 "$1" "$2" --quick
