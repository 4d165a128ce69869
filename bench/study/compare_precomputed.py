#!/usr/bin/python3
"""A precomputed radial matrix against the radial kernel, and against
svm-train -t 4 on the same matrix.

Usage: compare_precomputed.py MARLIN [--quick]

Data: breast cancer (bench/peer_data.py: standardised, two thirds train),
the first 150 training and 80 test examples, each attribute rounded to
whole eighths and given in eighths (whole numbers read exactly, so both runs
see the same attributes). The radial kernel (gamma 0.05 / 64, C 1) is
computed here as marlin's radial kernel computes it (the squared
distance summed in attribute order, then exp), each entry printed with 17
significant digits: a training file of rows "y 0:i 1:K(x_i, x_1) ...", a
test file of rows against the training examples.
Checked:
  - marlin "type precomputed" against marlin "type radial" ("no_scale") on
    the examples: the number of support vectors equal; the multipliers and
    the bias of the ".svm" files (15 digits) within 1e-9 relative; the
    target function (printed with 8 digits) and the ".pred" predictions (6
    digits) within their printed precision;
  - marlin "type precomputed" against svm-train -t 4 on the same matrix
    (tight tolerances: marlin convergence_epsilon 1e-8, svm-train -e 1e-9):
    objective within 1e-6 relative, the same number of support vectors.
Exit status 1 when a bar is missed.
"""
import math
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_data import prepared  # noqa: E402

GAMMA, C, TRAIN, TEST = 0.05 / 64, 1.0, 150, 80
TIGHT = "convergence_epsilon 1e-8"


def radial(a, b):
    s = 0.0
    for u, v in zip(a, b):
        d = u - v
        s += d * d
    return math.exp(s * (-GAMMA))


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def files(x, y, xt):
    head = ["@parameters", "pattern", "no_scale", "C %.17g" % C, TIGHT]
    dense = lambda xi: " ".join("%.17g" % v for v in xi)  # noqa: E731
    write("radial.train", head + ["@kernel", "type radial", "gamma %.17g" % GAMMA, "@examples"]
          + ["%.17g %s" % (yi, dense(xi)) for xi, yi in zip(x, y)])
    write("radial.test", ["@examples", "format x"] + [dense(xi) for xi in xt])
    rows = [[radial(xi, xj) for xj in x] for xi in x]
    test_rows = [[radial(xi, xj) for xj in x] for xi in xt]
    items = lambda r: " ".join("%d:%.17g" % (j + 1, v) for j, v in enumerate(r))  # noqa: E731
    libsvm = ["%.17g 0:%d %s" % (yi, i + 1, items(r)) for i, (r, yi) in enumerate(zip(rows, y))]
    write("matrix.libsvm", libsvm)
    write("matrix.train", head + ["format sparse", "@kernel", "type precomputed", "@examples"]
          + libsvm)
    write("matrix.test", ["@examples", "format sparse"]
          + ["0:0 %s" % items(r) for r in test_rows])


def marlin(binary, train, test):
    out = subprocess.run([binary, train, test], capture_output=True, text=True, check=True).stdout
    target = float(re.findall(r"Target function: (\S+)", out)[-1])
    svs = int(re.findall(r"Support Vectors : (\d+)", out)[-1])
    with open(train + ".svm") as f:
        saved = f.read()
    b = float(re.search(r"^b (\S+)", saved, re.M).group(1))
    alphas = [float(v) for v in re.findall(r"a:(\S+)", saved)]
    if not alphas:  # dense machine file: the multiplier is the last field
        alphas = [float(line.split()[-1]) for line in saved.splitlines()
                  if line and line[0] in "+-0123456789" and float(line.split()[-1]) != 0]
    with open(test + ".pred") as f:
        predictions = [line.split()[-1].replace("y:", "") for line in f
                       if line[:1] in "+-0123456789"]
    return target, svs, b, alphas, predictions


def close(a, b, tol):
    return abs(a - b) <= tol * max(abs(a), abs(b), 1e-300)


def main():
    binary = sys.argv[1]
    x, y, xt, _ = prepared("breast_cancer.csv", False)
    x, y, xt = (x[:TRAIN] * 8).round(), y[:TRAIN], (xt[:TEST] * 8).round()
    files(x, y, xt)
    r = marlin(binary, "radial.train", "radial.test")
    p = marlin(binary, "matrix.train", "matrix.test")
    lib = subprocess.run(["svm-train", "-t", "4", "-c", "%.17g" % C, "-e", "1e-9",
                          "matrix.libsvm", "matrix.model"], capture_output=True, text=True,
                         check=True).stdout
    lib_obj = float(re.findall(r"obj = (\S+),", lib)[-1])
    lib_nsv = int(re.findall(r"nSV = (\d+)", lib)[-1])
    ok = close(r[0], p[0], 1e-7) and r[1] == p[1] and close(r[2], p[2], 1e-9)
    ok = ok and len(r[3]) == len(p[3]) and all(close(a, b, 1e-9) for a, b in zip(r[3], p[3]))
    ok = ok and all(close(float(a), float(b), 5e-6) for a, b in zip(r[4], p[4]))
    worst = max(abs(a - b) / max(abs(a), abs(b)) for a, b in zip(r[3] + [r[2]], p[3] + [p[2]]))
    print("largest relative difference of the multipliers and b: %.1e" % worst)
    print("radial      : target %.17g, %d SVs, b %.17g" % r[:3])
    print("precomputed : target %.17g, %d SVs, b %.17g" % p[:3])
    print("predictions as printed equal: %s" % (r[4] == p[4]))
    peer = close(p[0], lib_obj, 1e-6) and p[1] == lib_nsv
    print("svm-train -t 4: obj %.17g, nSV %d  (rel %.1e)"
          % (lib_obj, lib_nsv, abs(p[0] - lib_obj) / abs(lib_obj)))
    ok = ok and peer
    print("all bars met" if ok else "A BAR IS MISSED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
