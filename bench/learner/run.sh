#!/usr/bin/env bash
# The learner benchmark: marlin against svm-train on the suite of run.py.
#   bench/learner/run.sh [BUILD] [run.py options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
shift || true
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARLIN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target marlin marlin_to_libsvm >/dev/null
exec /usr/bin/python3 "$root/bench/learner/run.py" "$build" "$@"
