#!/usr/bin/env bash
# Speed of marlin against a reference build, both measured against svm-train
# in the same run: first the identical-output check, then the cross-
# validation comparison (bench/runner) and the trainer comparison
# (bench/trainer, repeated, since each of its cases is timed once).
#
# usage: run.sh BUILD_DIR [REF_BUILD_DIR]   (or REF_BUILD_DIR in the environment)
# Without a reference build it says so and stops; `make bench` passes only
# the build directory.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build dir}
ref=${2:-${REF_BUILD_DIR:-}}
if [ -z "$ref" ]; then
  echo "speed: no reference build given (run.sh BUILD_DIR REF_BUILD_DIR); skipping"
  exit 0
fi
if ! command -v svm-train >/dev/null; then
  echo "svm-train not installed (Debian libsvm-tools); skipping the speed comparison"
  exit 0
fi

"$here/check_identical.sh" "$build" "$ref" | tail -1 || exit 1

echo "-- cross-validation (bench/runner), reference build then this build"
for b in "$ref" "$build"; do
  REPEATS=${REPEATS:-11} "$here/../runner/run.sh" "$b" | grep -E "marlin |svm-train |ratio"
done

echo "-- trainer comparison (bench/trainer), ${TRAINER_REPEATS:-3} rounds, builds alternating"
for round in $(seq "${TRAINER_REPEATS:-3}"); do
  for b in "$ref" "$build"; do
    printf '%-12s ' "$([ "$b" = "$ref" ] && echo reference || echo this)"
    "$here/../trainer/run.sh" "$b" | grep "^total"
  done
done
