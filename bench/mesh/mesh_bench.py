"""The mesh functions against scipy, side by side on the same icospheres.

  vertex_adjacency  vs  scipy.sparse adjacency of the same triangles
  adjacency_pack / adjacency_unpack  vs  a plain copy of as many bytes
  vertex_locate  vs  a search of all triangles, and vs scipy's cKDTree over
                 triangle centroids plus an exact containment test

Usage: mesh_bench.py PROGRAM [REPEATS]. Prints ratios (peer time / ours).
The search of all triangles is timed on every 41st target (one thread) and
run on all of them on MESH_BENCH_THREADS threads (default 6; 0 keeps to the
timed ones) to check every answer.
"""
import os
import sys
import tempfile
import time
import subprocess

import numpy as np
import scipy.sparse as sparse
from scipy.spatial import cKDTree


def icosphere(level):
    g = (1 + 5 ** 0.5) / 2
    p = np.array([[-1, g, 0], [1, g, 0], [-1, -g, 0], [1, -g, 0], [0, -1, g], [0, 1, g],
                  [0, -1, -g], [0, 1, -g], [g, 0, -1], [g, 0, 1], [-g, 0, -1], [-g, 0, 1]], float)
    p /= np.linalg.norm(p, axis=1)[:, None]
    t = np.array([[0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11], [1, 5, 9],
                  [5, 11, 4], [11, 10, 2], [10, 7, 6], [7, 1, 8], [3, 9, 4], [3, 4, 2],
                  [3, 2, 6], [3, 6, 8], [3, 8, 9], [4, 9, 5], [2, 4, 11], [6, 2, 10],
                  [8, 6, 7], [9, 8, 1]])
    for _ in range(level):
        n, T = len(p), len(t)
        e = np.sort(np.concatenate([t[:, [0, 1]], t[:, [1, 2]], t[:, [2, 0]]]), axis=1)
        u, j = np.unique(e, axis=0, return_inverse=True)
        j = j.ravel()
        mid = p[u[:, 0]] + p[u[:, 1]]
        p = np.concatenate([p, mid / np.linalg.norm(mid, axis=1)[:, None]])
        ab, bc, ca = n + j[:T], n + j[T:2 * T], n + j[2 * T:]
        t = np.concatenate([np.stack([t[:, 0], ab, ca], 1), np.stack([t[:, 1], bc, ab], 1),
                            np.stack([t[:, 2], ca, bc], 1), np.stack([ab, bc, ca], 1)])
    return p, t


def rotation(angle):
    k = np.array([1.0, 2.0, 3.0]) / np.sqrt(14.0)
    K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.eye(3) + np.sin(angle) * K + (1 - np.cos(angle)) * K @ K


def best_of(repeats, f):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        out = f()
        best = min(best, time.perf_counter() - t0)
    return best, out


def run(program, *args):
    out = subprocess.run([program, *map(str, args)], check=True, capture_output=True, text=True)
    return {k: float(v) for k, v in (line.split() for line in out.stdout.splitlines())}


def write(path, a):
    np.asfortranarray(a, dtype=np.float64).ravel(order="F").tofile(path)


def scipy_adjacency(t, V):
    a, b, c = t[:, 0], t[:, 1], t[:, 2]
    rows = np.concatenate([a, b, c, b, c, a])
    cols = np.concatenate([b, c, a, a, b, c])
    return sparse.coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(V, V)).tocsr()


def rings_of(stream, V):
    out, at = [], 0
    for _ in range(V):
        n = int(stream[at])
        out.append(stream[at + 1:at + 1 + n])
        at += n + 1
    return out


def least_weights(x, s, t, cand):
    """Least barycentric weight of the ray through each x in candidate triangles
    cand (one row of indices per target); -inf where the plane is behind."""
    a, b, c = s[t[cand, 0]], s[t[cand, 1]], s[t[cand, 2]]
    xb = x[:, None, :]
    w0 = np.einsum("ijk,ijk->ij", xb, np.cross(b, c))
    w1 = np.einsum("ijk,ijk->ij", xb, np.cross(c, a))
    w2 = np.einsum("ijk,ijk->ij", xb, np.cross(a, b))
    pn = w0 + w1 + w2
    n0 = np.einsum("ijk,ijk->ij", a, np.cross(b - a, c - a))
    least = np.minimum(np.minimum(w0, w1), w2) / pn
    return np.where(pn * n0 > 0, least, -np.inf)


def kdtree_locate(x, s, t, k=8):
    """cKDTree over triangle centroids, then the exact test on the k nearest;
    targets without a containing candidate are retried with more."""
    tree = cKDTree((s[t[:, 0]] + s[t[:, 1]] + s[t[:, 2]]) / 3)
    found = np.zeros(len(x), dtype=np.int64)
    todo = np.arange(len(x))
    while len(todo) and k <= len(t):
        _, cand = tree.query(x[todo], k=k)
        w = least_weights(x[todo], s, t, cand)
        pick = np.argmax(w, axis=1)
        ok = w[np.arange(len(todo)), pick] >= -1e-9
        found[todo[ok]] = cand[np.arange(len(todo)), pick][ok] + 1
        todo = todo[~ok]
        k *= 4
    return found


def agree(x, s, t, a, b):
    """Same triangle, or (on an edge) both contain the target within 1e-9."""
    same = a == b
    both = (a > 0) & (b > 0)
    idx = np.where(~same & both)[0]
    if len(idx):
        wa = least_weights(x[idx], s, t, (a[idx] - 1)[:, None])[:, 0]
        wb = least_weights(x[idx], s, t, (b[idx] - 1)[:, None])[:, 0]
        same[idx] = (wa >= -1e-9) & (wb >= -1e-9)
    return int(np.count_nonzero(same)), len(a)


def main():
    program = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    big_p, big_t = icosphere(7)
    mid_p, mid_t = icosphere(6)
    mid_p = mid_p @ rotation(0.7).T
    V = len(big_p)
    with tempfile.TemporaryDirectory() as d:
        f = lambda name: os.path.join(d, name)
        write(f("big_t"), big_t + 1)
        write(f("big_p"), big_p)
        write(f("mid_t"), mid_t + 1)
        write(f("mid_p"), mid_p)

        print(f"vertex_adjacency: {V} vertices, {len(big_t)} triangles")
        ours = run(program, "adjacency", f("big_t"), len(big_t), V, f("rings"), repeats)
        peer, csr = best_of(repeats, lambda: scipy_adjacency(big_t, V))
        rings = rings_of(np.fromfile(f("rings"), dtype=np.uint32), V)
        same = all(np.array_equal(np.sort(r), csr.indices[csr.indptr[v]:csr.indptr[v + 1]])
                   for v, r in enumerate(rings))
        print(f"  neighbour sets equal to scipy's: {same}")
        print(f"  scipy.sparse {peer:.4f} s; core {ours['core']:.4f} s, through our host "
              f"{ours['host']:.4f} s")
        print(f"  ratio scipy/core {peer / ours['core']:.2f}x, scipy/host {peer / ours['host']:.2f}x")

        s = run(program, "stream", f("big_t"), len(big_t), V, repeats)
        print(f"adjacency_pack / adjacency_unpack: {int(s['words'])} words, round trip equal: "
              f"{bool(s['round_trip_equal'])}")
        for name in ("pack", "unpack", "host_pack", "host_unpack"):
            print(f"  {name:12s} {s[name]:.5f} s = {s[name] / s['copy']:.1f}x a plain copy "
                  f"({s['copy'] * 1e3:.3f} ms)")

        P = len(big_p)
        print(f"vertex_locate: {P} targets on a rotated {len(mid_p)}-vertex sphere")
        loc = run(program, "locate", f("big_p"), P, f("mid_p"), len(mid_p), f("mid_t"),
                  len(mid_t), f("found"), repeats)
        found = np.fromfile(f("found"), dtype=np.float64).astype(np.int64)
        stride = 41
        threads = int(os.environ.get("MESH_BENCH_THREADS", "6"))
        br = run(program, "brute", f("big_p"), P, f("mid_p"), len(mid_p), f("mid_t"),
                 len(mid_t), stride, f("brute"), threads)
        brute = np.fromfile(f("brute"), dtype=np.float64).astype(np.int64)
        kd_time, kd = best_of(repeats, lambda: kdtree_locate(big_p, mid_p, mid_t))
        sub = np.where(brute >= 0)[0]
        n1, m1 = agree(big_p[sub], mid_p, mid_t, found[sub], brute[sub])
        n3, _ = agree(big_p[sub], mid_p, mid_t, kd[sub], brute[sub])
        n2, m2 = agree(big_p, mid_p, mid_t, found, kd)
        print(f"  agreement with the search of all triangles: ours {n1}/{m1}, cKDTree {n3}/{m1}")
        print(f"  agreement with cKDTree + containment: {n2}/{m2}; not found: "
              f"{int(np.count_nonzero(found == 0))}")
        per_brute = br["brute"] / br["brute_targets"]
        per_ours = loc["core"] / P
        print(f"  core {loc['core']:.4f} s, through our host {loc['host']:.4f} s; "
              f"all triangles {per_brute * P:.1f} s (extrapolated from {int(br['brute_targets'])})"
              f"; cKDTree {kd_time:.4f} s")
        print(f"  ratio all-triangles/core {per_brute / per_ours:.0f}x, cKDTree/core "
              f"{kd_time / loc['core']:.2f}x, cKDTree/host {kd_time / loc['host']:.2f}x")


if __name__ == "__main__":
    main()
