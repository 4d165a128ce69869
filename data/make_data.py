#!/usr/bin/python3
"""Builds the shipped example sets from the CSV files of Debian's python3-sklearn.

Run with /usr/bin/python3 from any directory; writes next to this script:
  breast_cancer.train / breast_cancer.test   (classification, +1 malignant / -1 benign)
  boston.train / boston.test                 (regression on MEDV)
Each data set is shuffled with a fixed seed; the first two thirds train, the rest test.
"""
import csv
import os

import numpy as np

SOURCE = "/usr/lib/python3/dist-packages/sklearn/datasets/data"
HERE = os.path.dirname(os.path.abspath(__file__))


def load_breast_cancer():
    with open(os.path.join(SOURCE, "breast_cancer.csv")) as f:
        rows = list(csv.reader(f))[1:]
    data = np.array([[float(v) for v in r] for r in rows])
    x, label = data[:, :-1], data[:, -1]
    # 0 is malignant in the file; malignant is the positive class here.
    y = np.where(label == 0, 1.0, -1.0)
    return x, y


def load_boston():
    with open(os.path.join(SOURCE, "boston_house_prices.csv")) as f:
        rows = list(csv.reader(f))[2:]
    data = np.array([[float(v) for v in r] for r in rows])
    return data[:, :-1], data[:, -1]


def split(x, y, seed):
    order = np.random.RandomState(seed).permutation(len(y))
    cut = (2 * len(y)) // 3
    return (x[order[:cut]], y[order[:cut]]), (x[order[cut:]], y[order[cut:]])


def fmt(v):
    return repr(float(v)) if v != int(v) else str(int(v))


def examples_body(x, y):
    lines = ["@examples", "dimension %d" % x.shape[1], "number %d" % len(y)]
    for xi, yi in zip(x, y):
        lines.append(" ".join([fmt(yi)] + [fmt(v) for v in xi]))
    return "\n".join(lines) + "\n"


def write(name, header, x, y):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(header + examples_body(x, y))


def main():
    x, y = load_breast_cancer()
    (xt, yt), (xs, ys) = split(x, y, 0)
    write("breast_cancer.train",
          "# Wisconsin diagnostic breast cancer, training part (see README.md)\n"
          "@parameters\npattern\nC 1\n@kernel\ntype radial\ngamma 0.03\n", xt, yt)
    write("breast_cancer.test", "# Wisconsin diagnostic breast cancer, test part\n", xs, ys)

    x, y = load_boston()
    (xt, yt), (xs, ys) = split(x, y, 0)
    write("boston.train",
          "# Boston house prices, training part (see README.md)\n"
          "@parameters\nregression\nC 10\nepsilon 0.5\n@kernel\ntype radial\ngamma 0.1\n",
          xt, yt)
    write("boston.test", "# Boston house prices, test part\n", xs, ys)


if __name__ == "__main__":
    main()
