#!/usr/bin/python3
"""Trains marlin's nu and distribution machines and LIBSVM's svm-train on the
same pre-scaled data and compares.

Usage: compare_nu.py MARLIN [--quick]

Data as in bench/trainer: the CSV copies shipped with Debian's python3-sklearn,
shuffled with RandomState(0), first two thirds for training, attributes
standardised with the training part's mean and deviation (Boston targets too);
marlin reads them with "no_scale". Tight tolerances on both sides (marlin
convergence_epsilon 1e-5, svm-train -e 1e-6). With n training examples:
  - nu regression, marlin C = n*c against "-s 4 -c c -n nu" on Boston:
    "Target function" equals LIBSVM's obj within a relative 1e-3;
  - distribution with nu against one-class "-s 2 -n nu/n" on the breast-cancer
    attributes: marlin's target function + nu equals obj within a relative 1e-3;
  - nu classification against "-s 1 -n nu" on breast cancer: the test
    predictions agree in sign on >= 99%.
Also prints the time ratio marlin / svm-train of each case, run side by side.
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


def write_marlin(path, x, y, machine, kernel, C, nu):
    write_marlin_train(path, x, y, [machine, "nu %.17g" % nu, "no_scale", "C %.17g" % C,
                                    "convergence_epsilon 1e-5", "verbosity 2", "kernel_cache 64"],
                       kernel)


def one_case(marlin, work, data, task, kernel_name, c, nu):
    xtr, ytr, xte, yte = data
    n = len(ytr)
    gamma = 1.0 / xtr.shape[1]
    kernel = ["type radial", "gamma %.17g" % gamma] if kernel_name == "radial" else ["type dot"]
    tag = "%s_%s_c%g_nu%g" % (task, kernel_name, c, nu)
    d = os.path.join(work, tag)
    os.makedirs(d)
    if task == "distribution":
        machine, marlin_C, lib = "distribution", 1.0, ["-s", "2", "-n", repr(nu / n)]
    elif task == "nu_regression":
        machine, marlin_C, lib = "regression", n * c, ["-s", "4", "-c", repr(c), "-n", repr(nu)]
    else:
        machine, marlin_C, lib = "pattern", 1.0, ["-s", "1", "-n", repr(nu)]
    write_libsvm(os.path.join(d, "train.libsvm"), xtr, ytr)
    write_libsvm(os.path.join(d, "test.libsvm"), xte, yte)
    write_marlin(os.path.join(d, "train.mar"), xtr, ytr, machine, kernel, marlin_C, nu)
    write_marlin_predict(os.path.join(d, "test.mar"), xte)

    args = ["svm-train"] + lib + ["-t", "2" if kernel_name == "radial" else "0",
                                  "-e", "1e-6", "-m", "64"]
    if kernel_name == "radial":
        args += ["-g", repr(gamma)]
    lib_out, lib_time = run(args + ["train.libsvm", "model"], d)
    run(["svm-predict", "test.libsvm", "model", "lib.pred"], d)
    lib_obj = float(re.findall(r"obj = ([-+0-9.eE]+)", lib_out)[-1])
    lib_pred = np.loadtxt(os.path.join(d, "lib.pred"))

    mar_out, mar_time = run([marlin, "train.mar", "test.mar"], d)
    mar_obj = float(re.findall(r"Target function: ([-+0-9.eEinfa]+)", mar_out)[-1])
    converged = "*** Convergence" in mar_out
    mar_pred = read_pred(os.path.join(d, "test.mar.pred"))

    if task == "nu_pattern":
        # Decision values in svm-predict's labels: sign agreement only.
        agree = np.mean(np.sign(mar_pred) == np.sign(lib_pred))
        ok = converged and agree >= 0.99
        text = "sign agree %.4f (obj %.8g, LIBSVM obj %.8g)" % (agree, mar_obj, lib_obj)
    else:
        compared = mar_obj + nu if task == "distribution" else mar_obj
        rel = abs(compared - lib_obj) / max(abs(lib_obj), 1e-300)
        ok = converged and rel <= 1e-3
        inside = ""
        if task == "distribution" and kernel_name == "radial":
            # With the dot kernel on centred data rho is 0 and the side of 0 is moot.
            inside = "  inside agree %.4f" % np.mean((mar_pred >= 0) == (lib_pred > 0))
        text = "obj %.10g vs %.10g (rel %.1e)%s" % (compared, lib_obj, rel, inside)
    print("%-34s %s  time ratio %.2f  %s" % (tag, text, mar_time / lib_time,
                                            "ok" if ok else "MISSED"))
    return ok, mar_time, lib_time


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    marlin = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    cancer = prepared("breast_cancer.csv", False)
    boston = prepared("boston_house_prices.csv", True)
    nus = [0.5] if quick else [0.2, 0.5]
    cases = []
    for kernel_name in ("radial", "dot"):
        for c in ([1.0] if quick else [0.1, 1.0, 10.0]):
            for nu in nus:
                cases.append((boston, "nu_regression", kernel_name, c, nu))
        for nu in ([0.1, 0.5] if not quick else [0.5]):
            cases.append((cancer, "distribution", kernel_name, 1.0, nu))
            cases.append((cancer, "nu_pattern", kernel_name, 1.0, nu))
    outcomes = []
    with tempfile.TemporaryDirectory() as work:
        for data, task, kernel_name, c, nu in cases:
            outcomes.append(one_case(marlin, work, data, task, kernel_name, c, nu))
    return summary(outcomes)


if __name__ == "__main__":
    sys.exit(main())
