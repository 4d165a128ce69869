#!/usr/bin/python3
"""Nested cross-validation: marlin's outer_cv against scikit-learn's.

Usage: compare_nested.py MARLIN [--quick]

Data: a made-up study of 4 subjects with 12 scans each (30 voxels, a level
of its own per subject, 6 task and 6 rest scans per subject), the subjects
one after the other, and the linear kernel matrix of the scans (17 digits).
marlin: "type precomputed" on the matrix, "outer_cv 4" with "cv_inorder",
so that each outer fold is one subject, and inside each outer training part
"search_C m" over C = 2^-6, 2^-4, ..., 2^6 judged by "cv 4" in order (9
scans a fold). scikit-learn: GridSearchCV(SVC(kernel='precomputed'),
{'C': the same grid}, cv=KFold(4)) inside cross_validate(...,
cv=LeaveOneGroupOut()), the very same folds.
Checked: each outer fold's chosen C and accuracy, and the nested accuracy,
equal (marlin prints 8 digits). Exit status 1 when a figure differs, 77
when scikit-learn is missing.
"""
import re
import subprocess
import sys

import numpy as np

try:
    from sklearn.model_selection import GridSearchCV, KFold, LeaveOneGroupOut, cross_validate
    from sklearn.svm import SVC
except ImportError:
    print("skipped: python3-sklearn not installed")
    sys.exit(77)

SUBJECTS, SCANS, VOXELS = 4, 12, 30
GRID = [2.0 ** k for k in range(-6, 7, 2)]


def study():
    rng = np.random.default_rng(11)
    w = rng.normal(0, 1, VOXELS)
    xs, ys, gs = [], [], []
    for s in range(SUBJECTS):
        level = rng.normal(0, 1.5, VOXELS)
        for k in range(SCANS):
            y = 1 if k % 2 == 0 else -1
            xs.append(level + 0.25 * y * w + rng.normal(0, 1, VOXELS))
            ys.append(y)
            gs.append(s + 1)
    return np.array(xs), np.array(ys), np.array(gs)


def marlin_run(marlin, gram, y):
    lines = ["@parameters", "pattern", "convergence_epsilon 1e-5", f"outer_cv {SUBJECTS}",
             "cv 4", "cv_inorder", "search_C m", f"Cmin {GRID[0]}", f"Cmax {GRID[-1]}",
             "Cdelta 4", "verbosity 1", "@kernel", "type precomputed", "@examples",
             "format sparse"]
    for i, (row, yi) in enumerate(zip(gram, y)):
        items = " ".join("%d:%.17g" % (j + 1, v) for j, v in enumerate(row))
        lines.append(f"{yi} 0:{i + 1} {items}")
    with open("nested.txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    out = subprocess.run([marlin, "nested.txt"], capture_output=True, text=True,
                         check=True).stdout
    folds = re.findall(r"^Outer fold \d+: C = (\S+), accuracy = (\S+)$", out, re.M)
    nested = float(re.search(r"^Nested accuracy : (\S+)$", out, re.M).group(1))
    return [(float(c), float(a)) for c, a in folds], nested


def sklearn_run(gram, y, g):
    search = GridSearchCV(SVC(kernel="precomputed", tol=1e-6), {"C": GRID}, cv=KFold(4))
    r = cross_validate(search, gram, y, groups=g, cv=LeaveOneGroupOut(), return_estimator=True)
    folds = [(e.best_params_["C"], float(s)) for e, s in zip(r["estimator"], r["test_score"])]
    return folds, float(np.mean(r["test_score"]))


def main():
    marlin = sys.argv[1]
    x, y, g = study()
    gram = x @ x.T
    ours, our_nested = marlin_run(marlin, gram, y)
    theirs, nested = sklearn_run(gram, y, g)
    print(f"outer folds (C, accuracy): marlin  {ours}")
    print(f"                           sklearn {theirs}")
    print(f"nested accuracy: marlin {our_nested} sklearn {nested}")
    ok = len(ours) == len(theirs) and all(
        a[0] == b[0] and abs(a[1] - b[1]) <= 1e-7 for a, b in zip(ours, theirs))
    ok = ok and abs(our_nested - nested) <= 1e-7
    # A grid whose every fold chose its lowest C would show nothing.
    ok = ok and len({c for c, _ in theirs}) > 1
    print("identical figures" if ok else "FIGURES DIFFER")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
