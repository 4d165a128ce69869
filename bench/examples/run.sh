#!/bin/sh
# Reading speed of sparse example files (50 attributes per example) against
# `wc -w` on the same files, at three sizes to show that the time is linear.
# Usage: bench/examples/run.sh [build-dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
data=$build/bench-examples
mkdir -p "$data"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARLIN_BENCH=ON >/dev/null
cmake --build "$build" --target read_examples_bench -j6 >/dev/null
program=$build/bench/examples/read_examples_bench

# Best of five wall-clock runs, in nanoseconds.
best_time() {
  best=""
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-10s %10s %12s %12s %8s %14s\n' examples MB read_ms wc_ms ratio us_per_example
for n in 25000 50000 100000; do
  file=$data/sparse_$n.txt
  [ -f "$file" ] || /usr/bin/python3 "$here/make_data.py" "$n" 50 "$file"
  cat "$file" >/dev/null  # warm the page cache
  ours=$(best_time "$program" "$file")
  peer=$(best_time env LC_ALL=C wc -w "$file")
  mb=$(du -m "$file" | cut -f1)
  awk -v n="$n" -v mb="$mb" -v a="$ours" -v b="$peer" 'BEGIN {
    printf "%-10d %10d %12.1f %12.1f %8.2f %14.2f\n", n, mb, a / 1e6, b / 1e6, a / b, a / 1e3 / n }'
  last_ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')
done
# Goal: at 100,000 examples no more than three times the word count.
if awk -v r="$last_ratio" 'BEGIN { exit !(r <= 3) }'; then
  echo "reading/wc ratio $last_ratio: within 3"
else
  echo "reading/wc ratio $last_ratio: above 3"
fi
