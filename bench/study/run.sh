#!/usr/bin/env bash
# Studies: a precomputed linear kernel against the dot kernel on its scans
# and against svm-train -t 4;
# argument: the build directory.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../peer_comparison.sh" "$here/precomputed_speed.py" "$@"
