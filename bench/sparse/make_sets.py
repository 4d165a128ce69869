#!/usr/bin/python3
"""Writes sparse sets shaped like public text and web benchmark sets, in the
index:value format that both marlin (under "format sparse") and svm-train read.

Usage: make_sets.py OUT_DIR NAME [--full] [--seed S]

NAME is one of news20, rcv1, real_sim, url. Each example stores about as
many values as its model, at positions drawn Zipf-like (a few positions are
in most examples, most in few, as words are in text), scattered over the
whole width; values have 5 significant digits, each example scaled to unit
length as text features usually are. Labels are the sign of a planted
weight vector's product with the example, with 3% of them flipped, so that
the set is not separable. Writes NAME.train, NAME.test (4,000 examples, with
labels) and NAME.unlabelled (the test examples without labels).
"""
import os
import sys

import numpy as np

# name: (training examples, full-size training examples, positions, values per example)
SHAPES = {
    "news20": (3000, 19996, 1355191, 450),
    "rcv1": (6000, 20242, 47236, 75),
    "real_sim": (10000, 72309, 20958, 50),
    "url": (10000, 100000, 3231961, 115),
}
TEST_EXAMPLES = 4000


def zipf_positions(rng, width):
    """The cumulative Zipf-like weights of the ranks and a rank -> position map."""
    ranks = np.arange(1, width + 1, dtype=np.float64)
    weights = 1.0 / (ranks + 10.0) ** 1.1
    cumulative = np.cumsum(weights)
    cumulative /= cumulative[-1]
    return cumulative, rng.permutation(width) + 1


def examples(rng, count, per_example, cumulative, position_of, planted):
    rows = []
    labels = np.empty(count)
    for i in range(count):
        m = max(1, rng.poisson(per_example))
        ranks = np.unique(np.searchsorted(cumulative, rng.random(int(m * 1.15) + 2)))
        ranks = ranks[ranks < len(position_of)][:m]
        positions = np.sort(position_of[ranks])
        values = rng.gamma(1.5, 1.0, len(positions))
        values /= np.sqrt(np.dot(values, values))
        values = np.array([float("%.5g" % v) for v in values])
        margin = np.dot(planted[positions - 1], values)
        labels[i] = 1 if margin > 0 else -1
        if rng.random() < 0.03:
            labels[i] = -labels[i]
        rows.append((positions, values))
    return rows, labels


def write(path, rows, labels):
    with open(path, "w") as out:
        for (positions, values), y in zip(rows, labels):
            items = " ".join("%d:%.5g" % (p, v) for p, v in zip(positions, values))
            out.write(("%d " % y if y is not None else "") + items + "\n")


def main():
    out_dir, name = sys.argv[1], sys.argv[2]
    full = "--full" in sys.argv
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 1
    small, large, width, per_example = SHAPES[name]
    rng = np.random.default_rng(seed)
    cumulative, position_of = zipf_positions(rng, width)
    planted = rng.standard_normal(width)
    # Centred labels: frequent positions would otherwise decide most signs.
    planted -= planted.mean()
    train_rows, train_labels = examples(rng, large if full else small, per_example, cumulative,
                                        position_of, planted)
    test_rows, test_labels = examples(rng, TEST_EXAMPLES, per_example, cumulative, position_of,
                                      planted)
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, name + ".train"), train_rows, train_labels)
    write(os.path.join(out_dir, name + ".test"), test_rows, test_labels)
    write(os.path.join(out_dir, name + ".unlabelled"), test_rows, [None] * len(test_rows))


if __name__ == "__main__":
    main()
