#!/usr/bin/python3
"""Leave one group out: marlin's folds by group against scikit-learn's.

Usage: compare_groups.py MARLIN [--quick]

Data: a made-up study of 6 subjects with 12 scans each (20 voxels, a level
of its own per subject, 5 task and 7 rest scans per subject), groups
numbered in order of first appearance, and the linear kernel matrix of the
scans (17 digits). marlin trains "type precomputed" on the matrix (C 1,
convergence_epsilon 1e-5) under "cv_groups" with as many folds as subjects:
one subject a fold. scikit-learn trains SVC(C=1, kernel='precomputed',
tol=1e-6) on the same matrix under LeaveOneGroupOut.
Checked:
  - each fold's test accuracy equal (marlin prints it with 8 digits);
  - the pooled balanced accuracy and AUC of marlin's summary equal
    sklearn.metrics on scikit-learn's pooled decision values within 1e-7
    (the printed digits).
Exit status 1 when a bar is missed, 77 when scikit-learn is missing.
"""
import re
import subprocess
import sys

import numpy as np

try:
    from sklearn.metrics import balanced_accuracy_score, roc_auc_score
    from sklearn.model_selection import LeaveOneGroupOut
    from sklearn.svm import SVC
except ImportError:
    print("skipped: python3-sklearn not installed")
    sys.exit(77)

SUBJECTS, SCANS, VOXELS = 6, 12, 20


def study():
    rng = np.random.default_rng(7)
    w = rng.normal(0, 1, VOXELS)
    xs, ys, gs = [], [], []
    for s in range(SUBJECTS):
        level = rng.normal(0, 1.5, VOXELS)
        for k in range(SCANS):
            y = 1 if k < 5 else -1
            xs.append(level + 0.4 * y * w + rng.normal(0, 1, VOXELS))
            ys.append(y)
            gs.append(s + 1)
    return np.array(xs), np.array(ys), np.array(gs)


def marlin_run(marlin, x, y, g):
    gram = x @ x.T
    lines = ["@parameters", "pattern", "C 1", "convergence_epsilon 1e-5", f"cv {SUBJECTS}",
             "cv_groups", "verbosity 4", "@kernel", "type precomputed", "@examples",
             "format sparse"]
    for i, (row, yi, gi) in enumerate(zip(gram, y, g)):
        items = " ".join("%d:%.17g" % (j + 1, v) for j, v in enumerate(row))
        lines.append(f"{yi} g:{gi} 0:{i + 1} {items}")
    with open("study.txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    out = subprocess.run([marlin, "--report", "study.txt"], capture_output=True, text=True,
                         check=True).stdout
    tests = re.findall(r"^Test set:\nLoss: .*\nAccuracy  : (\S+)", out, re.M)
    balanced = float(re.search(r"^Balanced accuracy : (\S+)", out, re.M).group(1))
    auc = float(re.search(r"^AUC : (\S+)", out, re.M).group(1))
    return [float(a) for a in tests], balanced, auc


def sklearn_run(x, y, g):
    gram = x @ x.T
    accuracies, decisions, targets = [], [], []
    for train, test in LeaveOneGroupOut().split(gram, y, g):
        machine = SVC(C=1, kernel="precomputed", tol=1e-6).fit(gram[np.ix_(train, train)], y[train])
        d = machine.decision_function(gram[np.ix_(test, train)])
        accuracies.append(float(np.mean((d > 0) == (y[test] > 0))))
        decisions.extend(d)
        targets.extend(y[test])
    targets = np.array(targets) > 0
    decisions = np.array(decisions)
    return accuracies, balanced_accuracy_score(targets, decisions > 0), roc_auc_score(targets, decisions)


def main():
    marlin = sys.argv[1]
    x, y, g = study()
    ours, our_balanced, our_auc = marlin_run(marlin, x, y, g)
    theirs, balanced, auc = sklearn_run(x, y, g)
    print(f"fold accuracies: marlin {ours}")
    print(f"                 sklearn {theirs}")
    print(f"balanced accuracy: marlin {our_balanced} sklearn {balanced}")
    print(f"AUC: marlin {our_auc} sklearn {auc}")
    ok = len(ours) == len(theirs) and all(abs(a - b) <= 1e-7 for a, b in zip(ours, theirs))
    ok = ok and abs(our_balanced - balanced) <= 1e-7 and abs(our_auc - auc) <= 1e-7
    print("identical figures" if ok else "FIGURES DIFFER")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
