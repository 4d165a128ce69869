#!/usr/bin/python3
"""A decoding study, nested cross-validation with a permutation test, timed
against a loop of svm-train calls doing the same trainings, against marlin's
own one thread, and on a precomputed kernel against the scans.

Usage: nested_speed.py MARLIN [--scans 200] [--voxels 20000]
                              [--permutations 1000] [--target 1000]
                              [--threads 8] [--one-thread-permutations P1]
                              [--peer-units 1]

Data: SCANS made-up scans of VOXELS voxels, 40 subjects of SCANS/40 scans
(two classes that differ a little in 300 voxels). The study: linear kernel,
"no_scale", "outer_cv 5", C chosen among 0.001, 0.01, 0.1 and 1 by "cv 5"
inside each outer training part, then PERMUTATIONS permuted runs. Timed
whole, reading included, side by side in one go:
  dot         marlin --threads THREADS on the scans;
  one thread  marlin --threads 1 on the scans, with P1 permutations;
  matrix      marlin --threads THREADS, "type precomputed" on their linear
              kernel (17 digits), the same study;
  peer        per unit of the study (the real run or one permutation) the
              same trainings as svm-train calls: for each of the 5 outer
              training parts `svm-train -v 5` once per C, then `svm-train`
              with a C and `svm-predict` on the outer fold; PEER_UNITS units
              are timed.
The times are per unit (1 + permutations units; a run of U units on T
threads takes ceil(U / T) rounds), then extrapolated to TARGET
permutations: every unit does the same work, so the time grows with the
rounds. Prints the measured times, the extrapolated ones and the ratios
against the goals: THREADS threads at most 1/50 of the peer loop and at
most 1/5 of one thread; the matrix at least 5 times faster than the dot
kernel on THREADS threads.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

GRID = [0.001, 0.01, 0.1, 1.0]


def timed(cmd, cwd):
    start = time.perf_counter()
    out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=True).stdout
    return time.perf_counter() - start, out


def study_head(permutations):
    return ["@parameters", "pattern", "no_scale", "outer_cv 5", "cv 5", "search_C m",
            f"Cmin {GRID[0]}", f"Cmax {GRID[-1]}", "Cdelta 10", f"permutations {permutations}",
            "kernel_cache 256", "verbosity 1"]


def write_scans(path, x, y, permutations):
    with open(path, "w") as f:
        f.write("\n".join(study_head(permutations) + ["@examples", f"dimension {x.shape[1]}"]) + "\n")
        for xi, yi in zip(x, y):
            f.write("%d %s\n" % (yi, " ".join("%.3f" % v for v in xi)))


def matrix_rows(gram, y):
    return ["%d 0:%d %s" % (yi, i + 1, " ".join("%d:%.17g" % (j + 1, v) for j, v in enumerate(r)))
            for i, (r, yi) in enumerate(zip(gram, y))]


def write_matrix(path, rows, permutations):
    with open(path, "w") as f:
        f.write("\n".join(study_head(permutations) + ["format sparse", "@kernel",
                                                       "type precomputed", "@examples"] + rows)
                + "\n")


def write_libsvm(path, x, y):
    with open(path, "w") as f:
        for xi, yi in zip(x, y):
            f.write("%d %s\n" % (yi, " ".join("%d:%.3f" % (j + 1, v) for j, v in enumerate(xi))))


def peer_unit(work, x, y):
    """One unit's trainings as svm-train calls: the time they take."""
    n = len(y)
    total = 0.0
    for f in range(5):
        test = np.arange(n * f // 5, n * (f + 1) // 5)
        train = np.setdiff1d(np.arange(n), test)
        write_libsvm(os.path.join(work, "part"), x[train], y[train])
        write_libsvm(os.path.join(work, "fold"), x[test], y[test])
        for C in GRID:
            total += timed(["svm-train", "-q", "-t", "0", "-c", str(C), "-v", "5", "part"], work)[0]
        total += timed(["svm-train", "-q", "-t", "0", "-c", "0.01", "part", "model"], work)[0]
        total += timed(["svm-predict", "-q", "fold", "model", "pred"], work)[0]
    return total


def rounds(units, threads):
    return math.ceil(units / threads)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("marlin")
    a.add_argument("--scans", type=int, default=200)
    a.add_argument("--voxels", type=int, default=20000)
    a.add_argument("--permutations", type=int, default=1000)
    a.add_argument("--target", type=int, default=1000)
    a.add_argument("--threads", type=int, default=8)
    a.add_argument("--one-thread-permutations", type=int, default=None)
    a.add_argument("--peer-units", type=int, default=1)
    o = a.parse_args()
    P, T = o.permutations, o.threads
    P1 = o.one_thread_permutations if o.one_thread_permutations is not None else P
    rng = np.random.default_rng(5)
    y = np.where(np.arange(o.scans) % 2 == 0, 1.0, -1.0)
    x = rng.normal(0, 1, (o.scans, o.voxels)).round(3)
    x[:, :300] += 0.1 * y[:, None]
    gram = x.round(3) @ x.round(3).T
    work = tempfile.mkdtemp()
    write_scans(os.path.join(work, "scans.txt"), x, y, P)
    write_scans(os.path.join(work, "scans1.txt"), x, y, P1)
    write_matrix(os.path.join(work, "matrix.txt"), matrix_rows(gram, y), P)
    os.makedirs(os.path.join(work, "peer"))

    dot, out_dot = timed([o.marlin, "--threads", str(T), "scans.txt"], work)
    matrix, out_matrix = timed([o.marlin, "--threads", str(T), "matrix.txt"], work)
    one, _ = timed([o.marlin, "--threads", "1", "scans1.txt"], work)
    peer = sum(peer_unit(os.path.join(work, "peer"), x, y) for _ in range(o.peer_units))

    # Per round of T units (per unit on one thread), then the target study.
    units, target = P + 1, o.target + 1
    dot_t = dot / rounds(units, T) * rounds(target, T)
    matrix_t = matrix / rounds(units, T) * rounds(target, T)
    one_t = one / (P1 + 1) * target
    peer_t = peer / o.peer_units * target
    print(f"study: {o.scans} scans, {o.voxels} voxels, nested 5 x 5, C among {GRID}")
    print(f"measured: dot {T} threads {dot:.2f} s ({units} units); matrix {T} threads "
          f"{matrix:.2f} s ({units} units); dot 1 thread {one:.2f} s ({P1 + 1} units); "
          f"svm-train loop {peer:.2f} s ({o.peer_units} units)")
    print(f"at {o.target} permutations{' (extrapolated)' if o.target != P else ''}: "
          f"dot {T} threads {dot_t:.1f} s, 1 thread {one_t:.1f} s, matrix {T} threads "
          f"{matrix_t:.1f} s, svm-train loop {peer_t:.1f} s")
    print(f"dot {T} threads / svm-train loop: {dot_t / peer_t:.4f} (goal at most 0.02)")
    print(f"dot {T} threads / dot 1 thread: {dot_t / one_t:.3f} (goal at most 0.2)")
    print(f"matrix / dot, {T} threads: {matrix_t / dot_t:.3f} (goal at most 0.2)")
    same = [l for l in out_dot.splitlines() if l.startswith("Nested accuracy")] == \
        [l for l in out_matrix.splitlines() if l.startswith("Nested accuracy")]
    print("nested accuracy of dot and matrix: " + ("the same" if same else "DIFFERENT"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
