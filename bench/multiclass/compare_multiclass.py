#!/usr/bin/python3
"""Trains marlin's "multiclass" machine and LIBSVM's svm-train on the same
pre-scaled class sets and compares.

Usage: compare_multiclass.py MARLIN [--quick]

Data: iris, wine and digits (bench/peer_data.py: shuffled, two thirds train,
standardised with the training part's statistics; marlin reads them with
"no_scale"). Kernels radial (gamma 1/dimension) and dot, C in {1, 10}, tight
tolerances (marlin convergence_epsilon 1e-4, svm-train -e 1e-5), a 64 MB cache
for both. Each set is trained with three sets of labels for its classes:
  0..k-1      the labels as shipped;
  sparse      non-contiguous integers, negative ones among them;
  fractional  numbers with fractions, some with more digits than six; svm-train
              keeps its labels as integers, so it gets the class numbers
              instead and its predictions are mapped back.
Checked per case:
  - every pair's "target function" against the obj that svm-train prints for
    that pair: relative difference <= 1e-3. svm-train prints one obj per pair
    in the order (label[i], label[j]), i < j, of the "label" line of its model
    file (which is the order of first appearance, as marlin's); training each
    pair alone gives the same obj values;
  - predicted test labels equal to svm-predict's on >= 99% of test examples;
  - test accuracies within 0.01 of each other;
  - marlin's labels in its ".pred" file the classes as given, and the same
    labels predicted by the saved machine (".svm" file read back with the same
    parameters and "max_iterations 0").
Support-vector counts (distinct, and the worst pair) and the time ratio
marlin / svm-train are shown as they are. `--quick` trains C = 1 only, the
labels 0..k-1 with the radial kernel and the fractional ones with the dot
kernel. Exit status 1 when a bar is missed.
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import (load_classes, prepared, read_pred, run, summary, write_libsvm,  # noqa: E402
                       write_marlin_predict, write_marlin_train)

SETS = [("iris", "iris.csv"), ("wine", "wine_data.csv"), ("digits", "digits.csv.gz")]
# Label of class c (as shipped) under each label set.
LABELS = {
    "0..k-1": list(range(10)),
    "sparse": [-3, 2, 10, -7, 25, 0, -12, 4, 100, -1],
    "fractional": [2.5, -3, 1234.5678, -0.75, 10, 0.1, -12.5, 1e-3, 3.14159265358979, -1],
}
PAIR = re.compile(r"^Pair (\S+) vs (\S+): (\d+) SVs, (\d+) bounded SVs, (\d+) iterations, "
                  r"target function (\S+)$", re.M)


def libsvm_pairs(out, model):
    """{(label_i, label_j): (obj, nSV)} of one svm-train run, label_i before label_j."""
    with open(model) as f:
        labels = [float(v) for v in re.search(r"^label (.*)$", f.read(), re.M).group(1).split()]
    objs = [float(v) for v in re.findall(r"obj = ([-+0-9.eE]+)", out)]
    nsvs = [int(v) for v in re.findall(r"nSV = (\d+)", out)]
    order = [(a, b) for i, a in enumerate(labels) for b in labels[i + 1:]]
    if len(objs) != len(order):
        raise RuntimeError("svm-train printed %d objectives for %d pairs" % (len(objs), len(order)))
    return dict(zip(order, zip(objs, nsvs)))


def as_classes(pred, names):
    """The predictions with each value that is a class label rounded to six
    digits read as that class; also the set of such (value, label)."""
    rounded = {}
    for c in names:
        rounded.setdefault(float("%.6g" % c), []).append(float(c))
    out, inexact = [], set()
    for v in pred:
        if v not in names and len(rounded.get(v, [])) == 1:
            inexact.add((v, rounded[v][0]))
            v = rounded[v][0]
        out.append(v)
    return np.array(out), inexact


def one_case(marlin, work, name, data, labelset, kernel_name, C):
    xtr, ctr, xte, cte = data
    names = LABELS[labelset]
    ytr = np.array([names[int(c)] for c in ctr], dtype=float)
    yte = np.array([names[int(c)] for c in cte], dtype=float)
    integral = all(float(v).is_integer() for v in names)
    to_lib = (lambda v: v) if integral else (lambda v: float(names.index(v)))
    from_lib = (lambda v: v) if integral else (lambda v: float(names[int(v)]))
    gamma = 1.0 / xtr.shape[1]
    kernel = ["type radial", "gamma %.17g" % gamma] if kernel_name == "radial" else ["type dot"]
    tag = "%s_%s_%s_%g" % (name, labelset, kernel_name, C)
    d = os.path.join(work, tag)
    os.makedirs(d)
    write_libsvm(os.path.join(d, "train.libsvm"), xtr, [to_lib(v) for v in ytr])
    write_libsvm(os.path.join(d, "test.libsvm"), xte, [to_lib(v) for v in yte])
    parameters = ["multiclass", "no_scale", "C %.17g" % C, "convergence_epsilon 0.0001",
                  "verbosity 2", "kernel_cache 64"]
    write_marlin_train(os.path.join(d, "train.mar"), xtr, ytr, parameters, kernel, labels=True)
    write_marlin_predict(os.path.join(d, "test.mar"), xte)
    # The saved machine, read back with its parameters and kept as it is.
    with open(os.path.join(d, "saved.par"), "w") as f:
        f.write("\n".join(["@parameters"] + parameters + ["max_iterations 0", "@kernel"]
                          + kernel) + "\n")
    write_marlin_predict(os.path.join(d, "again.mar"), xte)

    args = ["svm-train", "-s", "0", "-t", "2" if kernel_name == "radial" else "0",
            "-c", repr(C), "-e", "1e-5", "-m", "64"]
    if kernel_name == "radial":
        args += ["-g", repr(gamma)]
    lib_out, lib_time = run(args + ["train.libsvm", "model"], d)
    run(["svm-predict", "test.libsvm", "model", "lib.pred"], d)
    lib = {(from_lib(a), from_lib(b)): v
           for (a, b), v in libsvm_pairs(lib_out, os.path.join(d, "model")).items()}
    lib_nsv = int(re.findall(r"Total nSV = (\d+)", lib_out)[-1])
    lib_pred = np.array([from_lib(v) for v in np.loadtxt(os.path.join(d, "lib.pred"))])

    try:
        mar_out, mar_time = run([marlin, "train.mar", "test.mar"], d)
    except subprocess.CalledProcessError as e:
        print("%-32s marlin failed (status %d): %s  MISSED"
              % (tag, e.returncode, (e.stdout + e.stderr).strip().splitlines()[-1:]))
        return False, 0.0, lib_time
    mar_pred, inexact = as_classes(read_pred(os.path.join(d, "test.mar.pred")), names)
    mar_nsv = re.findall(r"Support Vectors (?:\(distinct\) )?\s*:\s*(\d+)", mar_out)
    mar_nsv = int(mar_nsv[-1]) if mar_nsv else -1
    try:
        run([marlin, "saved.par", "train.mar.svm", "again.mar"], d)
        again = read_pred(os.path.join(d, "again.mar.pred"))
        saved = "saved same" if np.array_equal(again, read_pred(os.path.join(d, "test.mar.pred"))) \
            else "saved DIFFERS"
    except subprocess.CalledProcessError as e:
        saved = "saved FAILED (%s)" % (e.stdout + e.stderr).strip().splitlines()[-1:]

    # Every pair of svm-train's once in marlin's lines, whichever way round.
    worst, worst_pair, sv_worst, missing = 0.0, "-", 0.0, []
    seen = set()
    for a, b, svs, _, _, target in PAIR.findall(mar_out):
        key = (float(a), float(b))
        found = lib.get(key) or lib.get(key[::-1])
        if found is None or frozenset(key) in seen:
            missing.append("%s vs %s" % (a, b))
            continue
        seen.add(frozenset(key))
        rel = abs(float(target) - found[0]) / max(abs(found[0]), 1e-300)
        if not rel <= worst:
            worst, worst_pair = rel, "%s vs %s" % (a, b)
        sv_worst = max(sv_worst, abs(int(svs) - found[1]) / max(found[1], 1))
    pairs_ok = not missing and len(seen) == len(lib)

    agree = np.mean(mar_pred == lib_pred) if len(mar_pred) == len(lib_pred) else 0.0
    mar_acc = np.mean(mar_pred == yte) if len(mar_pred) == len(yte) else 0.0
    lib_acc = np.mean(lib_pred == yte)
    ok = pairs_ok and not inexact and saved == "saved same" and worst <= 1e-3 and agree >= 0.99 and abs(mar_acc - lib_acc) <= 0.01
    print("%-32s pairs %2d/%-2d  worst obj rel %.1e (%s)  SVs %d/%d (pair worst %.0f%%)  "
          "agree %.4f  acc %.4f/%.4f  %s  time %.2f  %s"
          % (tag, len(seen), len(lib), worst, worst_pair, mar_nsv, lib_nsv, 100 * sv_worst,
             agree, mar_acc, lib_acc, saved, mar_time / lib_time, "ok" if ok else "MISSED"))
    if missing:
        print("  pairs marlin printed that svm-train has not (or twice): " + ", ".join(missing))
    if inexact:
        print("  the .pred file holds rounded labels (read as their classes above): "
              + ", ".join("%r for %r" % vc for vc in sorted(inexact)))
    if not PAIR.search(mar_out):
        print("  marlin printed no pair lines; its output ends:\n" + mar_out[-1500:])
    return ok, mar_time, lib_time


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    marlin = os.path.abspath(sys.argv[1])
    if "--quick" in sys.argv:
        cases = [("0..k-1", "radial", 1.0), ("fractional", "dot", 1.0)]
    else:
        cases = [(labels, kernel_name, C) for labels in LABELS for kernel_name in ("radial", "dot")
                 for C in (1.0, 10.0)]
    outcomes = []
    with tempfile.TemporaryDirectory() as work:
        for name, csv in SETS:
            data = prepared(csv, False, load_classes)
            for labelset, kernel_name, C in cases:
                outcomes.append(one_case(marlin, work, name, data, labelset, kernel_name, C))
    return summary(outcomes)


if __name__ == "__main__":
    sys.exit(main())
