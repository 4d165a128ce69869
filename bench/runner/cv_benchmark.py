#!/usr/bin/python3
"""10-fold cross-validation on the breast-cancer set with the radial kernel:
marlin against svm-train -v 10 on the same standardised data, with the same C,
gamma and tolerance, timed side by side in one run.

usage: cv_benchmark.py MARLIN DATA_DIR [REPEATS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

C = 1.0
GAMMA = 0.03
TOLERANCE = 0.001
FOLDS = 10


def read_examples(path):
    """Dense rows (target first) of the "@examples" sections of a marlin file."""
    rows, in_examples = [], False
    with open(path) as f:
        for line in f:
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            if text.startswith("@"):
                in_examples = text.split()[0] == "@examples"
                continue
            if in_examples and (text[0].isdigit() or text[0] in "+-."):
                rows.append([float(v) for v in text.split()])
    return np.array(rows)


def standardised(x):
    # The same statistics marlin's own scaling uses: mean and sample deviation.
    mean = x.mean(axis=0)
    dev = x.std(axis=0, ddof=1)
    keep = dev > 0
    return (x[:, keep] - mean[keep]) / dev[keep]


def write_marlin(path, x, y):
    with open(path, "w") as f:
        f.write("@parameters\npattern\nno_scale\n")
        f.write(f"C {C!r}\ncross_validation {FOLDS}\nconvergence_epsilon {TOLERANCE!r}\n")
        f.write("verbosity 2\nkernel_cache 256\n")
        f.write(f"@kernel\ntype radial\ngamma {GAMMA!r}\n")
        f.write(f"@examples\ndimension {x.shape[1]}\n")
        for target, row in zip(y, x):
            f.write(f"{int(target)} " + " ".join(repr(float(v)) for v in row) + "\n")


def write_libsvm(path, x, y):
    with open(path, "w") as f:
        for target, row in zip(y, x):
            items = " ".join(f"{k + 1}:{float(v)!r}" for k, v in enumerate(row))
            f.write(f"{int(target):+d} {items}\n")


def timed(command, cwd):
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=True)
    return time.perf_counter() - start, done.stdout


def marlin_accuracy(output):
    lines = output.splitlines()
    if "-- Test set: --" not in lines:
        return float("nan")
    for line in lines[lines.index("-- Test set: --"):]:
        if line.startswith("Accuracy  : "):
            return 100 * float(line.split(":")[1])
    return float("nan")


def libsvm_accuracy(output):
    for line in output.splitlines():
        if line.startswith("Cross Validation Accuracy = "):
            return float(line.split("=")[1].strip().rstrip("%"))
    return float("nan")


def main():
    marlin, data_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    parts = [read_examples(os.path.join(data_dir, name))
             for name in ("breast_cancer.train", "breast_cancer.test")]
    data = np.vstack(parts)
    y, x = data[:, 0], standardised(data[:, 1:])

    with tempfile.TemporaryDirectory() as work:
        write_marlin(os.path.join(work, "bc.marlin"), x, y)
        write_libsvm(os.path.join(work, "bc.libsvm"), x, y)
        ours = [marlin, "bc.marlin"]
        peer = ["svm-train", "-s", "0", "-t", "2", "-c", repr(C), "-g", repr(GAMMA),
                "-e", repr(TOLERANCE), "-m", "256", "-v", str(FOLDS), "bc.libsvm"]
        marlin_times, peer_times = [], []
        marlin_out = peer_out = ""
        for _ in range(repeats):  # alternate, so both see the same machine load
            t, marlin_out = timed(ours, work)
            marlin_times.append(t)
            t, peer_out = timed(peer, work)
            peer_times.append(t)

    ours_t = statistics.median(marlin_times)
    peer_t = statistics.median(peer_times)
    print(f"breast cancer, {len(y)} examples, {x.shape[1]} attributes, radial gamma {GAMMA}, "
          f"C {C}, tolerance {TOLERANCE}, {FOLDS}-fold cross-validation, median of {repeats} runs")
    print(f"  marlin      {ours_t * 1000:9.1f} ms   CV accuracy {marlin_accuracy(marlin_out):.2f}%")
    print(f"  svm-train   {peer_t * 1000:9.1f} ms   CV accuracy {libsvm_accuracy(peer_out):.2f}%")
    print(f"  time ratio marlin / svm-train = {ours_t / peer_t:.2f}")


if __name__ == "__main__":
    main()
