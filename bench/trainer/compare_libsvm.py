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
import os
import re
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import (prepared, read_pred, run, summary, write_libsvm,  # noqa: E402
                       write_marlin_predict, write_marlin_train)


def write_marlin(path, x, y, machine, kernel, C, eps):
    parameters = [machine, "no_scale", "C %.17g" % C, "convergence_epsilon 0.0001",
                  "verbosity 2", "kernel_cache 64"]
    if machine == "regression":
        parameters.append("epsilon %.17g" % eps)
    write_marlin_train(path, x, y, parameters, kernel)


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
    outcomes = []
    with tempfile.TemporaryDirectory() as work:
        for machine, data in sets:
            for kernel_name in ("radial", "dot"):
                for C in Cs:
                    outcomes.append(one_case(marlin, work, data, machine, kernel_name, C))
    return summary(outcomes)


if __name__ == "__main__":
    sys.exit(main())
