#!/usr/bin/python3
"""marlin against svm-train on wide sparse sets, side by side in one run.

Usage: compare.py MARLIN WORK_DIR [--full] [--sets a,b] [--repeats N] [--threads N,M]
                  [--reader READ_SPARSE_BENCH] [--kernels dot,radial]

For each set made by make_sets.py (news20, rcv1, real_sim, url; --full: the
public training sizes) and kernel (dot; rcv1 radial too): both programs train
on the same index:value file with C 1, tolerance 1e-3, no scaling and a 100 MB
kernel cache (marlin "format sparse", "no_scale", "convergence_epsilon
0.001", "kernel_cache 100"; svm-train -c 1 -e 0.001 -m 100). The training
runs alternate, `repeats` times each (3 by default), and the ratio of the
median wall times and of the peak resident sizes is printed, marlin on each
thread count asked for (1 and 8 by default) against svm-train's one. Then
both predict the same 4,000 test examples (marlin the unlabelled copy) and
the sign agreement and the relative difference of the dual objectives are
printed. Exit status 1 when a bar is missed: time <= 1x on one thread and
<= 0.2x on 8, peak RSS <= svm-train's + 10%, labels agree on >= 99.5%,
objectives within 1e-3.

With --reader (bench/sparse/read_sparse_bench), the reading time of each
training file as a run reads it is compared with svm-train's time on the
same file with a tolerance no training can reach (-e 1e9: it reads, sets up
and writes an empty model), an upper bound of its reading time; the bar is
marlin's time at most svm-train's.
"""
import os
import re
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))


def measured(args, cwd, env=None):
    """Runs args; returns (standard output, wall seconds, peak RSS in MB)."""
    start = time.monotonic()
    with open(os.path.join(cwd, "run.out"), "w") as out:
        proc = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    if status != 0:
        sys.exit("failed (%d): %s" % (status, " ".join(args)))
    with open(os.path.join(cwd, "run.out")) as f:
        return f.read(), seconds, usage.ru_maxrss / 1024.0


def parameters(path, kernel, gamma):
    lines = ["@parameters", "pattern", "no_scale", "C 1", "convergence_epsilon 0.001",
             "kernel_cache 100", "format sparse", "verbosity 2", "@kernel"]
    lines += ["type radial", "gamma %r" % gamma] if kernel == "radial" else ["type dot"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def marlin_env(threads):
    env = dict(os.environ)
    env["MARLIN_THREADS"] = str(threads)
    return env


def one_set(marlin, work, name, kernel, repeats, thread_counts):
    d = os.path.join(work, "%s_%s" % (name, kernel))
    os.makedirs(d, exist_ok=True)
    train = os.path.join(work, name + ".train")
    gamma = 1.0
    parameters(os.path.join(d, "run.par"), kernel, gamma)
    lib = ["svm-train", "-t", "2" if kernel == "radial" else "0", "-c", "1", "-e", "0.001",
           "-m", "100"] + (["-g", repr(gamma)] if kernel == "radial" else []) + [train, "model"]
    mine = [marlin, "run.par", train]
    times = {t: [] for t in thread_counts}
    rss = {t: [] for t in thread_counts}
    lib_times, lib_rss = [], []
    for _ in range(repeats):
        out, s, m = measured(lib, d)
        lib_times.append(s)
        lib_rss.append(m)
        lib_obj = float(re.findall(r"obj = ([-+0-9.eE]+)", out)[-1])
        for t in thread_counts:
            out, s, m = measured(mine, d, marlin_env(t))
            times[t].append(s)
            rss[t].append(m)
            mar_obj = float(re.findall(r"Target function: ([-+0-9.eE]+)", out)[-1])
    # Agreement: both predict the same test examples.
    test = os.path.join(work, name + ".test")
    unlabelled = os.path.join(work, name + ".unlabelled")
    measured(["svm-predict", test, "model", "lib.pred"], d)
    measured([marlin, "run.par", train, unlabelled], d, marlin_env(max(thread_counts)))
    with open(os.path.join(d, "lib.pred")) as f:
        lib_labels = [float(line) for line in f if line.strip()]
    with open(unlabelled + ".pred") as f:
        rows = [line for line in f if line[:1] in "0123456789-+" or "y:" in line]
    mar_labels = [float(re.search(r"y:([-+0-9.eE]+)", line).group(1)) for line in rows]
    agree = sum((a > 0) == (b > 0) for a, b in zip(lib_labels, mar_labels)) / len(lib_labels)
    rel = abs(mar_obj - lib_obj) / abs(lib_obj)
    lib_time = statistics.median(lib_times)
    lib_peak = statistics.median(lib_rss)
    ok = agree >= 0.995 and rel <= 1e-3 and len(mar_labels) == len(lib_labels)
    cells = []
    for t in thread_counts:
        ratio = statistics.median(times[t]) / lib_time
        peak = statistics.median(rss[t])
        bar = 1.0 if t == 1 else 0.2
        ok = ok and ratio <= bar and peak <= 1.1 * lib_peak
        cells.append("%d thr: time %.2f, RSS %.0f/%.0f MB" % (t, ratio, peak, lib_peak))
    print("%-16s svm-train %6.2f s  %s  labels agree %.4f  objective rel %.1e  %s"
          % ("%s %s" % (name, kernel), lib_time, "  ".join(cells), agree, rel,
             "ok" if ok else "MISSED"), flush=True)
    return ok


def reading(reader, work, name, repeats):
    train = os.path.join(work, name + ".train")
    mine, lib = [], []
    for _ in range(repeats):
        mine.append(measured([reader, train], work)[1])
        lib.append(measured(["svm-train", "-t", "0", "-e", "1e9", train, "read.model"], work)[1])
    ratio = statistics.median(mine) / statistics.median(lib)
    print("%-16s reading: marlin %.3f s, svm-train %.3f s, ratio %.2f  %s"
          % (name, statistics.median(mine), statistics.median(lib), ratio,
             "ok" if ratio <= 1 else "MISSED"), flush=True)
    return ratio <= 1


def main():
    marlin, work = sys.argv[1], sys.argv[2]
    args = sys.argv[3:]
    full = "--full" in args
    sets = args[args.index("--sets") + 1].split(",") if "--sets" in args else \
        ["news20", "rcv1", "real_sim", "url"]
    repeats = int(args[args.index("--repeats") + 1]) if "--repeats" in args else 3
    thread_counts = [int(t) for t in args[args.index("--threads") + 1].split(",")] \
        if "--threads" in args else [1, 8]
    ok = True
    for name in sets:
        if not os.path.exists(os.path.join(work, name + ".train")):
            subprocess.check_call(["/usr/bin/python3", os.path.join(here, "make_sets.py"), work,
                                   name] + (["--full"] if full else []))
        if "--reader" in args:
            ok = reading(args[args.index("--reader") + 1], work, name, max(repeats, 5)) and ok
        kernels = ["dot", "radial"] if name == "rcv1" else ["dot"]
        if "--kernels" in args:
            kernels = [k for k in kernels if k in args[args.index("--kernels") + 1].split(",")]
        for kernel in kernels:
            ok = one_set(marlin, work, name, kernel, repeats, thread_counts) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
