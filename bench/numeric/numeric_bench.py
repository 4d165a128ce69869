"""The numeric cores against their peers, side by side in one run.

Usage: numeric_bench.py PROGRAM WORKDIR [--quick]

Every side runs on one thread and is timed by its process CPU time (best of
a few runs), so a busy machine does not tilt the ratios. Results are compared
before any ratio is printed.
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

program, work = sys.argv[1], sys.argv[2]
quick = "--quick" in sys.argv
reps = 1 if quick else 3
rng = np.random.default_rng(20)


def ours(*args):
    out = subprocess.run([program, *map(str, args)], check=True, capture_output=True, text=True)
    return [float(v) for v in out.stdout.split()]


def best_cpu(f, n=reps):
    best = float("inf")
    for _ in range(n):
        t0 = time.process_time()
        f()
        best = min(best, time.process_time() - t0)
    return best


def save(name, a):
    path = os.path.join(work, name)
    np.asfortranarray(a).T.copy().tofile(path)  # column-major doubles
    return path


def octave_best_cpu(setup, call, runs, result):
    """Runs setup, then call `runs` times in Octave: the fastest CPU seconds
    and the values of the expression `result` afterwards."""
    script = (
        f"{setup} best = Inf; for r = 1:{runs}; t = cputime; {call}; best = min(best, cputime - t); end;"
        f"printf('%.6f\\n', best); printf('%.17g\\n', {result});"
    )
    out = subprocess.run(["octave-cli", "--norc", "--no-history", "-q", "--eval", script],
                         check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), np.array([float(v) for v in out[1:]])


def octave_svd_seconds(path, m, n, runs):
    """Octave's svd (LAPACK) on the same data: CPU seconds and singular values."""
    return octave_best_cpu(
        f"fid = fopen('{path}'); X = reshape(fread(fid, Inf, 'double'), {m}, {n}); fclose(fid);",
        "[U, S, V] = svd(X)", runs, "svd(X)")


def report(name, ours_s, peer_s, peer):
    print(f"{name:44s} ours {ours_s:9.4f} s   {peer:22s} {peer_s:9.4f} s   ratio {ours_s / peer_s:6.2f}")


blas = os.environ.get("NUMERIC_BENCH_BLAS", "installed BLAS")
print(f"peers use: {blas}")

# factor_svd with full U and V against Octave's svd.
svd_shapes = [(500, 300)] + ([] if quick else [(1000, 1000)])
for m, n in svd_shapes:
    x = rng.standard_normal((m, n))
    path = save(f"svd_{m}x{n}.bin", x)
    out_path = os.path.join(work, "svd_out.bin")
    runs = reps if m * n < 500000 else 1
    t_ours = ours("svd", path, m, n, runs, out_path)[0]
    res = np.fromfile(out_path)
    p = min(m, n)
    s, u, v = res[:p], res[p:p + m * m].reshape(m, m, order="F"), res[p + m * m:].reshape(n, n, order="F")
    sm = np.zeros((m, n))
    sm[:p, :p] = np.diag(s)
    err = np.linalg.norm(u @ sm @ v.T - x) / np.linalg.norm(x)
    t_oct, s_oct = octave_svd_seconds(path, m, n, runs)
    sv_err = np.max(np.abs(np.sort(s)[::-1] - s_oct)) / np.linalg.norm(x)
    assert err < 1e-12 and sv_err < 1e-12, (err, sv_err)
    report(f"factor_svd {m}x{n} (U, V full)", t_ours, t_oct, "octave svd")

# gram_matrix against X.T @ X.
m, n = (10000, 200)
x = rng.standard_normal((m, n))
path = save("gram.bin", x)
out_path = os.path.join(work, "gram_out.bin")
t_ours = ours("gram", path, m, n, reps, out_path)[0]
g = np.fromfile(out_path).reshape(n, n, order="F")
xf = np.asfortranarray(x)
t_np = best_cpu(lambda: xf.T @ xf)
assert np.allclose(g, xf.T @ xf, rtol=1e-12, atol=1e-9) and np.array_equal(g, g.T)
report(f"gram_matrix {m}x{n}", t_ours, t_np, "numpy X.T @ X")

# range_statistics against numpy's min, max and mean.
count = 10_000_000 if quick else 50_000_000
x = rng.standard_normal(count)
path = save("range.bin", x)
out_path = os.path.join(work, "range_out.bin")
t_ours = ours("range", path, count, reps, out_path)[0]
r = np.fromfile(out_path)
t_np = best_cpu(lambda: (x.min(), x.max(), x.mean()))
assert r[0] == x.min() and r[1] == x.max() and abs(r[2] - x.mean()) < 1e-12
assert r[3] == np.argmin(x) + 1 and r[4] == np.argmax(x) + 1
report(f"range_statistics {count:.0e} doubles", t_ours, t_np, "numpy min+max+mean")

# With the variance (mode 1, Welford's running mean) against numpy's min,
# max, mean and var on the same data.
t_ours = ours("range", path, count, reps, out_path, 1)[0]
r = np.fromfile(out_path)
t_np = best_cpu(lambda: (x.min(), x.max(), x.mean(), x.var()))
assert r[0] == x.min() and r[1] == x.max() and abs(r[2] - x.mean()) < 1e-12
assert abs(r[5] - x.var(ddof=1)) < 1e-9 * x.var()
report(f"range_statistics {count:.0e} doubles, variance", t_ours, t_np, "numpy min+max+mean+var")

# The same call as a user makes it, range_stats (X, 1) in Octave (CPU time).
modules = os.environ.get("NUMERIC_BENCH_MODULES", "")
if modules and os.path.exists(os.path.join(modules, "range_stats.mex")):
    t_octave, r_octave = octave_best_cpu(
        f"addpath('{modules}'); fid = fopen('{path}'); X = fread(fid, Inf, 'double'); fclose(fid);",
        "R = range_stats(X, 1)", reps, "R")
    assert np.array_equal(r_octave, r), (r_octave, r)
    report(f"range_stats (X, 1) in Octave, {count:.0e}", t_octave, t_np, "numpy min+max+mean+var")

# pair_signs: bytes written per second against memset of the same size.
m, n = (2000, 500) if not quick else (2000, 100)
x = rng.integers(0, 50, size=(m, n)).astype(float)
path = save("pairs.bin", x)
t_pairs, t_memset, rate, memset_rate = ours("pairs", path, m, n, reps)
print(f"{'pair_signs %dx%d along dim 2' % (m, n):44s} {rate / 1e9:6.2f} GB/s written, memset {memset_rate / 1e9:6.2f} GB/s"
      f"   ratio {t_pairs / t_memset:6.2f}")
