#!/usr/bin/python3
"""The grid over C and gamma of marlin ("search_gamma") against svm-grid,
both run as programs, side by side, on the same pre-scaled data.

Usage: compare_grid.py MARLIN [--quick] [--before EARLIER_MARLIN]

Sets: the shipped breast cancer training set and a two-class set of 5000
examples in 10 dimensions (RandomState(2); class by the sign of a curved
boundary plus noise). Grid: log2 C from -5 to 5, log2 gamma from -7 to 3
(11 x 11), 5-fold cross-validation, svm-train's and marlin's default
tolerance (0.001). Reported:
  - the largest difference of the cross-validated accuracy surfaces (the
    folds of the two are random: a bar of 0.01);
  - the time of the whole grid, marlin on 1 and on 8 threads against
    svm-grid (bars: 0.5 and 0.1).
`--quick` runs the breast cancer set on a 5 x 5 grid only; `--before` runs
an earlier build too, beside the first, against the same svm-grid run.
"""
import os
import shutil
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import load, run, write_libsvm, write_marlin_train  # noqa: E402


def cancer():
    x, y = load("breast_cancer.csv")
    x = (x - x.mean(axis=0)) / x.std(axis=0)
    return x, y


def curved(n=5000, dim=10):
    rng = np.random.RandomState(2)
    x = rng.normal(0, 1, (n, dim))
    s = x[:, 0] ** 2 - x[:, 1] + 0.5 * np.sin(2 * x[:, 2]) + rng.normal(0, 0.3, n) - 0.8
    return x, np.where(s > 0, 1.0, -1.0)


def marlin_grid(marlin, d, x, y, c_range, g_range, threads, extra=()):
    parameters = list(extra) + ["pattern", "no_scale", "cv 5", "search_C m", "Cmin %.17g" % 2.0 ** c_range[0],
                  "Cmax %.17g" % 2.0 ** c_range[1], "Cdelta 2", "search_gamma",
                  "gmin %.17g" % 2.0 ** g_range[0], "gmax %.17g" % 2.0 ** g_range[1],
                  "gdelta 2", "verbosity 1", "kernel_cache 200"]
    write_marlin_train(os.path.join(d, "train.mar"), x, y, parameters, ["type radial", "gamma 1"])
    _, seconds = run([marlin, "--threads", str(threads), "train.mar"], d)
    surface = {}
    with open(os.path.join(d, "grid.dat")) as f:
        for line in f:
            t = line.split()
            if len(t) == 3 and not t[0].startswith("#"):
                surface[(round(float(t[0])), round(float(t[1])))] = float(t[2])
    return surface, seconds


def libsvm_grid(d, x, y, c_range, g_range):
    write_libsvm(os.path.join(d, "train.libsvm"), x, y)
    args = ["svm-grid", "-log2c", "%d,%d,1" % c_range, "-log2g", "%d,%d,1" % g_range, "-v", "5",
            "-svmtrain", shutil.which("svm-train"), "-m", "200", "-gnuplot", "null", "-out", "grid.out", "train.libsvm"]
    _, seconds = run(args, d)
    surface = {}
    with open(os.path.join(d, "grid.out")) as f:
        for line in f:
            # "log2c=A log2g=B rate=R", R in percent
            t = dict(item.split("=") for item in line.split())
            if "rate" in t:
                surface[(round(float(t["log2c"])), round(float(t["log2g"])))] = float(t["rate"]) / 100
    return surface, seconds


def one_set(marlins, work, name, data, c_range, g_range):
    x, y = data
    d = os.path.join(work, name)
    os.makedirs(d)
    lib, lib_s = libsvm_grid(d, x, y, c_range, g_range)
    ok = True
    for label, marlin in marlins:
        one, one_s = marlin_grid(marlin, d, x, y, c_range, g_range, 1)
        eight, eight_s = marlin_grid(marlin, d, x, y, c_range, g_range, 8)
        worst = max(abs(one[k] - lib[k]) for k in lib)
        same = one == eight
        print("%-14s %-7s max |acc diff| %.4f (%s)  time ratio 1 thread %.2f (%s)  8 threads %.2f (%s)"
              "  1 and 8 threads alike: %s"
              % (name, label, worst, "ok" if worst <= 0.01 else "MISSED", one_s / lib_s,
                 "ok" if one_s / lib_s <= 0.5 else "MISSED", eight_s / lib_s,
                 "ok" if eight_s / lib_s <= 0.1 else "MISSED", same), flush=True)
        ok = ok and worst <= 0.01 and one_s <= 0.5 * lib_s and eight_s <= 0.1 * lib_s and same
    return ok


def main():
    marlins = [("", os.path.abspath(sys.argv[1]))]
    if "--before" in sys.argv:
        # An earlier build beside this one, in the same run, each judged alike.
        marlins = [("before", os.path.abspath(sys.argv[sys.argv.index("--before") + 1])),
                   ("after", marlins[0][1])]
    quick = "--quick" in sys.argv
    ok = True
    with tempfile.TemporaryDirectory() as work:
        if quick:
            ok &= one_set(marlins, work, "breast_cancer", cancer(), (-2, 2), (-6, -2))
        else:
            ok &= one_set(marlins, work, "breast_cancer", cancer(), (-5, 5), (-7, 3))
            ok &= one_set(marlins, work, "curved5k", curved(), (-5, 5), (-7, 3))
    print("all quality bars met" if ok else "some quality bars MISSED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
