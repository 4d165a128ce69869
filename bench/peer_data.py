"""Data and file helpers shared by the peer comparisons.

The data are the CSV copies that Debian's python3-sklearn ships, shuffled with
RandomState(0); the first two thirds train, the rest test; attributes (and, on
request, targets) standardised with the training part's mean and deviation.
"""
import csv
import gzip
import os
import subprocess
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


def load_classes(name):
    """Attributes and class numbers of a classification CSV (iris, wine, digits:
    the class in the last column; a header row, if any, is not numeric)."""
    path = os.path.join(SOURCE, name)
    with (gzip.open(path, "rt") if name.endswith(".gz") else open(path)) as f:
        rows = [r for r in csv.reader(f) if r]
    numeric = [r for r in rows if all(_is_number(v) for v in r)]
    data = np.array([[float(v) for v in r] for r in numeric])
    return data[:, :-1], data[:, -1]


def _is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def prepared(name, scale_y, loader=None):
    x, y = (loader or load)(name)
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


def write_marlin_train(path, x, y, parameters, kernel, labels=False):
    """A training file: the "@parameters" and "@kernel" lines given, then the
    examples as dense "y x..." lines. With labels, each target is written as
    the class label a user would type (Python's shortest text), which marlin
    then writes back as it was typed."""
    lines = ["@parameters"] + parameters + ["@kernel"] + kernel
    lines += ["@examples", "dimension %d" % x.shape[1]]
    for xi, yi in zip(x, y):
        target = repr(float(yi)) if labels else "%.17g" % yi
        lines.append(" ".join([target] + ["%.17g" % v for v in xi]))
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


def summary(outcomes):
    """Prints the time ratio and the verdict of (ok, marlin s, svm-train s)
    per case; the exit status: 1 when a bar is missed."""
    all_ok = all(ok for ok, _, _ in outcomes)
    total_m = sum(tm for _, tm, _ in outcomes)
    total_l = sum(tl for _, _, tl in outcomes)
    print("total training+testing time ratio marlin / svm-train: %.2f" % (total_m / total_l))
    print("all quality bars met" if all_ok else "some quality bars MISSED")
    return 0 if all_ok else 1
