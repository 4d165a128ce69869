#!/usr/bin/python3
"""marlin on 1, 2, 4, 8 ... threads against its own one thread, side by side.

Usage: threads.py BUILD [--before BUILD2] [--data DIR] [--repeats N]
                  [--cases NAME,...] [--threads 1,2,4,8]

The cases are those of run.py (same parameters, 200 MB cache, training
only). Runs alternate thread counts (and builds) within each repeat; the
table gives per case and build the median wall time of each count, the
speedup over the same build's one thread, the parallel efficiency
(speedup / threads) and the peak RSS. Every run's output (stdout without
the time table, and the model file) is compared with the first build's
one-thread run: "identical" or the runs that differ.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402


def without_times(text):
    out, skip = [], False
    for line in text.splitlines():
        if line.startswith("Time for learning"):
            skip = True
        if skip and line.startswith("Saving trained"):
            skip = False
        if not skip:
            out.append(line)
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--before", default=None)
    ap.add_argument("--data", default=None)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--cases", default="csvc_radial_10k,csvc_radial_20k,esvr_radial_10k")
    ap.add_argument("--threads", default="1,2,4,8")
    a = ap.parse_args()
    builds = [("after", os.path.abspath(a.build))]
    if a.before:
        builds.insert(0, ("before", os.path.abspath(a.before)))
    counts = [int(t) for t in a.threads.split(",")]
    if 1 not in counts:
        counts.insert(0, 1)
    data = os.path.abspath(a.data or os.path.join(builds[-1][1], "bench-data", "learner"))
    if not os.path.exists(os.path.join(data, "classify_50k.train")):
        run.subprocess.run([sys.executable, os.path.join(run.HERE, "make_data.py"), data], check=True)
    print("%-18s %-7s %s" % ("case", "build", "  ".join("%-22s" % ("%d thr: s  x  eff" % t)
                                                         for t in counts)) + "  RSS MB 1/max  output")
    with tempfile.TemporaryDirectory() as work:
        for name in a.cases.split(","):
            ds, machine, kernel, C, extra, _ = run.CASES[name]
            d = os.path.join(work, name)
            os.makedirs(d)
            train = os.path.join(d, "train.mar")
            shutil.copy(os.path.join(data, ds + ".train"), train)
            with open(os.path.join(d, "case.params"), "w") as f:
                f.write(run.marlin_params(machine, kernel, C, extra))
            times = {(b, t): [] for b, _ in builds for t in counts}
            rss = {(b, t): [] for b, _ in builds for t in counts}
            reference, differing = None, []
            for rep in range(a.repeats):
                for t in counts:
                    for b, path in builds:
                        cmd = [os.path.join(path, "marlin"), "--threads", str(t), "case.params", train]
                        out, wall, peak = run.timed(cmd, d)
                        times[(b, t)].append(wall)
                        rss[(b, t)].append(peak)
                        model = train + ".svm"
                        got = without_times(out)
                        if os.path.exists(model):
                            with open(model) as f:
                                got += "\n" + f.read()
                        if reference is None:
                            reference = got
                        elif got != reference and (b, t) not in differing:
                            differing.append((b, t))
            for b, _ in builds:
                one = statistics.median(times[(b, 1)])
                cells = []
                for t in counts:
                    m = statistics.median(times[(b, t)])
                    cells.append("%-22s" % ("%7.2f %5.2f %4.2f" % (m, one / m, one / m / t)))
                same = [x for x in differing if x[0] == b]
                print("%-18s %-7s %s  %4.0f/%-6.0f  %s" % (
                    name, b, "  ".join(cells), max(rss[(b, 1)]), max(max(rss[(b, t)]) for t in counts),
                    "identical" if not same else "differs: " + ",".join("%d" % t for _, t in same)),
                    flush=True)


if __name__ == "__main__":
    main()
