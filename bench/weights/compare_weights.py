#!/usr/bin/python3
"""Class weights of marlin ("weight LABEL W") against svm-train's -wi, both
run as programs on the same pre-scaled data.

Usage: compare_weights.py MARLIN [--quick]

  - two classes (breast cancer, radial and dot kernels, C 1): class +1
    weighted 5, then class -1 weighted 5; marlin's "Target function" against
    svm-train's obj with tight tolerances on both sides: relative difference
    <= 1e-6;
  - several classes (iris and wine, radial, C 1 and 10): three classes weighted
    5, 0.5 and 2; predicted test labels equal to svm-predict's on >= 99%.
Exit status 1 when a bar is missed.
"""
import os
import re
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import (load_classes, prepared, read_pred, run, summary,  # noqa: E402
                       write_libsvm, write_marlin_predict, write_marlin_train)


def kernel_lines(name, gamma):
    return ["type radial", "gamma %.17g" % gamma] if name == "radial" else ["type dot"]


def lib_kernel(name, gamma):
    return ["-t", "2", "-g", repr(gamma)] if name == "radial" else ["-t", "0"]


def prepare(d, data, machine, kernel, C, weights, eps):
    xtr, ytr, xte, yte = data
    os.makedirs(d)
    write_libsvm(os.path.join(d, "train.libsvm"), xtr, ytr)
    write_libsvm(os.path.join(d, "test.libsvm"), xte, yte)
    parameters = [machine, "no_scale", "C %.17g" % C, "convergence_epsilon %g" % eps,
                  "verbosity 2", "kernel_cache 64"]
    parameters += ["weight %g %g" % w for w in weights]
    write_marlin_train(os.path.join(d, "train.mar"), xtr, ytr, parameters, kernel, labels=True)
    write_marlin_predict(os.path.join(d, "test.mar"), xte)


def two_class_case(marlin, work, data, kernel_name, label):
    gamma = 1.0 / data[0].shape[1]
    d = os.path.join(work, "binary_%s_%g" % (kernel_name, label))
    prepare(d, data, "pattern", kernel_lines(kernel_name, gamma), 1.0, [(label, 5)], 1e-7)
    args = ["svm-train", "-c", "1", "-e", "1e-9", "-m", "64", "-w%d" % label, "5"]
    lib_out, lib_time = run(args + lib_kernel(kernel_name, gamma) + ["train.libsvm", "model"], d)
    lib_obj = float(re.findall(r"obj = ([-+0-9.eE]+)", lib_out)[-1])
    mar_out, mar_time = run([marlin, "train.mar"], d)
    mar_obj = float(re.findall(r"Target function: ([-+0-9.eE]+)", mar_out)[-1])
    rel = abs(mar_obj - lib_obj) / abs(lib_obj)
    ok = rel <= 1e-6
    print("%-26s obj %.12g vs %.12g (rel %.1e)  %s"
          % (os.path.basename(d), mar_obj, lib_obj, rel, "ok" if ok else "MISSED"))
    return ok, mar_time, lib_time


def multiclass_case(marlin, work, name, C):
    data = prepared(name, False, load_classes)
    classes = sorted(set(data[1]))
    weights = list(zip(classes[:3], [5, 0.5, 2]))
    gamma = 1.0 / data[0].shape[1]
    d = os.path.join(work, "multi_%s_%g" % (name.split(".")[0], C))
    prepare(d, data, "multiclass", kernel_lines("radial", gamma), C, weights, 1e-4)
    args = ["svm-train", "-c", repr(C), "-e", "1e-5", "-m", "64"]
    for label, w in weights:
        args += ["-w%d" % label, repr(float(w))]
    _, lib_time = run(args + lib_kernel("radial", gamma) + ["train.libsvm", "model"], d)
    run(["svm-predict", "test.libsvm", "model", "lib.pred"], d)
    _, mar_time = run([marlin, "train.mar", "test.mar"], d)
    agree = np.mean(read_pred(os.path.join(d, "test.mar.pred"))
                    == np.loadtxt(os.path.join(d, "lib.pred")))
    ok = agree >= 0.99
    print("%-26s labels agree %.4f  %s" % (os.path.basename(d), agree, "ok" if ok else "MISSED"))
    return ok, mar_time, lib_time


def main():
    marlin = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    outcomes = []
    with tempfile.TemporaryDirectory() as work:
        cancer = prepared("breast_cancer.csv", False)
        for kernel_name in (["radial"] if quick else ["radial", "dot"]):
            for label in (1, -1):
                outcomes.append(two_class_case(marlin, work, cancer, kernel_name, label))
        for name in (["iris.csv"] if quick else ["iris.csv", "wine_data.csv"]):
            for C in ([1.0] if quick else [1.0, 10.0]):
                outcomes.append(multiclass_case(marlin, work, name, C))
    return summary(outcomes)


if __name__ == "__main__":
    sys.exit(main())
