#!/usr/bin/python3
"""Probability outputs of marlin ("probability") against svm-train -b 1 and
svm-predict -b 1, both run as programs on the same pre-scaled data.

Usage: compare_probability.py MARLIN [--quick]

Data: iris, wine, digits, breast cancer (bench/peer_data.py) and a synthetic
set of 10 classes and 10000 examples (Gaussian clouds in 10 dimensions,
RandomState(1)); radial kernel with gamma 1/dimension, C 1. Checked per set,
on the test part:
  - marlin's log-loss within 5% of LIBSVM's;
  - mean absolute difference of the class probabilities at most 0.03;
  - the class of highest probability the same on at least 97% of examples.
The inner folds of the two differ, so no exact match is asked. `--quick`
leaves out digits and the synthetic set. Exit status 1 when a bar is missed.
"""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import (load_classes, prepared, run, summary, write_libsvm,  # noqa: E402
                       write_marlin_predict, write_marlin_train)


def synthetic(_name):
    rng = np.random.RandomState(1)
    centres = rng.normal(0, 1.2, (10, 10))
    y = np.repeat(np.arange(10), 1000).astype(float)
    x = centres[y.astype(int)] + rng.normal(0, 1, (10000, 10))
    return x, y


def read_marlin_prob(path):
    with open(path) as f:
        labels = [float(v) for v in f.readline().split()[1:]]
        rows = np.array([[float(v) for v in line.split()] for line in f if line.strip()])
    return labels, rows


def read_lib_prob(path):
    with open(path) as f:
        labels = [float(v) for v in f.readline().split()[1:]]
        rows = np.array([[float(v) for v in line.split()[1:]] for line in f if line.strip()])
    return labels, rows


def log_loss(labels, rows, truth):
    index = {label: k for k, label in enumerate(labels)}
    p = np.array([rows[e, index[t]] for e, t in enumerate(truth)])
    return float(np.mean(-np.log(np.maximum(p, 1e-15))))


def one_case(marlin, work, name, data, multiclass):
    xtr, ytr, xte, yte = data
    gamma = 1.0 / xtr.shape[1]
    d = os.path.join(work, name)
    os.makedirs(d)
    write_libsvm(os.path.join(d, "train.libsvm"), xtr, ytr)
    write_libsvm(os.path.join(d, "test.libsvm"), xte, yte)
    machine = "multiclass" if multiclass else "pattern"
    parameters = [machine, "probability", "no_scale", "C 1", "convergence_epsilon 0.001",
                  "verbosity 1", "kernel_cache 64"]
    write_marlin_train(os.path.join(d, "train.mar"), xtr, ytr, parameters,
                       ["type radial", "gamma %.17g" % gamma], labels=True)
    write_marlin_predict(os.path.join(d, "test.mar"), xte)
    _, lib_time = run(["svm-train", "-b", "1", "-c", "1", "-g", repr(gamma), "-m", "64",
                       "train.libsvm", "model"], d)
    run(["svm-predict", "-b", "1", "test.libsvm", "model", "lib.out"], d)
    _, mar_time = run([marlin, "train.mar", "test.mar"], d)
    mar_labels, mar_rows = read_marlin_prob(os.path.join(d, "test.mar.prob"))
    lib_labels, lib_rows = read_lib_prob(os.path.join(d, "lib.out"))
    # The same classes in marlin's order.
    lib_rows = lib_rows[:, [lib_labels.index(label) for label in mar_labels]]
    mar_loss, lib_loss = log_loss(mar_labels, mar_rows, yte), log_loss(mar_labels, lib_rows, yte)
    mad = float(np.mean(np.abs(mar_rows - lib_rows)))
    agree = float(np.mean(np.argmax(mar_rows, axis=1) == np.argmax(lib_rows, axis=1)))
    ok = abs(mar_loss - lib_loss) <= 0.05 * lib_loss and mad <= 0.03 and agree >= 0.97
    print("%-14s log-loss %.4f vs %.4f (%+.1f%%)  mean |dp| %.4f  top class agree %.4f  %s"
          % (name, mar_loss, lib_loss, 100 * (mar_loss / lib_loss - 1), mad, agree,
             "ok" if ok else "MISSED"))
    return ok, mar_time, lib_time


def main():
    marlin = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    sets = [("iris", "iris.csv", True), ("wine", "wine_data.csv", True),
            ("breast_cancer", "breast_cancer.csv", False)]
    if not quick:
        sets += [("digits", "digits.csv.gz", True), ("synthetic10", None, True)]
    outcomes = []
    with tempfile.TemporaryDirectory() as work:
        for name, source, multiclass in sets:
            if source is None:
                data = prepared("synthetic", False, synthetic)
            elif multiclass:
                data = prepared(source, False, load_classes)
            else:
                data = prepared(source, False)
            outcomes.append(one_case(marlin, work, name, data, multiclass))
    return summary(outcomes)


if __name__ == "__main__":
    sys.exit(main())
