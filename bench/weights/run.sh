#!/usr/bin/env bash
# Class weights against svm-train -wi on breast cancer, iris and wine;
# argument: the build directory.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../peer_comparison.sh" "$here/compare_weights.py" "$@"
