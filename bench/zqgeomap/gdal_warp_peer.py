# GDAL's nearest-neighbour warp (in memory, one thread) of an n x n RGB raster rotated by an angle onto the north-up
# grid that ZQGeoMap's Create New Image makes for it: the same cell (the mean of |a1| and |b2|) and whole-unit
# bounds. Prints seconds per run and nanoseconds per source pixel.
import math
import sys
import time

import numpy as np
from osgeo import gdal

gdal.UseExceptions()
n, angle = int(sys.argv[1]), float(sys.argv[2])
a = math.radians(angle)
a1, a2, b1, b2 = math.cos(a), math.sin(a), math.sin(a), -math.cos(a)
src = gdal.GetDriverByName("MEM").Create("", n, n, 3, gdal.GDT_Byte)
# Pixel (c, r) at X = a1 c + a2 r, Y = b1 c + b2 r (GDAL's transform names the corner of the pixel).
src.SetGeoTransform((0.0, a1, a2, 0.0, b1, b2))
ramp = (np.arange(n, dtype=np.uint32)[None, :] * 7 + np.arange(n, dtype=np.uint32)[:, None] * 5) % 256
for band in range(3):
    src.GetRasterBand(band + 1).WriteArray(((ramp + 80 * band) % 256).astype(np.uint8))
xs = [a1 * c + a2 * r for c in (0, n) for r in (0, n)]
ys = [b1 * c + b2 * r for c in (0, n) for r in (0, n)]
cell = (abs(a1) + abs(b2)) * 0.5
bounds = (math.floor(min(xs)), math.floor(min(ys)), math.ceil(max(xs)), math.ceil(max(ys)))
runs = []
for _ in range(3):
    t = time.perf_counter()
    out = gdal.Warp("", src, format="MEM", resampleAlg="near", multithread=False, outputBounds=bounds, xRes=cell,
                    yRes=cell, dstNodata=255, warpOptions=["NUM_THREADS=1"])
    runs.append(time.perf_counter() - t)
    out = None
best = min(runs)
print("gdal.Warp %d^2 at %g deg: %.3f s, %.1f ns per source pixel" % (n, angle, best, best / (n * n) * 1e9))
