"""Reference interpolants from scipy for the scattered-data tests.

Usage: scatter_oracle.py IN OUT

IN holds one or more jobs, each:
    kind            ct (CloughTocher2DInterpolator) or tps (RBFInterpolator, thin_plate_spline, degree 1)
    n               then n lines "x y value"
    m               then m lines "x y" (where to evaluate)
OUT receives, job after job, the m values ("nan" where the interpolant has none, outside the hull for ct).
"""
import sys

import numpy as np
from scipy.interpolate import CloughTocher2DInterpolator, RBFInterpolator


def main(src, dst):
    words = open(src).read().split()
    pos = 0

    def take(count):
        nonlocal pos
        chunk = words[pos:pos + count]
        pos += count
        return chunk

    out = []
    while pos < len(words):
        kind = take(1)[0]
        n = int(take(1)[0])
        data = np.array(take(3 * n), dtype=float).reshape(n, 3)
        m = int(take(1)[0])
        at = np.array(take(2 * m), dtype=float).reshape(m, 2)
        if kind == "ct":
            f = CloughTocher2DInterpolator(data[:, :2], data[:, 2])
            values = f(at)
        elif kind == "tps":
            f = RBFInterpolator(data[:, :2], data[:, 2], kernel="thin_plate_spline", degree=1)
            values = f(at)
        else:
            raise SystemExit("unknown job " + kind)
        out.extend("%.17g" % v for v in values)
    with open(dst, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
