#!/usr/bin/python3
"""The terrain benchmark's peer: numpy's sum of one right rectangular prism per cell over a station's window.

The grid and station are those of kv_bench_terrain (2000 x 2000 nodes of 50 m, r1 1 km, r2 10 km): each cell whose
centre lies between r1 and r2 becomes a prism between the station's height and the mean of its four corners, its
vertical attraction taken in magnitude (ground below the station counts as ground above it, as the engine counts
it). Prints the sum (mGal) and the fastest of three timings in milliseconds; with --subcells also the sub-cell sum
of bench/gravity/terrain_check.py over the same window (16 boxes a cell whose heights follow the cell's two
triangles, each box kept when its centre lies between r1 and r2).

    terrain_box.py x y z [--subcells]
"""
import math
import pathlib
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "gravity"))
import terrain_check  # noqa: E402

G = float(np.float32(6.67e-6))
RHO = 2670.0
CELL, R1, R2 = 50.0, 1000.0, 10000.0
X0, Y0 = 500000.0, 4000000.0


def elevation(i, j):
    return 800 + 300 * np.sin(i * 0.013) * np.cos(j * 0.011) + 40 * np.sin(i * 0.21 + j * 0.17)


def box_sum(sx, sy, sz):
    ix, iy = int((sx - X0) / CELL), int((sy - Y0) / CELL)
    k = int(R2 / CELL) + 1
    i = np.arange(ix - k, ix + k)
    j = np.arange(iy - k, iy + k)
    I, J = np.meshgrid(i, j, indexing="ij")
    h = (elevation(I, J) + elevation(I + 1, J) + elevation(I, J + 1) + elevation(I + 1, J + 1)) / 4 - sz
    # A micrometre off the nodes keeps the logarithms finite on the lines through the station.
    x1, y1 = X0 + I * CELL - sx + 1e-6, Y0 + J * CELL - sy + 1e-6
    x2, y2 = x1 + CELL, y1 + CELL
    d = np.hypot((x1 + x2) / 2, (y1 + y2) / 2)
    keep = (d >= R1) & (d <= R2)
    x1, x2, y1, y2, h = x1[keep], x2[keep], y1[keep], y2[keep], np.abs(h[keep])
    total = np.zeros_like(h)
    for xs, sxn in ((x1, -1), (x2, 1)):
        for ys, syn in ((y1, -1), (y2, 1)):
            for zs, szn in ((np.full_like(h, 1e-9), -1), (h + 1e-9, 1)):
                r = np.sqrt(xs * xs + ys * ys + zs * zs)
                term = zs * np.arctan(xs * ys / (zs * r)) - xs * np.log(r + ys) - ys * np.log(r + xs)
                total += sxn * syn * szn * term
    return G * RHO * np.abs(total).sum()


def subcell_sum(sx, sy, sz):
    terrain_check.R1, terrain_check.R2 = R1, R2
    ix, iy = int((sx - X0) / CELL), int((sy - Y0) / CELL)
    k = int(R2 / CELL) + 1
    i = np.arange(ix - k, ix + k + 1)
    j = np.arange(iy - k, iy + k + 1)
    I, J = np.meshgrid(i, j)
    return terrain_check.prism_sum(X0 + i * CELL - sx, Y0 + j * CELL - sy, elevation(I, J), sz)


def main():
    sx, sy, sz = (float(a) for a in sys.argv[1:4])
    best = math.inf
    for _ in range(3):
        t = time.perf_counter()
        value = box_sum(sx, sy, sz)
        best = min(best, time.perf_counter() - t)
    if "--subcells" in sys.argv[4:]:
        print(f"{value:.6f} {1000 * best:.1f} {subcell_sum(sx, sy, sz):.6f}")
    else:
        print(f"{value:.6f} {1000 * best:.1f}")


if __name__ == "__main__":
    main()
