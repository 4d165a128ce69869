"""scipy.sparse's adjacency of the triangles Octave wrote, timed in the same run.

Usage: scipy_adjacency.py TRIANGLES V RUNS. TRIANGLES holds the T x 3
1-based vertex numbers as column-major doubles. Prints the median time of
RUNS builds and the number of stored entries (twice the edges).
"""
import sys
import time

import numpy as np
import scipy.sparse as sparse


def adjacency(t, V):
    a, b, c = t[:, 0], t[:, 1], t[:, 2]
    rows = np.concatenate([a, b, c, b, c, a])
    cols = np.concatenate([b, c, a, a, b, c])
    return sparse.coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(V, V)).tocsr()


def main():
    path, V, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    t = np.fromfile(path, dtype=np.float64).reshape(3, -1).T.astype(np.int64) - 1
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        a = adjacency(t, V)
        times.append(time.perf_counter() - t0)
    print(f"{np.median(times):.6f} {a.nnz}")


if __name__ == "__main__":
    main()
