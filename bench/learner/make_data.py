#!/usr/bin/python3
"""Makes the data of the learner benchmark in OUT (default bench-data/learner).

Synthetic sets from scikit-learn, standardised with the training part's mean
and deviation, written as marlin example files ("@examples", dense "y x..."):
  classify_N    make_classification, 50 attributes, N training + 2000 test
                examples, N in 5000 10000 20000 50000
  classes10_10k make_classification, 10 classes (labels 0..9), 50 attributes
                (20 informative), 10000 training + 2000 test examples
  regress_10k   make_regression, 20 attributes (targets standardised too)
  oneclass_10k  9000 examples of one Gaussian cluster and 1000 uniform outliers
  real sets     breast cancer and Boston from the shipped CSVs (bench/peer_data);
                digits, iris and wine (class numbers as labels), diabetes and the
                three Linnerud targets (Weight, Waist, Pulse on the exercises)
Usage: make_data.py [OUT]
"""
import gzip
import os
import sys

import numpy as np
from sklearn.datasets import make_classification, make_regression

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import SOURCE, load_classes, prepared  # noqa: E402

TEST = 2000


def standardised(x, y, n_train, scale_y):
    mean, std = x[:n_train].mean(axis=0), x[:n_train].std(axis=0)
    std[std == 0] = 1
    x = (x - mean) / std
    if scale_y:
        y = (y - y[:n_train].mean()) / y[:n_train].std()
    return x, y


def write(path, x, y):
    with open(path, "w") as f:
        f.write("@examples\ndimension %d\nnumber %d\n" % (x.shape[1], len(y)))
        for xi, yi in zip(x, y):
            f.write(" ".join("%.17g" % v for v in [yi] + list(xi)) + "\n")


def write_pair(out, name, x, y, n_train):
    write(os.path.join(out, name + ".train"), x[:n_train], y[:n_train])
    write(os.path.join(out, name + ".test"), x[n_train:], y[n_train:])


def load_table(names, column=None):
    """Attributes and target of a whitespace-separated pair of shipped files
    (diabetes: data and target; Linnerud: exercises and one physiological
    column)."""
    def read(name):
        opener = gzip.open if name.endswith(".gz") else open
        with opener(os.path.join(SOURCE, name), "rt") as f:
            rows = [ln.split() for ln in f if ln.strip()]
        if not all(_numeric(v) for v in rows[0]):
            rows = rows[1:]
        return np.array([[float(v) for v in r] for r in rows])
    x, y = read(names[0]), read(names[1])
    return x, y[:, column or 0]


def _numeric(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def small_real_sets(out):
    for name, csv in (("digits", "digits.csv.gz"), ("iris", "iris.csv"), ("wine", "wine_data.csv")):
        xtr, ytr, xte, yte = prepared(csv, False, load_classes)
        write_pair(out, name, np.vstack([xtr, xte]), np.concatenate([ytr, yte]), len(ytr))
    tables = [("diabetes", ("diabetes_data_raw.csv.gz", "diabetes_target.csv.gz"), 0)]
    tables += [("linnerud_" + t.lower(), ("linnerud_exercise.csv", "linnerud_physiological.csv"), i)
               for i, t in enumerate(("Weight", "Waist", "Pulse"))]
    for name, files, column in tables:
        xtr, ytr, xte, yte = prepared(files, True, lambda f, c=column: load_table(f, c))
        write_pair(out, name, np.vstack([xtr, xte]), np.concatenate([ytr, yte]), len(ytr))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "bench-data/learner"
    os.makedirs(out, exist_ok=True)
    for n in (5000, 10000, 20000, 50000):
        x, y = make_classification(n_samples=n + TEST, n_features=50, n_informative=10,
                                   flip_y=0.05, random_state=n)
        x, _ = standardised(x, y, n, False)
        write_pair(out, "classify_%dk" % (n // 1000), x, np.where(y == 1, 1.0, -1.0), n)
    x, y = make_classification(n_samples=10000 + TEST, n_features=50, n_informative=20,
                               n_classes=10, flip_y=0.05, random_state=10)
    x, _ = standardised(x, y, 10000, False)
    write_pair(out, "classes10_10k", x, y.astype(float), 10000)
    x, y = make_regression(n_samples=10000 + TEST, n_features=20, n_informative=10,
                           noise=10.0, random_state=1)
    x, y = standardised(x, y, 10000, True)
    write_pair(out, "regress_10k", x, y, 10000)
    rng = np.random.RandomState(2)
    inliers = rng.normal(size=(9000 + TEST, 50))
    outliers = rng.uniform(-6, 6, size=(1000, 50))
    x = np.vstack([inliers[:9000], outliers, inliers[9000:]])
    x, _ = standardised(x, np.zeros(len(x)), 10000, False)
    write_pair(out, "oneclass_10k", x, np.ones(len(x)), 10000)
    for name, csv, scale_y in (("breast_cancer", "breast_cancer.csv", False),
                               ("boston", "boston_house_prices.csv", True)):
        xtr, ytr, xte, yte = prepared(csv, scale_y)
        write_pair(out, name, np.vstack([xtr, xte]), np.concatenate([ytr, yte]), len(ytr))
    small_real_sets(out)


if __name__ == "__main__":
    main()
