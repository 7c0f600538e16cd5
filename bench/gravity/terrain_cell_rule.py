#!/usr/bin/python3
"""Where the terrain correction's error at cells as large as the inner radius comes from (run by hand).

The ground of the terrain tests: rising linearly from the station to h at r1 and flat at h from there on, sampled
on a grid of cell-sized squares, r2 = 10 km. The engine's ring r1..r2 (Export_TOPOCORRECTION) plus the inner zone
of 360 points on r1 (Export_CalculateInnerMostTerrainCorrection) is set beside the closed form, and beside the
ring as the engine's method models it, integrated here by fine vertical columns: a cell whose four corners lie
outside r1 counts whole, a cell with corners inside r1 is cut by the chord between its two crossing points with
the circle, heights on the fan of triangles of the cut polygon. The same columns without those inside r1 show
how much of the error is the ground between the chords and the circle, which the ring counts as the inner zone
does.

    terrain_cell_rule.py [library, default build/bin/libGravReduce.so of this tree] [cell, default 926] [r1, default
    the cell]
"""
import ctypes
import math
import pathlib
import sys

import numpy as np

R2 = 10000.0
BASE = 100.0
K = 6.67e-6 * 2670.0  # G rho in mGal per m with the reductions' G
SUB = 48  # columns a cell side


def closed(r1, h):
    return 2 * math.pi * K * (r1 * (1 - r1 / math.hypot(r1, h)) + (R2 - r1) + math.hypot(r1, h) - math.hypot(R2, h))


class Engine:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        self.dp = dp = ctypes.POINTER(ctypes.c_double)
        self.topo = lib.Export_TOPOCORRECTION
        self.topo.argtypes = [ctypes.c_int, ctypes.c_float, ctypes.c_float] + [ctypes.c_double] * 4 + \
            [ctypes.c_int] * 2 + [dp, dp] + [ctypes.c_double] * 3 + [dp, ctypes.c_void_p]
        self.inner = lib.Export_CalculateInnerMostTerrainCorrection
        self.inner.argtypes = [ctypes.c_int, dp, dp, dp, dp, dp]

    def local(self, r1, h):
        a = np.arange(360) * math.pi / 180
        x, y = np.ascontiguousarray(r1 * np.cos(a)), np.ascontiguousarray(r1 * np.sin(a))
        z, d = np.full(360, float(h)), np.full(360, 2.67)
        c = ctypes.c_double(0)
        self.inner(360, *(v.ctypes.data_as(self.dp) for v in (x, y, z, d)), ctypes.byref(c))
        return c.value

    def ring(self, g, r1, sx, sy):
        dens = np.full(g.n * g.n, 2.67)
        e = np.ascontiguousarray(g.nodes.ravel())
        c = ctypes.c_double(0)
        status = self.topo(1, r1, R2, g.xmin, g.xmin + (g.n - 1) * g.cell, g.ymin, g.ymin + (g.n - 1) * g.cell, g.n,
                           g.n, e.ctypes.data_as(self.dp), dens.ctypes.data_as(self.dp), sx, sy, BASE, ctypes.byref(c),
                           None)
        return status, c.value


class ConeGrid:
    def __init__(self, cell, r1, h, sx, sy):
        half = R2 + 4 * cell
        self.cell, self.n = cell, int(math.ceil(2 * half / cell)) + 1
        self.xmin, self.ymin = math.floor((sx - half) / cell) * cell, math.floor((sy - half) / cell) * cell
        x = self.xmin + np.arange(self.n) * cell - sx
        y = self.ymin + np.arange(self.n) * cell - sy
        X, Y = np.meshgrid(x, y)  # [j, i]
        self.nodes = BASE + h * np.minimum(np.hypot(X, Y) / r1, 1.0)
        self.x, self.y = x, y


def cut_cell(xs, ys, hs, r1):
    """The cell's polygon as the method keeps it (corners 1 to 4 counter-clockwise), or None."""
    out = np.hypot(xs, ys) >= r1
    if not out.any() or (out[0] == out[2] and out[1] == out[3] and out[0] != out[1]):
        return None
    if out.all():
        return [(xs[k], ys[k], hs[k]) for k in range(4)]

    def cross(a, b):
        if abs(ys[a] - ys[b]) < 1e-9:
            v = math.sqrt(r1 * r1 - ys[a] ** 2)
            v = v if min(xs[a], xs[b]) <= v <= max(xs[a], xs[b]) else -v
            t = (v - xs[a]) / (xs[b] - xs[a])
            return (v, ys[a], hs[a] + t * (hs[b] - hs[a]))
        v = math.sqrt(r1 * r1 - xs[a] ** 2)
        v = v if min(ys[a], ys[b]) <= v <= max(ys[a], ys[b]) else -v
        t = (v - ys[a]) / (ys[b] - ys[a])
        return (xs[a], v, hs[a] + t * (hs[b] - hs[a]))

    polygon = []
    for k in range(4):
        before, after = (k - 1) % 4, (k + 1) % 4
        if out[k]:
            polygon.append((xs[k], ys[k], hs[k]))
        else:
            if out[before]:
                polygon.append(cross(before, k))
            if out[after]:
                polygon.append(cross(k, after))
    return polygon


def columns(polygon, xs, ys, r1, outside_only):
    """The attraction of the polygon's prisms (tops on its fan of triangles) by SUB x SUB columns of the cell."""
    P = np.array(polygon)
    fan = [(0, 1, 2)] + ([(2, 3, 0)] if len(P) >= 4 else []) + ([(3, 4, 0)] if len(P) == 5 else [])
    u = (np.arange(SUB) + 0.5) / SUB
    X, Y = np.meshgrid(xs.min() + u * np.ptp(xs), ys.min() + u * np.ptp(ys))
    X, Y = X.ravel(), Y.ravel()
    area = np.ptp(xs) * np.ptp(ys) / SUB / SUB
    top = np.full(X.shape, np.nan)
    for a, b, c in fan:
        (xa, ya, ha), (xb, yb, hb), (xc, yc, hc) = P[a], P[b], P[c]
        det = (yb - yc) * (xa - xc) + (xc - xb) * (ya - yc)
        if abs(det) < 1e-12:
            continue
        la = ((yb - yc) * (X - xc) + (xc - xb) * (Y - yc)) / det
        lb = ((yc - ya) * (X - xc) + (xa - xc) * (Y - yc)) / det
        lc = 1 - la - lb
        on = (la >= -1e-12) & (lb >= -1e-12) & (lc >= -1e-12) & np.isnan(top)
        top[on] = (la * ha + lb * hb + lc * hc)[on]
    R = np.hypot(X, Y)
    keep = ~np.isnan(top) & (R <= R2) & ((R >= r1) if outside_only else True)
    R, T = R[keep], np.abs(top[keep])
    return float(np.sum(K * area * (1 / R - 1 / np.sqrt(R * R + T * T))))


def method_ring(g, r1, outside_only):
    total = 0.0
    for i in range(g.n - 1):
        for j in range(g.n - 1):
            xs = np.array([g.x[i], g.x[i + 1], g.x[i + 1], g.x[i]])
            ys = np.array([g.y[j], g.y[j], g.y[j + 1], g.y[j + 1]])
            if np.hypot(xs, ys).min() > R2:
                continue
            hs = np.array([g.nodes[j, i], g.nodes[j, i + 1], g.nodes[j + 1, i + 1], g.nodes[j + 1, i]]) - BASE
            polygon = cut_cell(xs, ys, hs, r1)
            if polygon is not None:
                total += columns(polygon, xs, ys, r1, outside_only)
    return total


def main():
    tree = pathlib.Path(__file__).resolve().parents[2]
    engine = Engine(sys.argv[1] if len(sys.argv) > 1 else str(tree / "build" / "bin" / "libGravReduce.so"))
    cell = float(sys.argv[2]) if len(sys.argv) > 2 else 926.0
    r1 = float(sys.argv[3]) if len(sys.argv) > 3 else cell
    print("cell %g m, r1 %g m, r2 %g m; sums with the inner zone against the closed form" % (cell, r1, R2))
    for fx, fy in [(0.0625, 0.3125), (0.5, 0.5), (0.3, 0.8)]:
        for h in (20.0, 100.0, 500.0):
            sx, sy = 500000 + fx * cell, 4000000 + fy * cell
            g = ConeGrid(cell, r1, h, sx, sy)
            status, ring = engine.ring(g, r1, sx, sy)
            local, c = engine.local(r1, h), closed(r1, h)
            model = method_ring(g, r1, False)
            outside = method_ring(g, r1, True)
            print("  station at (%.4f, %.4f) of its cell, h %3.0f: engine %+.3f %% (status %d, its ring %+.3f %% of "
                  "the method's), the method %+.3f %%, without its columns inside r1 %+.3f %%"
                  % (fx, fy, h, 100 * ((ring + local) / c - 1), status, 100 * (ring / model - 1),
                     100 * ((model + local) / c - 1), 100 * ((outside + local) / c - 1)))


if __name__ == "__main__":
    main()
