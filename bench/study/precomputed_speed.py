#!/usr/bin/python3
"""10-fold cross-validation on a precomputed linear kernel against the same
cross-validation on the scans it was made from, and against svm-train.

Usage: precomputed_speed.py MARLIN [SCANS [VOXELS]]

Data: SCANS (1000) made-up scans of VOXELS (20,000) voxels, two classes
that differ in a few hundred voxels. Runs, side by side in one go, each
timed whole (reading included) as the best of two:
  scans   marlin, dot kernel on the scans, "no_scale", cv 10, cv_inorder;
  matrix  marlin, "type precomputed" on their linear kernel (17 digits),
          the same settings;
  peer    svm-train -t 4 -v 10 on the same matrix file (LIBSVM layout).
All with C 0.01, a 256 MB cache and tolerance 1e-3. Prints the ratios
matrix / scans (goal at most 0.5) and matrix / peer (goal at most 1), and
the cross-validated accuracies, which agree.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np


def best_time(cmd, cwd):
    best, out = None, ""
    for _ in range(2):
        start = time.perf_counter()
        out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=True).stdout
        t = time.perf_counter() - start
        best = t if best is None or t < best else best
    return best, out


def main():
    marlin = sys.argv[1]
    scans = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    voxels = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    rng = np.random.default_rng(3)
    y = np.where(np.arange(scans) % 5 < 2, 1.0, -1.0)
    x = rng.normal(0, 1, (scans, voxels)).round(3)
    x[:, :300] += 0.15 * y[:, None]
    gram = x @ x.T
    head = ["@parameters", "pattern", "C 0.01", "no_scale", "cv 10", "cv_inorder",
            "verbosity 2", "kernel_cache 256"]
    work = tempfile.mkdtemp()
    with open(os.path.join(work, "scans.txt"), "w") as f:
        f.write("\n".join(head + ["@examples", "dimension %d" % voxels]) + "\n")
        for xi, yi in zip(x, y):
            f.write("%d %s\n" % (yi, " ".join("%.3f" % v for v in xi)))
    rows = ["%d 0:%d %s" % (yi, i + 1, " ".join("%d:%.17g" % (j + 1, v) for j, v in enumerate(r)))
            for i, (r, yi) in enumerate(zip(gram, y))]
    with open(os.path.join(work, "matrix.libsvm"), "w") as f:
        f.write("\n".join(rows) + "\n")
    with open(os.path.join(work, "matrix.txt"), "w") as f:
        f.write("\n".join(head + ["format sparse", "@kernel", "type precomputed", "@examples"]
                          + rows) + "\n")
    t_matrix, out_matrix = best_time([marlin, "matrix.txt"], work)
    t_scans, out_scans = best_time([marlin, "scans.txt"], work)
    t_peer, out_peer = best_time(["svm-train", "-t", "4", "-c", "0.01", "-m", "256", "-e", "0.001",
                                  "-v", "10", "matrix.libsvm"], work)
    accuracy = lambda out: re.findall(r"Accuracy  : (\S+)", out)[-1]  # noqa: E731
    peer_accuracy = re.findall(r"Cross Validation Accuracy = (\S+)%", out_peer)[-1]
    print("%d scans of %d voxels, 10-fold cross-validation" % (scans, voxels))
    print("accuracy: matrix %s, scans %s, svm-train %s%%"
          % (accuracy(out_matrix), accuracy(out_scans), peer_accuracy))
    print("time: matrix %.2fs, scans %.2fs, svm-train -t 4 %.2fs" % (t_matrix, t_scans, t_peer))
    print("ratio matrix / scans      : %.3f (goal <= 0.5)" % (t_matrix / t_scans))
    print("ratio matrix / svm-train  : %.3f (goal <= 1)" % (t_matrix / t_peer))


if __name__ == "__main__":
    main()
