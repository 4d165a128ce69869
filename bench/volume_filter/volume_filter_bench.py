#!/usr/bin/python3
"""volume_filter against scipy.ndimage on the same data, in one run.

usage: volume_filter_bench.py BENCH_PROGRAM [convolve|morphology]

Prints, per case, our time, scipy's time and scipy / ours (above 1 means we
are faster), after checking that both give the same values.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy
import scipy.ndimage as ndi

REPEATS = 3


def best_of(fn, repeats=REPEATS):
    best, result = float("inf"), None
    for _ in range(repeats):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def run_ours(program, args):
    out = subprocess.run([program] + [str(a) for a in args], check=True, capture_output=True, text=True)
    return float(out.stdout.strip())


def sum_in_kernel_order(volume, kernel):
    """The convolution term by term, kernel elements in column-major order
    (kz outermost, kx innermost), zero weights skipped, from +0."""
    z, y, x = volume.shape
    rz, ry, rx = (n // 2 for n in kernel.shape)
    padded = np.pad(volume, ((rz, rz), (ry, ry), (rx, rx)), mode="edge")
    acc = np.zeros_like(volume)
    for kz in range(kernel.shape[0]):
        for ky in range(kernel.shape[1]):
            for kx in range(kernel.shape[2]):
                w = kernel[kz, ky, kx]
                if w == 0:
                    continue
                sz, sy, sx = 2 * rz - kz, 2 * ry - ky, 2 * rx - kx
                acc += padded[sz:sz + z, sy:sy + y, sx:sx + x] * w
    return acc


def convolution_cases(program, work, rng, report):
    # C order (Z, Y, X) is column-major X x Y x Z, x fastest.
    volume = rng.standard_normal((128, 256, 256))
    vol_path = os.path.join(work, "volume.raw")
    volume.tofile(vol_path)
    for size in (3, 7):
        kernel = rng.uniform(-1.0, 1.0, (size, size, size))
        ker_path = os.path.join(work, "kernel.raw")
        out_path = os.path.join(work, "out.raw")
        kernel.tofile(ker_path)
        ours = run_ours(program, ["convolve", vol_path, 256, 256, 128, ker_path, size, size, size,
                                  out_path, REPEATS])
        got = np.fromfile(out_path, dtype=np.float64).reshape(volume.shape)
        theirs, expected = best_of(lambda: ndi.convolve(volume, kernel, mode="nearest"))
        # scipy adds the terms in another order, so sums that cancel to nearly
        # zero differ by more than 1e-12 of themselves: the difference is
        # taken relative to the element or to the sum of its term magnitudes,
        # whichever is larger.
        scale = ndi.convolve(np.abs(volume), np.abs(kernel), mode="nearest")
        rel = np.max(np.abs(got - expected) / np.maximum(np.abs(expected), scale))
        same_order = np.array_equal(got, sum_in_kernel_order(volume, kernel))
        ok = rel <= 1e-12 and same_order
        report(f"convolve 256x256x128 double, {size}x{size}x{size} kernel", ours, theirs,
               f"max relative difference {rel:.2e}; "
               f"{'bit-identical' if same_order else 'DIFFERENT'} to numpy summing in kernel order", ok)


STRUCTURES = {
    1: ("erosion, 27-point", lambda: np.ones((3, 3, 3), bool), ndi.binary_erosion),
    2: ("dilation, 7-point", lambda: ndi.generate_binary_structure(3, 1), ndi.binary_dilation),
    3: ("dilation, 19-point", lambda: ndi.generate_binary_structure(3, 2), ndi.binary_dilation),
    4: ("dilation, 27-point", lambda: np.ones((3, 3, 3), bool), ndi.binary_dilation),
}


def morphology_cases(program, work, rng, report):
    for density in (0.3, 0.7):
        mask = rng.random((256, 256, 256)) < density
        mask_path = os.path.join(work, "mask.raw")
        out_path = os.path.join(work, "mask_out.raw")
        mask.astype(np.uint8).tofile(mask_path)
        for code, (name, structure, op) in STRUCTURES.items():
            ours = run_ours(program, ["morphology", mask_path, 256, 256, 256, code, out_path, REPEATS])
            got = np.fromfile(out_path, dtype=np.uint8).reshape(mask.shape).astype(bool)
            s = structure()
            theirs, expected = best_of(lambda: op(mask, structure=s))
            same = bool(np.array_equal(got, expected))
            report(f"code {code} ({name}) 256^3 mask, density {density}", ours, theirs,
                   "identical" if same else "DIFFERENT", same)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["convolve"], ["morphology"]):
        sys.exit(__doc__)
    program = sys.argv[1]
    only = sys.argv[2] if len(sys.argv) == 3 else None
    rng = np.random.default_rng(20261222)
    failures = []

    def report(name, ours, theirs, check, ok):
        print(f"{name}: ours {ours:.4f} s, scipy {theirs:.4f} s, ratio {theirs / ours:.2f}x ({check})",
              flush=True)
        if not ok:
            failures.append(name)

    print(f"numpy {np.__version__}, scipy {scipy.__version__}; fastest of {REPEATS} runs each", flush=True)
    with tempfile.TemporaryDirectory() as work:
        if only in (None, "convolve"):
            convolution_cases(program, work, rng, report)
        if only in (None, "morphology"):
            morphology_cases(program, work, rng, report)
    if failures:
        sys.exit("results differ: " + "; ".join(failures))


if __name__ == "__main__":
    main()
