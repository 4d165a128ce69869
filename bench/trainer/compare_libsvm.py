#!/usr/bin/python3
"""Trains marlin and LIBSVM's svm-train on the same pre-scaled data and compares.

Usage: compare_libsvm.py MARLIN [--quick]

For each data set (breast cancer: C-SVC; Boston: epsilon-SVR), kernel (radial, dot)
and C in {0.1, 1, 10}: both programs get the same standardised training file
(marlin with "no_scale"), the same C, kernel and epsilon, and tight tolerances
(marlin convergence_epsilon 1e-4, svm-train -e 1e-5). Checked:
  - marlin's "Target function" against LIBSVM's obj: relative difference <= 1e-3;
  - support-vector counts within 2%;
  - test predictions: same sign on >= 99% (classification), or within 1% of the
    test targets' standard deviation (regression).
Also prints the training-time ratio marlin / svm-train, both run side by side.
Exit status 1 when a bar is missed.
"""
import csv
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

SOURCE = "/usr/lib/python3/dist-packages/sklearn/datasets/data"


def load(name):
    with open(os.path.join(SOURCE, name)) as f:
        rows = list(csv.reader(f))
    if name.startswith("breast"):
        data = np.array([[float(v) for v in r] for r in rows[1:]])
        return data[:, :-1], np.where(data[:, -1] == 0, 1.0, -1.0)
    data = np.array([[float(v) for v in r] for r in rows[2:]])
    return data[:, :-1], data[:, -1]


def prepared(name, scale_y):
    x, y = load(name)
    order = np.random.RandomState(0).permutation(len(y))
    cut = (2 * len(y)) // 3
    tr, te = order[:cut], order[cut:]
    mean, std = x[tr].mean(axis=0), x[tr].std(axis=0)
    std[std == 0] = 1
    xs = (x - mean) / std
    ys = y.copy()
    if scale_y:
        ys = (y - y[tr].mean()) / y[tr].std()
    return xs[tr], ys[tr], xs[te], ys[te]


def write_libsvm(path, x, y):
    with open(path, "w") as f:
        for xi, yi in zip(x, y):
            items = " ".join("%d:%.17g" % (k + 1, v) for k, v in enumerate(xi) if v != 0)
            f.write("%.17g %s\n" % (yi, items))


def write_marlin(path, x, y, machine, kernel, C, eps):
    lines = ["@parameters", machine, "no_scale", "C %.17g" % C,
             "convergence_epsilon 0.0001", "verbosity 2", "kernel_cache 64"]
    if machine == "regression":
        lines.append("epsilon %.17g" % eps)
    lines += ["@kernel"] + kernel + ["@examples", "dimension %d" % x.shape[1]]
    for xi, yi in zip(x, y):
        lines.append(" ".join("%.17g" % v for v in [yi] + list(xi)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_marlin_predict(path, x):
    lines = ["@examples", "format x", "dimension %d" % x.shape[1]]
    for xi in x:
        lines.append(" ".join("%.17g" % v for v in xi))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def read_pred(path):
    # Header lines, then the examples as one stream of fields (an example may
    # span lines), laid out by the "format" letters.
    layout, dim, fields = None, 0, []
    with open(path) as f:
        for line in f:
            t = line.split()
            if not t or t[0].startswith("#") or t[0] == "@examples":
                continue
            if t[0] == "dimension":
                dim = int(t[1])
            elif t[0] == "format":
                layout = t[1]
            elif t[0] in ("number", "b", "delimiter"):
                continue
            else:
                fields += [float(v) for v in t]
    width = {"x": dim, "y": 1, "a": 1}
    per = sum(width[c] for c in layout)
    offset = sum(width[c] for c in layout[:layout.index("y")])
    return np.array(fields[offset::per])


def run(cmd, cwd):
    start = time.perf_counter()
    out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=True).stdout
    return out, time.perf_counter() - start


def one_case(marlin, work, data, machine, kernel_name, C):
    xtr, ytr, xte, yte = data
    gamma = 1.0 / xtr.shape[1]
    eps = 0.1
    kernel = ["type radial", "gamma %.17g" % gamma] if kernel_name == "radial" else ["type dot"]
    tag = "%s_%s_%g" % (machine, kernel_name, C)
    d = os.path.join(work, tag)
    os.makedirs(d)
    write_libsvm(os.path.join(d, "train.libsvm"), xtr, ytr)
    write_libsvm(os.path.join(d, "test.libsvm"), xte, yte)
    write_marlin(os.path.join(d, "train.mar"), xtr, ytr, machine, kernel, C, eps)
    write_marlin_predict(os.path.join(d, "test.mar"), xte)

    args = ["svm-train", "-s", "0" if machine == "pattern" else "3",
            "-t", "2" if kernel_name == "radial" else "0", "-c", repr(C), "-e", "1e-5",
            "-m", "64"]
    if kernel_name == "radial":
        args += ["-g", repr(gamma)]
    if machine == "regression":
        args += ["-p", repr(eps)]
    lib_out, lib_time = run(args + ["train.libsvm", "model"], d)
    run(["svm-predict", "test.libsvm", "model", "lib.pred"], d)
    lib_obj = float(re.findall(r"obj = ([-+0-9.eE]+)", lib_out)[-1])
    lib_nsv = int(re.findall(r"nSV = (\d+)", lib_out)[-1])
    lib_pred = np.loadtxt(os.path.join(d, "lib.pred"))

    mar_out, mar_time = run([marlin, "train.mar", "test.mar"], d)
    mar_obj = float(re.findall(r"Target function: ([-+0-9.eEinfa]+)", mar_out)[-1])
    mar_nsv = int(re.findall(r"Support Vectors : (\d+)", mar_out)[-1])
    converged = "*** Convergence" in mar_out
    mar_pred = read_pred(os.path.join(d, "test.mar.pred"))

    rel = abs(mar_obj - lib_obj) / max(abs(lib_obj), 1e-300)
    sv_dev = abs(mar_nsv - lib_nsv) / max(lib_nsv, 1)
    if machine == "pattern":
        agree = np.mean(np.sign(mar_pred) == np.sign(lib_pred))
        pred_ok = agree >= 0.99
        pred_text = "sign agree %.4f" % agree
    else:
        worst = np.max(np.abs(mar_pred - lib_pred)) / np.std(yte)
        pred_ok = worst <= 0.01
        pred_text = "max |diff|/sd %.2e" % worst
    ok = converged and rel <= 1e-3 and sv_dev <= 0.02 and pred_ok
    print("%-28s obj %.8g vs %.8g (rel %.1e)  nSV %d vs %d  %s  time ratio %.2f  %s"
          % (tag, mar_obj, lib_obj, rel, mar_nsv, lib_nsv, pred_text,
             mar_time / lib_time, "ok" if ok else "MISSED"))
    return ok, mar_time, lib_time


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    marlin = os.path.abspath(sys.argv[1])
    Cs = [1.0] if "--quick" in sys.argv else [0.1, 1.0, 10.0]
    sets = [("pattern", prepared("breast_cancer.csv", False)),
            ("regression", prepared("boston_house_prices.csv", True))]
    all_ok, total_m, total_l = True, 0.0, 0.0
    with tempfile.TemporaryDirectory() as work:
        for machine, data in sets:
            for kernel_name in ("radial", "dot"):
                for C in Cs:
                    ok, tm, tl = one_case(marlin, work, data, machine, kernel_name, C)
                    all_ok = all_ok and ok
                    total_m += tm
                    total_l += tl
    print("total training+testing time ratio marlin / svm-train: %.2f" % (total_m / total_l))
    print("all quality bars met" if all_ok else "some quality bars MISSED")
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
