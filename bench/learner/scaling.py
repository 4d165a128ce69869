#!/usr/bin/python3
"""marlin on 1, 2, 4, 8 threads and every core, against itself and svm-train.

Usage: scaling.py BUILD [--before BUILD2] [--data DIR] [--repeats N]
                  [--cases NAME,...] [--threads 1,2,4,8,0] [--no-peer]

The cases and data are those of run.py. Per case, each round runs marlin once
with every thread count (0: every core), of BUILD2 too when given, and
svm-train once, so that all of them see the same load; the table reports per
build the median wall time of each count, the speedup over that build's one
thread, the parallel efficiency (speedup / threads), marlin's time against
svm-train's and the peak RSS. Every run's standard output (the time table
left out) and ".svm" file must equal the first one-thread run's: a
difference stops the benchmark.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import CASES, CACHE_MB, GAMMA, HERE, SEARCH_CS, marlin_params, timed  # noqa: E402


def without_times(out):
    """stdout without the time table, whose figures differ from run to run."""
    return re.sub(r"^(Time for learning:|init        : |optimizer   : |convergence : |"
                  r"update ws   : |calc ws     : |=============$|all         : ).*\n?", "", out,
                  flags=re.M)


def usable_cores():
    return len(os.sched_getaffinity(0))


def one_case(name, builds, data, work, repeats, counts, peer=True):
    ds, machine, kernel, C, extra, lib_opts = CASES[name]
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    train = os.path.join(d, "train.mar")
    shutil.copy(os.path.join(data, ds + ".train"), train)
    subprocess.run([os.path.join(builds[-1][1], "bench", "learner", "marlin_to_libsvm"), train,
                    os.path.join(d, "train.libsvm")], check=True)
    with open(os.path.join(d, "case.params"), "w") as f:
        f.write(marlin_params(machine, kernel, C, extra))
    searching = any(e.startswith("search_C") for e in extra)
    lib = ["svm-train", "-t", "2" if kernel == "radial" else "0", "-e", "0.001",
           "-m", str(CACHE_MB)] + (["-g", repr(GAMMA)] if kernel == "radial" else []) + lib_opts
    lib_runs = [lib + ["-c", repr(c), "train.libsvm", "model"]
                for c in (SEARCH_CS if searching else [C])] if peer else []
    runs = [(b, n) for b, _ in builds for n in counts]
    times = {r: [] for r in runs}
    rss = {r: 0.0 for r in runs}
    lib_times, lib_rss = [], 0.0
    reference = None
    for _ in range(repeats):
        for n in counts:
            for b, path in builds:
                out, t, r = timed([os.path.join(path, "marlin"), "--threads", str(n),
                                   "case.params", train], d)
                times[(b, n)].append(t)
                rss[(b, n)] = max(rss[(b, n)], r)
                got = without_times(out)
                if os.path.exists(train + ".svm"):
                    with open(train + ".svm") as f:
                        got += f.read()
                if reference is None:
                    reference = got
                elif got != reference:
                    sys.exit("%s: %s with %d threads differs from the first one-thread run"
                             % (name, b, n))
        total = 0.0
        for cmd in lib_runs:
            _, t, r = timed(cmd, d)
            total += t
            lib_rss = max(lib_rss, r)
        lib_times.append(total)
    lib_median = statistics.median(lib_times) if peer else float("nan")
    rows = []
    for b, _ in builds:
        one = statistics.median(times[(b, counts[0])])
        for n in counts:
            threads = n or usable_cores()
            m = statistics.median(times[(b, n)])
            rows.append((name, b, threads, m, one / m, one / m / threads, m / lib_median,
                         rss[(b, n)]))
    return rows, lib_median, lib_rss


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--before", default=None, help="a second build, timed alongside")
    ap.add_argument("--data", default=None)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--cases", default="csvc_radial_20k,csvc_radial_50k,esvr_radial_10k,cv5_radial_5k")
    ap.add_argument("--threads", default="1,2,4,8,0")
    ap.add_argument("--no-peer", action="store_true", help="leave svm-train out (long cases)")
    a = ap.parse_args()
    counts = [int(t) for t in a.threads.split(",")]
    if counts[0] != 1:
        counts.insert(0, 1)
    builds = [("after", os.path.abspath(a.build))]
    if a.before:
        builds.insert(0, ("before", os.path.abspath(a.before)))
    data = os.path.abspath(a.data or os.path.join(builds[-1][1], "bench-data", "learner"))
    if not os.path.exists(os.path.join(data, "classify_50k.train")):
        subprocess.run([sys.executable, os.path.join(HERE, "make_data.py"), data], check=True)
    print("every core: %d threads" % usable_cores())
    print("%-22s %-6s %7s %9s %8s %10s %13s %s" % ("case", "build", "threads", "median s",
                                                   "speedup", "efficiency", "vs svm-train",
                                                   "peak RSS MB"))
    with tempfile.TemporaryDirectory() as work:
        for name in a.cases.split(","):
            rows, lib_median, lib_rss = one_case(name, builds, data, work, a.repeats, counts,
                                                 not a.no_peer)
            for r in rows:
                print("%-22s %-6s %7d %9.2f %8.2f %10.2f %13.2f %.0f" % r, flush=True)
            print("%-22s %-6s %7s %9.2f %8s %10s %13s %.0f" % (name, "svm", "", lib_median, "",
                                                               "", "", lib_rss), flush=True)


if __name__ == "__main__":
    main()
