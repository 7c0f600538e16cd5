#!/usr/bin/python3
"""Terrain corrections of the library beside an independent prism sum in numpy (run by hand).

The terrain is the benchmark's synthetic DEM (dem.h). For a few stations the script computes the attraction
of the ground between the station's level and the terrain over the annulus r1 = 100 m to r2 = 22 km as a sum of
right rectangular prisms (the eight-corner closed form) over sub-cells of 22.5 m whose heights follow the
surface through the 90 m nodes, and compares:
  1. Export_TOPOCORRECTION on the planar 1201 x 1201 grid at 90 m;
  2. Export_TopoCorrectionDensity on the same terrain given as 1201 x 1201 geographic points (3 arc seconds),
     against the prism sum on a 90 m UTM grid around each station (the entry regrids the model at 30 arc
     seconds first, so this figure includes the regridding: with cells of about 930 m the station's own cells
     are coarse next to r1, and the triangles there whose corners lie above and below the station take their
     mean height, so a small r1 gives a much larger value than the prism sum; a larger r1 shows the regridding).

    terrain_check.py [library, default build/bin/libGravReduce.so of this tree] [r1 in metres, default 100]
"""
import ctypes
import math
import pathlib
import sys
import time

import numpy as np
import pyproj

G = float(np.float32(6.67e-6))
RHO = 2670.0
R1, R2 = 100.0, 22000.0
SUB = 4


def terrain(x, y):
    dx = x - 52000.0
    dy = y - 61000.0
    return (800.0 + 300.0 * np.sin(2 * math.pi * x / 17000.0) * np.cos(2 * math.pi * y / 23000.0)
            + 250.0 * np.exp(-(dx * dx + dy * dy) / (2 * 6000.0 * 6000.0)) + 0.002 * x)


def terrain_at(lat, lon):
    return terrain((lon - 20.0) * 111320.0, lat * 110574.0)


def box(x1, x2, y1, y2, z1, z2):
    total = np.zeros_like(x1)
    for xi, sx in ((x1, -1.0), (x2, 1.0)):
        for yi, sy in ((y1, -1.0), (y2, 1.0)):
            for zi, sz in ((z1, -1.0), (z2, 1.0)):
                r = np.sqrt(xi * xi + yi * yi + zi * zi)
                # each term is 0 where its leading factor is (the limits at the edges of the box)
                with np.errstate(divide="ignore", invalid="ignore"):
                    v = (np.where(xi != 0, xi * np.log(yi + r), 0.0) + np.where(yi != 0, yi * np.log(xi + r), 0.0)
                         - np.where(zi != 0, zi * np.arctan(xi * yi / (zi * r)), 0.0))
                total += sx * sy * sz * -v
    return G * RHO * total


def prism_sum(node_x, node_y, z, sz):
    """z[j, i] on nodes node_x[i], node_y[j] (relative to the station); the surface of each cell is the pair of
    triangles split along its (i, j)-(i+1, j+1) diagonal."""
    d = node_x[1] - node_x[0]
    h = d / SUB
    total = 0.0
    for j in range(len(node_y) - 1):
        z00 = z[j, :-1]
        z10 = z[j, 1:]
        z11 = z[j + 1, 1:]
        z01 = z[j + 1, :-1]
        for b in range(SUB):
            v = (b + 0.5) / SUB
            for a in range(SUB):
                u = (a + 0.5) / SUB
                # below the diagonal (u > v): corners 00, 10, 11; above: 00, 11, 01
                if u >= v:
                    zz = z00 + u * (z10 - z00) + v * (z11 - z10)
                else:
                    zz = z00 + v * (z01 - z00) + u * (z11 - z01)
                cx = node_x[:-1] + (a + 0.5) * h
                cy = node_y[j] + (b + 0.5) * h
                r = np.sqrt(cx * cx + cy * cy)
                keep = (r >= R1) & (r <= R2)
                if not keep.any():
                    continue
                hh = zz[keep] - sz
                lo = np.minimum(hh, 0.0)
                hi = np.maximum(hh, 0.0)
                x1 = cx[keep] - h / 2
                g = box(x1, x1 + h, np.full_like(x1, cy - h / 2), np.full_like(x1, cy + h / 2), lo, hi)
                total += np.abs(g).sum()
    return total


def main():
    global R1
    tree = pathlib.Path(__file__).resolve().parents[2]
    lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else str(tree / "build" / "bin" / "libGravReduce.so"))
    if len(sys.argv) > 2:
        R1 = float(sys.argv[2])
    print("r1 = %g m, r2 = %g m" % (R1, R2))
    dp = ctypes.POINTER(ctypes.c_double)
    topo = lib.Export_TOPOCORRECTION
    topo.argtypes = [ctypes.c_int, ctypes.c_float, ctypes.c_float] + [ctypes.c_double] * 4 + [ctypes.c_int] * 2 + \
        [dp, dp] + [ctypes.c_double] * 3 + [dp, ctypes.c_void_p]
    topo.restype = ctypes.c_int

    n = 1201
    axis = np.arange(n) * 90.0
    X, Y = np.meshgrid(axis, axis)
    Z = terrain(X, Y)
    elev = np.ascontiguousarray(Z.ravel())
    dens = np.full(n * n, 2.67)
    stations = [(40012.0, 55007.0), (61530.0, 30210.0), (29000.5, 81000.0)]
    print("planar grid, Export_TOPOCORRECTION against the numpy prism sum")
    for sx, sy in stations:
        sz = float(terrain(np.array(sx), np.array(sy)))
        c = ctypes.c_double(0)
        status = topo(1, R1, R2, 0.0, axis[-1], 0.0, axis[-1], n, n, elev.ctypes.data_as(dp), dens.ctypes.data_as(dp),
                      sx, sy, sz, ctypes.byref(c), None)
        i0, i1 = int((sx - R2) // 90) - 1, int((sx + R2) // 90) + 2
        j0, j1 = int((sy - R2) // 90) - 1, int((sy + R2) // 90) + 2
        ref = prism_sum(axis[i0:i1 + 1] - sx, axis[j0:j1 + 1] - sy, Z[j0:j1 + 1, i0:i1 + 1], sz)
        print("  station %8.1f %8.1f status %d  library %.6f  numpy %.6f mGal  difference %+.4f %%"
              % (sx, sy, status, c.value, ref, 100 * (c.value / ref - 1)))

    dens_entry = lib.Export_TopoCorrectionDensity
    dens_entry.argtypes = [ctypes.c_int, ctypes.c_int] + [dp] * 7 + [ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                                                     dp, ctypes.c_void_p]
    dens_entry.restype = ctypes.c_int
    la = np.arange(n) / 1200.0
    lo = 20.0 + np.arange(n) / 1200.0
    LO, LA = np.meshgrid(lo, la)
    lat = np.ascontiguousarray(LA.ravel())
    lon = np.ascontiguousarray(LO.ravel())
    hz = np.ascontiguousarray(terrain_at(lat, lon))
    st_lat = np.array([0.41, 0.55, 0.62])
    st_lon = np.array([20.37, 20.52, 20.44])
    st_z = terrain_at(st_lat, st_lon)
    out = np.zeros(3)
    t0 = time.time()
    status = dens_entry(0, n * n, lat.ctypes.data_as(dp), lon.ctypes.data_as(dp), hz.ctypes.data_as(dp),
                        dens.ctypes.data_as(dp), st_lat.ctypes.data_as(dp), st_lon.ctypes.data_as(dp),
                        st_z.ctypes.data_as(dp), 3, R1, R2, out.ctypes.data_as(dp), None)
    print("geographic model, Export_TopoCorrectionDensity (status %d, %.1f s) against the numpy prism sum"
          % (status, time.time() - t0))
    utm = pyproj.Transformer.from_crs("EPSG:4326", "+proj=utm +zone=34 +ellps=WGS84", always_xy=True)
    for k in range(3):
        e0, n0 = utm.transform(st_lon[k], st_lat[k])
        rel = np.arange(-R2 - 180, R2 + 180.1, 90.0)
        EE, NN = np.meshgrid(e0 + rel, n0 + rel)
        glon, glat = utm.transform(EE, NN, direction="INVERSE")
        ref = prism_sum(rel, rel, terrain_at(glat, glon), st_z[k])
        print("  station %.3f %.3f  library %.6f  numpy %.6f mGal  difference %+.3f %%"
              % (st_lat[k], st_lon[k], out[k], ref, 100 * (out[k] / ref - 1)))


if __name__ == "__main__":
    main()
