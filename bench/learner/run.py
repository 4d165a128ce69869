#!/usr/bin/python3
"""marlin against LIBSVM's svm-train on the same problems, side by side.

Usage: run.py BUILD [--data DIR] [--repeats N] [--cases NAME,...] [--threads N]
              [--speedup N,...] [--count-build COUNT_BUILD] [--count-lib]

BUILD holds marlin and bench/learner/marlin_to_libsvm (configure with
-DMARLIN_BENCH=ON). DIR holds the sets of make_data.py (made when missing).
Both programs get bit-identical numbers (the LIBSVM files are written from
marlin's own parse), the same C, kernel parameters, tolerance 1e-3 and a
200 MB cache; marlin reads its data with "no_scale". Runs alternate
marlin, svm-train, marlin, ... and the table reports per case the two
objectives (marlin's target function against svm-train's obj; for
distribution estimation the two are on different scales and are shown as
they are), the support vector counts, the agreement of the
test predictions, the median wall-time ratio marlin / svm-train and both
peak resident sizes. The timed runs train only, as svm-train does; the
test set is predicted in one more, untimed run.

Multi-class (case multiclass_radial_10k: 10 classes, one machine per pair):
the objective column shows the worst relative difference of the pair
objectives, the SV column the distinct support vectors, the agreement the
share of equal predicted labels.

Small sets (case small_sets): every set of SMALL_SETS with each kernel and
each C of SMALL_CS, one process each, both programs timed side by side as
above; the time column is the sum of marlin's medians over the sum of
svm-train's, the objective column the worst single ratio, the RSS column the
largest peaks.

Threads: with --speedup N,M,... (and always for the cases of SPEEDUP) each
repeat also runs marlin with --threads N, M, ...; the thread column gives per
count the median wall time of marlin's one-thread runs over that of the
N-thread runs (the speedup), the N-thread time against svm-train's and the
N-thread peak RSS, with "same" when every run printed the same statistics.

Kernel values computed: with --count-build (a build configured with
-DMARLIN_COUNT_VALUES=ON) marlin's count of each case is reported, and with
--count-lib svm-train's, as the number of calls of its dot product counted by
a uprobe (perf probe; root only and slow, about 6 us per value).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE_MB = 200
GAMMA = 0.02

# name: (data set, machine, kernel, C, extra marlin lines, svm-train options)
CASES = {
    "csvc_radial_5k": ("classify_5k", "pattern", "radial", 1.0, [], ["-s", "0"]),
    "csvc_radial_10k": ("classify_10k", "pattern", "radial", 1.0, [], ["-s", "0"]),
    "csvc_radial_20k": ("classify_20k", "pattern", "radial", 1.0, [], ["-s", "0"]),
    "csvc_radial_50k": ("classify_50k", "pattern", "radial", 1.0, [], ["-s", "0"]),
    "csvc_dot_5k": ("classify_5k", "pattern", "dot", 1.0, [], ["-s", "0"]),
    "esvr_radial_10k": ("regress_10k", "regression", "radial", 1.0, ["epsilon 0.1"],
                        ["-s", "3", "-p", "0.1"]),
    "oneclass_radial_10k": ("oneclass_10k", "distribution", "radial", 1.0, ["nu 1000"],
                            ["-s", "2", "-n", "0.1"]),
    "cv5_radial_5k": ("classify_5k", "pattern", "radial", 1.0, ["cv 5"], ["-s", "0", "-v", "5"]),
    "cv10_radial_5k": ("classify_5k", "pattern", "radial", 1.0, ["cv 10"],
                       ["-s", "0", "-v", "10"]),
    "searchC_radial_5k": ("classify_5k", "pattern", "radial", 0.5,
                          ["cv 5", "search_C m", "Cmin 0.5", "Cmax 2", "Cdelta 2"],
                          ["-s", "0", "-v", "5"]),
    "real_cancer_radial": ("breast_cancer", "pattern", "radial", 1.0, [], ["-s", "0"]),
    "real_cancer_dot": ("breast_cancer", "pattern", "dot", 1.0, [], ["-s", "0"]),
    "real_boston_radial": ("boston", "regression", "radial", 1.0, ["epsilon 0.1"],
                           ["-s", "3", "-p", "0.1"]),
    "real_boston_dot": ("boston", "regression", "dot", 1.0, ["epsilon 0.1"],
                        ["-s", "3", "-p", "0.1"]),
    "multiclass_radial_10k": ("classes10_10k", "multiclass", "radial", 1.0, [], ["-s", "0"]),
    "real_digits_radial": ("digits", "multiclass", "radial", 1.0, [], ["-s", "0"]),
}
# The small real sets of make_data.py, by the machine that trains them.
SMALL_SETS = [("iris", "multiclass"), ("wine", "multiclass"), ("breast_cancer", "pattern"),
              ("boston", "regression"), ("diabetes", "regression"),
              ("linnerud_weight", "regression"), ("linnerud_waist", "regression"),
              ("linnerud_pulse", "regression")]
SMALL_CS = [0.1, 1.0, 10.0]
SUITES = {"small_sets": [(ds, machine, kernel, C) for ds, machine in SMALL_SETS
                         for kernel in ("radial", "dot") for C in SMALL_CS]}
DEFAULT = [c for c in CASES if c != "csvc_radial_50k"] + list(SUITES)
SEARCH_CS = [0.5, 1.0, 2.0]
# Cases whose marlin runs are also timed on these thread counts.
SPEEDUP = {"multiclass_radial_10k": [8]}
PAIR = re.compile(r"^Pair (\S+) vs (\S+): .*target function (\S+)$", re.M)


def timed(cmd, cwd, env=None):
    """Runs cmd; returns (stdout, wall seconds, peak RSS in MB). The peak is
    measured by /usr/bin/time, whose own child is the program alone (a child
    forked from Python would count Python's pages too)."""
    rss_file = os.path.join(cwd, "rss.txt")
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + cmd, cwd=cwd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (" ".join(cmd), p.stdout[-2000:]))
    with open(rss_file) as f:
        rss_kb = float(f.read().split()[-1])
    return p.stdout, wall, rss_kb / 1024.0


def marlin_params(machine, kernel, C, extra):
    lines = ["@parameters", machine, "no_scale", "C %.17g" % C, "convergence_epsilon 0.001",
             "kernel_cache %d" % CACHE_MB] + extra + ["@kernel"]
    lines += ["type radial", "gamma %.17g" % GAMMA] if kernel == "radial" else ["type dot"]
    return "\n".join(lines) + "\n"


def predict_file(test, path):
    """The test set without its targets: "format x" and the attribute fields."""
    with open(test) as f, open(path, "w") as out:
        for line in f:
            if line.startswith("@examples"):
                out.write(line + "format x\n")
            elif line.startswith(("dimension", "number")):
                out.write(line)
            else:
                out.write(line.split(" ", 1)[1])


def read_pred(path):
    values = []
    with open(path) as f:
        for line in f:
            t = line.split()
            if t and (t[0][0].isdigit() or t[0][0] in "+-."):
                values.append(float(t[-1]))
    return np.array(values)


def count_values(counting, marlin_cmd, lib_runs, d):
    """ "marlin/svm-train" kernel values of one run of each (svm-train's as
    "?" unless asked for)."""
    count_build, count_lib = counting
    mar = "?"
    if count_build:
        p = subprocess.run([os.path.join(count_build, "marlin")] + marlin_cmd[1:], cwd=d,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        found = re.findall(r"kernel values computed: (\d+)", p.stderr)
        mar = "%.1fM" % (int(found[-1]) / 1e6) if found else "?"
    lib = "?"
    if count_lib:
        total = 0
        for cmd in lib_runs:
            p = subprocess.run(["perf", "stat", "-x,", "-e", "probe_libsvm:marlin_bench_dot"] + cmd,
                               cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            for line in p.stderr.splitlines():
                if "probe_libsvm:marlin_bench_dot" in line and line.split(",")[0].isdigit():
                    total += int(line.split(",")[0])
        lib = "%.1fM" % (total / 1e6)
    return "%s/%s" % (mar, lib)


def add_dot_probe():
    """A uprobe on the dot product of svm-train's library."""
    lib = subprocess.run(["sh", "-c", "ldd $(command -v svm-train) | awk '/libsvm/ {print $3}'"],
                         capture_output=True, text=True).stdout.strip()
    syms = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True,
                          text=True).stdout
    addr = [ln.split()[0] for ln in syms.splitlines() if ln.endswith("_ZN6Kernel3dotEPK8svm_nodeS2_")]
    if not addr:
        sys.exit("no dot product symbol in " + lib)
    subprocess.run(["perf", "probe", "-q", "-d", "probe_libsvm:marlin_bench_dot"],
                   capture_output=True)
    subprocess.run(["perf", "probe", "-q", "-x", lib, "-a", "marlin_bench_dot=0x" + addr[0]],
                   check=True)


def multiclass_objectives(mar_out, lib_out, model):
    """The worst relative difference of the pair objectives, svm-train's
    taken in the pair order of its model's "label" line."""
    with open(model) as f:
        labels = [float(v) for v in re.search(r"^label (.*)$", f.read(), re.M).group(1).split()]
    order = [frozenset((a, b)) for i, a in enumerate(labels) for b in labels[i + 1:]]
    lib = dict(zip(order, (float(v) for v in re.findall(r"obj = ([-+0-9.eE]+)", lib_out))))
    mar = {frozenset((float(a), float(b))): float(t) for a, b, t in PAIR.findall(mar_out)}
    if set(mar) != set(lib):
        return "pairs differ (%d/%d)" % (len(mar), len(lib))
    worst = max(abs(mar[p] - lib[p]) / abs(lib[p]) for p in lib)
    return "%d pairs, worst rel %.1e" % (len(lib), worst)


def case_commands(spec, build, data, d, threads):
    """Writes a case's files into d; returns marlin's command, svm-train's
    runs and the training and test files."""
    ds, machine, kernel, C, extra, lib_opts = spec
    os.makedirs(d, exist_ok=True)
    train, test = os.path.join(data, ds + ".train"), os.path.join(data, ds + ".test")
    for src, dst in ((train, "train.libsvm"), (test, "test.libsvm")):
        subprocess.run([os.path.join(build, "bench", "learner", "marlin_to_libsvm"), src,
                        os.path.join(d, dst)], check=True)
    with open(os.path.join(d, "case.params"), "w") as f:
        f.write(marlin_params(machine, kernel, C, extra))
    searching = any(e.startswith("search_C") for e in extra)
    marlin_cmd = [os.path.join(build, "marlin"), "case.params", train]
    if threads:
        marlin_cmd[1:1] = ["--threads", str(threads)]
    lib = ["svm-train", "-t", "2" if kernel == "radial" else "0", "-e", "0.001",
           "-m", str(CACHE_MB)] + (["-g", repr(GAMMA)] if kernel == "radial" else []) + lib_opts
    lib_runs = [lib + ["-c", repr(c), "train.libsvm", "model"]
                for c in (SEARCH_CS if searching else [C])]
    return marlin_cmd, lib_runs, train, test


def side_by_side(marlin_cmd, lib_runs, d, repeats, counts):
    """Times marlin (and on each thread count of counts) and svm-train in
    turn, repeats times. Returns the medians, peaks, marlin's last output,
    svm-train's and whether every thread count printed the same statistics."""
    mar_t, lib_t, mar_rss, lib_rss = [], [], [], []
    par_t, par_rss = {n: [] for n in counts}, {n: [] for n in counts}
    same, out, lib_out = True, "", ""
    for _ in range(repeats):
        out, t, rss = timed(marlin_cmd, d)
        mar_t.append(t)
        mar_rss.append(rss)
        for n in counts:
            par_out, t, rss = timed([marlin_cmd[0], "--threads", str(n)] + marlin_cmd[-2:], d)
            par_t[n].append(t)
            par_rss[n].append(rss)
            same = same and statistics_of(par_out) == statistics_of(out)
        total, peak, lib_out = 0.0, 0.0, ""
        for cmd in lib_runs:
            o, t, rss = timed(cmd, d)
            total, peak, lib_out = total + t, max(peak, rss), lib_out + o
        lib_t.append(total)
        lib_rss.append(peak)
    return {"mar": statistics.median(mar_t), "lib": statistics.median(lib_t),
            "mar_rss": max(mar_rss), "lib_rss": max(lib_rss), "out": out, "lib_out": lib_out,
            "par": {n: statistics.median(par_t[n]) for n in counts},
            "par_rss": {n: max(par_rss[n]) for n in counts}, "same": same}


def thread_column(timing):
    """Per thread count: speedup over one thread, time against svm-train, peak RSS."""
    if not timing["par"]:
        return "-"
    cells = ["%d: x%.2f %.2f %.0fMB" % (n, timing["mar"] / t, t / timing["lib"],
                                        timing["par_rss"][n])
             for n, t in timing["par"].items()]
    return ", ".join(cells) + (" same" if timing["same"] else " DIFFERENT")


def run_suite(name, build, data, work, repeats, threads, counts):
    """Every run of a suite side by side; the row sums the medians."""
    mar, lib, worst, rss, lib_rss = 0.0, 0.0, 0.0, 0.0, 0.0
    par, par_rss, same = {n: 0.0 for n in counts}, {n: 0.0 for n in counts}, True
    for i, (ds, machine, kernel, C) in enumerate(SUITES[name]):
        extra = ["epsilon 0.1"] if machine == "regression" else []
        lib_opts = ["-s", "3", "-p", "0.1"] if machine == "regression" else ["-s", "0"]
        d = os.path.join(work, name, str(i))
        marlin_cmd, lib_runs, _, _ = case_commands((ds, machine, kernel, C, extra, lib_opts),
                                                   build, data, d, threads)
        t = side_by_side(marlin_cmd, lib_runs, d, repeats, counts)
        mar, lib, worst = mar + t["mar"], lib + t["lib"], max(worst, t["mar"] / t["lib"])
        rss, lib_rss = max(rss, t["mar_rss"]), max(lib_rss, t["lib_rss"])
        for n in counts:
            par[n] += t["par"][n]
            par_rss[n] = max(par_rss[n], t["par_rss"][n])
        same = same and t["same"]
    total = {"mar": mar, "lib": lib, "par": par, "same": same, "par_rss": par_rss}
    return {"case": "%s (%d)" % (name, len(SUITES[name])), "ratio": mar / lib,
            "objective": "worst single run %.2f" % worst, "sv": "-", "agree": "-",
            "rss": "%.0f/%.0f" % (rss, lib_rss), "values": "-", "speedup": thread_column(total)}


def run_case(name, build, data, work, repeats, threads, counts, counting=None):
    ds, machine, kernel, C, extra, lib_opts = CASES[name]
    d = os.path.join(work, name)
    marlin_cmd, lib_runs, train, test = case_commands(CASES[name], build, data, d, threads)
    cv = any(e.startswith("cv ") for e in extra)
    counts = counts or SPEEDUP.get(name, [])
    timing = side_by_side(marlin_cmd, lib_runs, d, repeats, counts)
    out, lib_out = timing["out"], timing["lib_out"]
    row = {"case": name, "ratio": timing["mar"] / timing["lib"],
           "rss": "%.0f/%.0f" % (timing["mar_rss"], timing["lib_rss"]), "values": "-",
           "speedup": thread_column(timing)}
    if counting:
        row["values"] = count_values(counting, marlin_cmd, lib_runs, d)
    if cv:
        acc = re.findall(r"Cross Validation Accuracy = ([0-9.]+)%", lib_out)
        row["objective"] = "CV acc lib %s%%" % "/".join(acc)
        row["sv"] = row["agree"] = "-"
        return row
    if machine == "multiclass":
        row["objective"] = multiclass_objectives(out, lib_out, os.path.join(d, "model"))
        lib_nsv = int(re.findall(r"Total nSV = (\d+)", lib_out)[-1])
        mar_nsv = int(re.findall(r"Support Vectors \(distinct\) : (\d+)", out)[-1])
    else:
        lib_obj = float(re.findall(r"obj = ([-+0-9.eE]+)", lib_out)[-1])
        lib_nsv = int(re.findall(r"nSV = (\d+)", lib_out)[-1])
        mar_obj = float(re.findall(r"Target function: ([-+0-9.eEinfa]+)", out)[-1])
        mar_nsv = int(re.findall(r"Support Vectors : (\d+)", out)[-1])
        row["objective"] = "%.9g / %.9g" % (mar_obj, lib_obj)
    predict_file(test, os.path.join(d, "predict.mar"))
    timed(marlin_cmd + ["predict.mar"], d)
    subprocess.run(["svm-predict", "test.libsvm", "model", "lib.pred"], cwd=d, check=True,
                   capture_output=True)
    lib_pred = np.loadtxt(os.path.join(d, "lib.pred"))
    mar_pred = read_pred(os.path.join(d, "predict.mar.pred"))
    if machine == "regression":
        yte = np.loadtxt(os.path.join(d, "test.libsvm"), usecols=0)
        row["agree"] = "max|d|/sd %.1e" % (np.max(np.abs(mar_pred - lib_pred)) / np.std(yte))
    elif machine == "multiclass":
        row["agree"] = "%.4f" % np.mean(mar_pred == lib_pred)
    else:
        row["agree"] = "%.4f" % np.mean(np.sign(mar_pred) == np.sign(lib_pred))
    row["sv"] = "%d/%d" % (mar_nsv, lib_nsv)
    return row


def statistics_of(out):
    """marlin's output without its timings."""
    return [ln for ln in out.splitlines() if not re.match(r"\s*\S.*: [0-9.]+s$", ln)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--data", default=None)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--cases", default=",".join(DEFAULT))
    ap.add_argument("--threads", type=int, default=0, help="passed to marlin as --threads")
    ap.add_argument("--speedup", default="",
                    help="time marlin on these thread counts too, e.g. 8,15 (cases of SPEEDUP: "
                         "always)")
    ap.add_argument("--count-build", default=None, help="a build with MARLIN_COUNT_VALUES=ON")
    ap.add_argument("--count-lib", action="store_true", help="count svm-train's values too")
    a = ap.parse_args()
    counting = None
    if a.count_build or a.count_lib:
        counting = (os.path.abspath(a.count_build) if a.count_build else None, a.count_lib)
        if a.count_lib:
            add_dot_probe()
    build = os.path.abspath(a.build)
    data = os.path.abspath(a.data or os.path.join(build, "bench-data", "learner"))
    counts = [int(n) for n in a.speedup.split(",") if n]
    needed = [CASES[c][0] for c in a.cases.split(",") if c in CASES] + ["classify_50k", "wine"]
    if not all(os.path.exists(os.path.join(data, n + ".train")) for n in needed):
        subprocess.run([sys.executable, os.path.join(HERE, "make_data.py"), data], check=True)
    print("%-22s %-34s %-13s %-16s %-7s %-12s %-14s %s"
          % ("case", "objective marlin / svm-train", "SVs", "test agreement", "time",
             "peak RSS MB", "kernel values", "threads: speedup, vs svm-train, peak RSS"))
    with tempfile.TemporaryDirectory() as work:
        for name in a.cases.split(","):
            if name in SUITES:
                r = run_suite(name, build, data, work, a.repeats, a.threads, counts)
            else:
                r = run_case(name, build, data, work, a.repeats, a.threads, counts, counting)
            print("%-22s %-34s %-13s %-16s %-7.2f %-12s %-14s %s"
                  % (r["case"], r["objective"], r["sv"], r["agree"], r["ratio"], r["rss"],
                     r["values"], r["speedup"]), flush=True)


if __name__ == "__main__":
    main()
