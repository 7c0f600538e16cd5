"""Reference answers for the grid geometry and blanking tests: numpy fits and brute force, scipy cKDTree."""
import math
import sys

import numpy as np
from scipy.spatial import cKDTree


def main(src, dst):
    tokens = open(src).read().split()
    pos = 0

    def take(kind=float):
        nonlocal pos
        pos += 1
        return kind(tokens[pos - 1])

    def points(n):
        return np.array([take() for _ in range(2 * n)], dtype=float).reshape(n, 2)

    out = []
    # Survey lines: every line fitted through its first and last k locations (all of them when 2k > n).
    k = take(int)
    lines = [points(take(int)) for _ in range(take(int))]
    pi = 3.14159265
    fits, dirs, lengths, counts = [], [], [], []
    for p in lines:
        n = len(p)
        q = p if 2 * k > n else np.vstack([p[:k], p[-k:]])
        q = q.astype(np.float32).astype(float)
        b1, b0 = np.polyfit(q[:, 0], q[:, 1], 1)
        fits.append((b0, b1))
        x0, x1 = q[0, 0], q[-1, 0]
        lengths.append(math.hypot(x1 - x0, b1 * (x1 - x0)))
        counts.append(n)
        d = math.degrees(math.atan(b1))
        dirs.append(math.copysign(math.floor(abs(d) + 0.5), d) % 180)
        out.append("%.17g %.17g %.17g" % (b0, b1, dirs[-1]))
    w = np.array(lengths) / sum(lengths) * np.array(counts) / sum(counts)
    out.append("%.17g" % (float(np.dot(w, dirs) / w.sum())))

    # Bounds in the frame turned by the geometry's angle: the fitted end points rounded outward, widened to
    # every location.
    a = take()
    c, s = math.cos(a), math.sin(a)
    ends = []
    for p, (b0, b1) in zip(lines, fits):
        q = p if 2 * k > len(p) else np.vstack([p[:k], p[-k:]])
        q = q.astype(np.float32).astype(float)
        for x in (q[0, 0], q[-1, 0]):
            ends.append((x, b1 * x + b0))
    ends = np.array(ends)
    eu, ev = ends[:, 0] * c + ends[:, 1] * s, ends[:, 1] * c - ends[:, 0] * s
    allp = np.vstack(lines)
    lu, lv = allp[:, 0] * c + allp[:, 1] * s, allp[:, 1] * c - allp[:, 0] * s
    out.append("%.17g %.17g %.17g %.17g" % (min(math.floor(eu.min()), lu.min()), max(math.ceil(eu.max()), lu.max()),
                                            min(math.floor(ev.min()), lv.min()), max(math.ceil(ev.max()), lv.max())))

    # Blanking: nodes with a data point closer than r (circle), and grid nodes with one in their square.
    data = points(take(int))
    nodes = points(take(int))
    r = take()
    tree = cKDTree(data)
    d, _ = tree.query(nodes, k=1, p=2, distance_upper_bound=r)
    near = [str(i) for i in np.nonzero(d < r)[0]]
    out.append("%d %s" % (len(near), " ".join(near)))

    x0, y0, umin, vmin, du, dv = (take() for _ in range(6))
    nu, nv = take(int), take(int)
    a, r = take(), take()
    x, y = data[:, 0] - x0, data[:, 1] - y0
    c, s = math.cos(a), math.sin(a)
    frame = np.c_[x * c + y * s, y * c - x * s]
    i, j = np.meshgrid(np.arange(nu), np.arange(nv), indexing="ij")  # i outer, j inner
    grid = np.c_[umin + i.ravel() * du, vmin + j.ravel() * dv]
    d, _ = cKDTree(frame).query(grid, k=1, p=np.inf, distance_upper_bound=r * (1 + 1e-12))
    near = [str(int(ii + jj * nu)) for ii, jj, dd in zip(i.ravel(), j.ravel(), d) if dd <= r]
    out.append("%d %s" % (len(near), " ".join(near)))

    with open(dst, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
