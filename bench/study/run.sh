#!/usr/bin/env bash
# Studies: a precomputed linear kernel against the dot kernel on its scans
# and against svm-train -t 4; a nested study with permutations against a
# loop of svm-train calls, one thread and a precomputed kernel (at a size
# that runs in minutes, extrapolated to 1,000 permutations: see
# nested_speed.py for the full size);
# argument: the build directory.
here=$(cd "$(dirname "$0")" && pwd)
"$here/../peer_comparison.sh" "$here/precomputed_speed.py" "$@"
if command -v svm-train >/dev/null; then
  build=$(cd "${1:-$here/../../build}" && pwd)
  /usr/bin/python3 "$here/nested_speed.py" "$build/marlin" --permutations 15 \
    --one-thread-permutations 1
fi
