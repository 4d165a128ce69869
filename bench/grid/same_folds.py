#!/usr/bin/python3
"""Whether the grid's accuracy surface differs from svm-train's beyond the
luck of the folds: both judged on the very same folds, cut here.

Usage: same_folds.py MARLIN [--quick] [--draws N]

For each set and each of N fold draws (RandomState(seed) orders the set;
fold f is then examples floor(f n / 5) .. floor((f + 1) n / 5) - 1):
  - marlin runs its grid on the set in that order with "cv_inorder", so its
    five folds are exactly those;
  - svm-train trains on the other four folds and svm-predict tests fold f,
    for every grid point; the point's accuracy is the mean of the five
    fold accuracies, as marlin averages them.
Reported per set: the largest and the mean difference of the surfaces on
the same folds, and, for contrast, how far two draws of folds move each
program's own surface (draw 1 against draw 2). svm-grid's folds are the
same on every run of one file, so repeating it shows nothing; reordering
the file draws other folds.
Sets and grid as compare_grid.py; `--quick` runs the breast cancer set on a
5 x 5 grid only.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
from compare_grid import cancer, curved, marlin_grid  # noqa: E402
from peer_data import write_libsvm  # noqa: E402

FOLDS = 5


def fold_starts(n):
    return [f * n // FOLDS for f in range(FOLDS + 1)]


def fold_files(d, x, y):
    """The training and test files of each fold, in the libsvm format."""
    starts = fold_starts(len(y))
    files = []
    for f in range(FOLDS):
        test = np.arange(starts[f], starts[f + 1])
        train = np.concatenate([np.arange(0, starts[f]), np.arange(starts[f + 1], len(y))])
        tr, te = os.path.join(d, "fold%d.train" % f), os.path.join(d, "fold%d.test" % f)
        write_libsvm(tr, x[train], y[train])
        write_libsvm(te, x[test], y[test])
        files.append((tr, te, len(test)))
    return files


def peer_fold_accuracy(d, fold, files, log2c, log2g):
    tr, te, size = files[fold]
    tag = "%d_%d_%d" % (fold, log2c, log2g)
    model, out = os.path.join(d, tag + ".model"), os.path.join(d, tag + ".out")
    subprocess.run(["svm-train", "-q", "-c", "%.17g" % 2.0 ** log2c, "-g", "%.17g" % 2.0 ** log2g,
                    "-e", "0.001", "-m", "200", tr, model], check=True, capture_output=True)
    done = subprocess.run(["svm-predict", te, model, out], check=True, capture_output=True,
                          text=True)
    # "Accuracy = 97.3684% (111/114) (classification)"
    correct = int(done.stdout.split("(")[1].split("/")[0])
    os.remove(model)
    os.remove(out)
    return correct / size


def peer_surface(d, x, y, c_range, g_range, jobs=4):
    files = fold_files(d, x, y)
    points = [(c, g) for c in range(c_range[0], c_range[1] + 1)
              for g in range(g_range[0], g_range[1] + 1)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {(p, f): pool.submit(peer_fold_accuracy, d, f, files, *p)
                   for p in points for f in range(FOLDS)}
        return {p: sum(futures[(p, f)].result() for f in range(FOLDS)) / FOLDS for p in points}


def ordered(data, seed):
    x, y = data
    order = np.random.RandomState(seed).permutation(len(y))
    return x[order], y[order]


def one_set(marlin, work, name, data, c_range, g_range, draws):
    gaps, own, peers = [], [], []
    surfaces, peer_surfaces = [], []
    for seed in range(1, draws + 1):
        d = os.path.join(work, "%s_%d" % (name, seed))
        os.makedirs(d)
        x, y = ordered(data, seed)
        ours, _ = marlin_grid(marlin, d, x, y, c_range, g_range, 4, ["cv_inorder"])
        peer = peer_surface(d, x, y, c_range, g_range)
        diff = np.array([abs(ours[k] - peer[k]) for k in peer])
        worst = max(peer, key=lambda k: abs(ours[k] - peer[k]))
        gaps.append(diff.max())
        surfaces.append(ours)
        peer_surfaces.append(peer)
        print("%-14s draw %d, same folds: max |acc diff| %.4f at log2 C %d, log2 gamma %d "
              "(marlin %.4f, svm-train %.4f); mean %.5f; points alike %d of %d"
              % (name, seed, diff.max(), worst[0], worst[1], ours[worst], peer[worst],
                 diff.mean(), int((diff < 1e-6).sum()), len(diff)), flush=True)
    for a, b in zip(surfaces, surfaces[1:]):
        own.append(max(abs(a[k] - b[k]) for k in a))
    for a, b in zip(peer_surfaces, peer_surfaces[1:]):
        peers.append(max(abs(a[k] - b[k]) for k in a))
    if own:
        print("%-14s each program's own surface between two fold draws: max |acc diff| "
              "marlin %s, svm-train %s" % (name, ", ".join("%.4f" % v for v in own),
                                           ", ".join("%.4f" % v for v in peers)))
    return max(gaps)


def main():
    marlin = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    draws = int(sys.argv[sys.argv.index("--draws") + 1]) if "--draws" in sys.argv else 2
    worst = 0
    with tempfile.TemporaryDirectory() as work:
        if quick:
            worst = one_set(marlin, work, "breast_cancer", cancer(), (-2, 2), (-6, -2), draws)
        else:
            worst = max(one_set(marlin, work, "breast_cancer", cancer(), (-5, 5), (-7, 3), draws),
                        one_set(marlin, work, "curved5k", curved(), (-5, 5), (-7, 3), draws))
    print("surfaces on the same folds within 0.01: %s" % ("yes" if worst <= 0.01 else "NO"))
    return 0 if worst <= 0.01 else 1


if __name__ == "__main__":
    sys.exit(main())
