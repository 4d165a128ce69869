#!/usr/bin/env bash
# The learner benchmark: marlin against svm-train on the suite of run.py,
# or, with --scaling, marlin on several thread counts (scaling.py).
#   bench/learner/run.sh [BUILD] [--scaling] [options of run.py or scaling.py]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
shift || true
script=run.py
if [ "${1:-}" = "--scaling" ]; then
  script=scaling.py
  shift
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARLIN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target marlin marlin_to_libsvm >/dev/null
exec /usr/bin/python3 "$root/bench/learner/$script" "$build" "$@"
