#!/usr/bin/python3
"""The volume functions against their peers on the same data, in one run.

usage: volume_functions_bench.py BENCH_PROGRAM OCTAVE_MODULES [PART...]
PART: blob grow scale palette composite overhead (default: all)

Per case: our time, the peer's, and peer / ours (above 1: we are faster),
after checking that both give the same result. Arrays are written in C
order (Z, Y, X), which is the column-major X x Y x Z of the functions.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy
import scipy.ndimage as ndi
import skimage
import skimage.segmentation as seg

REPEATS = 3
failures = []


def best_of(fn, repeats=REPEATS):
    best, result = float("inf"), None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


ROUNDS = 3


def side_by_side(ours, theirs):
    """Fastest times of both over ROUNDS alternating rounds (each round
    REPEATS runs of each), so that a busy machine slows both alike; returns
    (our time, their time, their last result)."""
    best_ours, best_theirs, result = float("inf"), float("inf"), None
    for _ in range(ROUNDS):
        best_ours = min(best_ours, ours())
        t, result = best_of(theirs)
        best_theirs = min(best_theirs, t)
    return best_ours, best_theirs, result


def run_ours(program, *args):
    out = subprocess.run([program] + [str(a) for a in args], check=True, capture_output=True, text=True)
    return float(out.stdout.strip())


def report(name, ours, theirs, peer, same):
    print(f"{name}: ours {ours:.4f} s, {peer} {theirs:.4f} s, ratio {theirs / ours:.2f}x "
          f"({'identical' if same else 'DIFFERENT'})", flush=True)
    if not same:
        failures.append(name)


def write(work, name, array):
    path = os.path.join(work, name)
    np.ascontiguousarray(array).tofile(path)
    return path


def volumes(rng):
    for density in (0.05, 0.3):
        yield density, rng.random((256, 256, 256)) < density


def octave_sizes_only(modules, work, path, codes):
    """blob_label's sizes-only call in Octave on the 256^3 volume at path:
    {code: (fastest of REPEATS, sizes)}, or None without octave-cli."""
    octave = shutil.which("octave-cli")
    if octave is None:
        return None
    script = OCTAVE_CALL + f"addpath ('{modules}');\n"
    script += f"v = logical (raw ('{path}', 'uint8', [256 256 256]));\n"
    for code in codes:
        script += (f"best = Inf; for r = 1:{REPEATS}, t = tic; cs = blob_label (v, {code}); "
                   f"best = min (best, toc (t)); end\n"
                   f"printf ('%.9f %d\\n', best, numel (cs)); printf ('%d\\n', cs);\n")
    spath = os.path.join(work, "sizes_only.m")
    with open(spath, "w") as f:
        f.write(script.replace("function t = per_call", "1;\nfunction t = per_call"))
    out = subprocess.run([octave, "--no-gui", "--norc", "--quiet", spath], capture_output=True,
                         text=True).stdout.split()
    result, at = {}, 0
    for code in codes:
        t, n = float(out[at]), int(out[at + 1])
        result[code] = (t, np.array([float(c) for c in out[at + 2:at + 2 + n]]))
        at += 2 + n
    return result


def blob_cases(program, work, rng, modules):
    for density, v in volumes(rng):
        path = write(work, "volume.raw", v.astype(np.uint8))
        out = os.path.join(work, "out.raw")
        in_octave = octave_sizes_only(modules, work, path, (1, 2, 3))
        for code in (1, 2, 3):  # face, edge and vertex neighbours
            s = ndi.generate_binary_structure(3, code)
            ours, theirs, (lab, n) = side_by_side(
                lambda: run_ours(program, "blob", path, 256, 256, 256, code, 2, out, REPEATS),
                lambda: ndi.label(v, structure=s))
            got = np.fromfile(out, dtype=np.uint32).reshape(v.shape)
            report(f"blob_label 256^3 density {density} code {code}, sizes and labels", ours, theirs,
                   "scipy.ndimage.label", bool(np.array_equal(got, lab)))
            ours, theirs, _ = side_by_side(
                lambda: run_ours(program, "blob", path, 256, 256, 256, code, 1, out, REPEATS),
                lambda: ndi.label(v, structure=s))
            sizes = np.fromfile(out, dtype=np.float64)
            same = bool(np.array_equal(sizes, np.bincount(lab.ravel())[1:]))
            report(f"blob_label 256^3 density {density} code {code}, sizes only", ours, theirs,
                   "scipy.ndimage.label", same)
            if in_octave is not None:
                t_octave, sizes_octave = in_octave[code]
                report(f"blob_label 256^3 density {density} code {code}, sizes only, in Octave",
                       t_octave, theirs, "scipy.ndimage.label",
                       bool(np.array_equal(sizes_octave, np.bincount(lab.ravel())[1:])))
            # What a scipy user runs to get the sizes.
            with_counts, _ = best_of(lambda: np.bincount(ndi.label(v, structure=s)[0].ravel())[1:])
            report(f"blob_label 256^3 density {density} code {code}, sizes only", ours, with_counts,
                   "scipy.ndimage.label + numpy.bincount", same)


def grow_cases(program, work, rng):
    for density, v in volumes(rng):
        path = write(work, "volume.raw", v.astype(np.uint8))
        out = os.path.join(work, "out.raw")
        for code, flag in ((1, 1), (3, 3)):
            lab, _ = ndi.label(v, structure=ndi.generate_binary_structure(3, code))
            largest = int(np.argmax(np.bincount(lab.ravel())[1:])) + 1
            z, y, x = np.unravel_index(int(np.argmax(lab.ravel() == largest)), v.shape)
            ours, theirs, expected = side_by_side(
                lambda: run_ours(program, "grow", path, 256, 256, 256, x + 1, y + 1, z + 1, flag, out,
                                 REPEATS),
                lambda: seg.flood(v, (z, y, x), connectivity=code))
            got = np.fromfile(out, dtype=np.uint8).reshape(v.shape).astype(bool)
            report(f"region_grow 256^3 density {density} flag {flag} "
                   f"(region of {int(expected.sum())} voxels)", ours, theirs,
                   "skimage.segmentation.flood", bool(np.array_equal(got, expected)))


def scale_expression(m, lt, ut):
    lt, ut = abs(lt) or 1e-7, abs(ut) or 2e-7
    if ut < lt:
        lt, ut = ut, lt
    if ut == lt:
        ut += 1e-7
    rng = ut - lt
    lo = lt - 1e-13
    band = np.where(m > 0, np.clip((m - lo) / rng, 0, 1), np.clip((m + lo) / rng, -1, 0))
    return np.where(np.isfinite(m), band, 0)


def make_map(rng):
    m = rng.standard_normal((4096, 4096)) * 3
    m.ravel()[::997] = np.nan
    m.ravel()[::1009] = np.inf
    m.ravel()[::1013] = 0
    return m


def scale_cases(program, work, rng):
    m = make_map(rng)
    path = write(work, "map.raw", m)
    out = os.path.join(work, "out.raw")
    ours, theirs, expected = side_by_side(
        lambda: run_ours(program, "scale", path, 4096, 4096, 2.0, 5.0, out, REPEATS),
        lambda: scale_expression(m, 2.0, 5.0))
    got = np.fromfile(out, dtype=np.float64).reshape(m.shape)
    report("band_scale 4096x4096, both tails", ours, theirs, "numpy clip/where",
           bool(np.array_equal(got, expected)))


def palette_expression(m, table_bytes, n):
    a = np.fmin(np.abs(m), 1)
    i = ((n - 1) * a).astype(np.intp)
    idx = np.where((m > 0) & np.isfinite(m), i, np.where((m < 0) & np.isfinite(m), n + i, 2 * n))
    return table_bytes[idx]


def palette_cases(program, work, rng):
    m = scale_expression(make_map(rng), 1.0, 6.0)
    m.ravel()[::1019] = np.nan
    n = 120
    lut = np.floor(rng.uniform(0, 256, (3, 2 * n)))  # column-major 2n x 3
    table = np.vstack([lut.T.astype(np.uint8), [0, 0, 0]])
    mpath, lpath = write(work, "map.raw", m), write(work, "lut.raw", lut)
    out = os.path.join(work, "out.raw")
    ours, theirs, expected = side_by_side(
        lambda: run_ours(program, "palette", mpath, 4096, 4096, lpath, 2 * n, out, REPEATS),
        lambda: palette_expression(m, table, n))
    got = np.fromfile(out, dtype=np.uint8).reshape((3,) + m.shape)
    report("band_palette 4096x4096, 120 colours per tail", ours, theirs, "numpy table indexing",
           bool(np.array_equal(got, np.moveaxis(expected, -1, 0))))


def composite_layers(h, w, count, rng, work):
    layers, paths = [], []
    for i in range(count):
        pixel = rng.integers(0, 256, (3, w, h), dtype=np.uint8)  # column-major H x W x 3
        alpha = rng.uniform(0, 1, (w, h))
        layers.append((pixel, alpha))
        path = os.path.join(work, f"layer{i}.raw")
        with open(path, "wb") as f:
            f.write(pixel.tobytes())
            f.write(alpha.tobytes())
        paths.append(path)
    return layers, paths


def blend_float32(layers, background, shape):
    acc = np.empty((3,) + shape, np.float32)
    for c in range(3):
        acc[c] = background[c]
    for pixel, alpha in layers:
        a = alpha.astype(np.float32)
        b = np.float32(1) - a
        acc = b * acc + a * pixel.astype(np.float32)
    return ((acc.astype(np.float64) + 0.5).astype(np.int64) & 255).astype(np.uint8)


def composite_cases(program, work, rng):
    h = w = 2048
    layers, paths = composite_layers(h, w, 8, rng, work)
    out = os.path.join(work, "out.raw")
    ours, theirs, expected = side_by_side(
        lambda: run_ours(program, "composite", w, h, len(paths), *paths, out, REPEATS),
        lambda: blend_float32(layers, (12, 140, 250), (w, h)))
    got = np.fromfile(out, dtype=np.uint8).reshape(expected.shape)
    report("layer_composite 2048x2048, 8 RGB layers, per-pixel alpha", ours, theirs,
           "numpy float32", bool(np.array_equal(got, expected)))


OCTAVE_CALL = """
function t = per_call (f, n)
  f ();
  tic; for i = 1:n, f (); end; t = toc / n;
endfunction
function a = raw (path, cls, dims)
  fid = fopen (path, "r"); a = reshape (fread (fid, prod (dims), ["*" cls]), dims); fclose (fid);
endfunction
"""


def overhead_cases(program, modules, work, rng):
    octave = shutil.which("octave-cli")
    if octave is None:
        print("call overhead: skipped, octave-cli not installed", flush=True)
        return
    n = 32
    vol = rng.random((n, n, n)) < 0.3
    vpath = write(work, "small_volume.raw", vol.astype(np.uint8))
    m = rng.standard_normal((64, 64)) * 3
    mpath = write(work, "small_map.raw", m)
    s = scale_expression(m, 1.0, 4.0)
    spath = write(work, "small_scaled.raw", s)
    lut = np.floor(rng.uniform(0, 256, (3, 240)))
    lpath = write(work, "small_lut.raw", lut)
    _, lpaths = composite_layers(64, 64, 2, rng, work)
    calls = 2000
    # name: (words for our host, Octave expression)
    cases = {
        "blob_label 32^3, code 1, 2 outputs": (
            ["blob_label", vpath, n, n, n, 1, 2],
            f"v = logical (raw ('{vpath}', 'uint8', [{n} {n} {n}])); f = @() blob_label (v, 1); "
            "g = @() deal_two (v);"),
        "region_grow 32^3, flag 1": (
            ["region_grow", vpath, n, n, n, 16, 16, 16, 1],
            f"v = logical (raw ('{vpath}', 'uint8', [{n} {n} {n}])); f = @() region_grow (v, [16 16 16], 1);"),
        "band_scale 64x64": (
            ["band_scale", mpath, 64, 64, 1.0, 4.0],
            f"m = raw ('{mpath}', 'double', [64 64]); f = @() band_scale (m, 1, 4);"),
        "band_palette 64x64": (
            ["band_palette", spath, 64, 64, lpath, 240],
            f"m = raw ('{spath}', 'double', [64 64]); l = raw ('{lpath}', 'double', [240 3]); "
            "f = @() band_palette (m, l);"),
        "layer_composite 64x64, 2 layers": (
            ["layer_composite", 64, 64, 2] + lpaths,
            "L = struct ('Pixel', {}, 'Alpha', {}); "
            + " ".join(f"d = raw ('{p}', 'uint8', [1 64*64*11]); "
                       f"L(end+1) = struct ('Pixel', reshape (d(1:3*4096), 64, 64, 3), "
                       f"'Alpha', reshape (typecast (d(3*4096+1:end), 'double'), 64, 64));" for p in lpaths)
            + " s = struct ('Width', 64, 'Height', 64, 'Background', uint8 ([12 140 250])); s.Layer = L;"
            " f = @() layer_composite (s);"),
    }
    script = OCTAVE_CALL + f"addpath ('{modules}');\n"
    for name, (_, setup) in cases.items():
        setup = setup.replace("g = @() deal_two (v);", "f = @() twice (v);")
        script += setup + f"\nprintf ('%.9f\\n', per_call (f, {calls}));\n"
    script = script.replace("function t = per_call", "1;\nfunction [a, b] = twice (v)\n  [a, b] = blob_label (v, 1);\n"
                            "endfunction\nfunction t = per_call")
    spath_m = os.path.join(work, "overhead.m")
    with open(spath_m, "w") as f:
        f.write(script)
    out = subprocess.run([octave, "--no-gui", "--norc", "--quiet", spath_m], capture_output=True, text=True)
    times = [float(t) for t in out.stdout.split()]
    if len(times) != len(cases):
        print("call overhead: Octave failed:", out.stderr.strip()[:500], flush=True)
        failures.append("octave overhead")
        return
    for (name, (words, _)), octave_time in zip(cases.items(), times):
        ours = run_ours(program, "host", words[0], calls, *words[1:])
        print(f"call {name}: our host {ours * 1e6:.1f} us, Octave {octave_time * 1e6:.1f} us, "
              f"Octave / our host {octave_time / ours:.2f}x", flush=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, modules = sys.argv[1], sys.argv[2]
    parts = sys.argv[3:] or ["blob", "grow", "scale", "palette", "composite", "overhead"]
    rng = np.random.default_rng(20261222)
    print(f"numpy {np.__version__}, scipy {scipy.__version__}, scikit-image {skimage.__version__}; "
          f"fastest of {ROUNDS} alternating rounds of {REPEATS} runs each", flush=True)
    with tempfile.TemporaryDirectory() as work:
        if "blob" in parts:
            blob_cases(program, work, rng, modules)
        for part, fn in (("grow", grow_cases), ("scale", scale_cases),
                         ("palette", palette_cases), ("composite", composite_cases)):
            if part in parts:
                fn(program, work, rng)
        if "overhead" in parts:
            overhead_cases(program, modules, work, rng)
    if failures:
        sys.exit("results differ: " + "; ".join(failures))


if __name__ == "__main__":
    main()
