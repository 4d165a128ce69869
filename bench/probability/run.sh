#!/usr/bin/env bash
# Probability outputs against svm-train -b 1 and svm-predict -b 1;
# argument: the build directory.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../peer_comparison.sh" "$here/compare_probability.py" "$@"
