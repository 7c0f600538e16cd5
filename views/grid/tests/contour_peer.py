"""GDAL's contours of the grid the contour tests traced, beside the test's own segments.

The grid is written as a GeoTIFF whose pixel centres lie on the nodes' device positions and contoured by
gdal_contour at the same levels. Every GDAL vertex on a cell edge (a line through two neighbouring nodes) is
looked up among the test's segment ends, and the total length of each level is compared.
Input: a text file of "nU nV x0 y0 sx sy", the levels, the node values (rows of nU), then one segment a line
"x1 y1 x2 y2 level". Prints "vertices N far N worst D length R".
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal
from scipy.spatial import cKDTree

gdal.UseExceptions()
rows = open(sys.argv[1]).read().split("\n")
nU, nV, x0, y0, sx, sy = rows[0].split()
nU, nV = int(nU), int(nV)
x0, y0, sx, sy = float(x0), float(y0), float(sx), float(sy)
levels = [float(v) for v in rows[1].split()]
z = np.array(rows[2].split(), dtype=float).reshape(nV, nU)
segments = np.array([[float(v) for v in r.split()] for r in rows[3:] if r.strip()])

folder = tempfile.mkdtemp()
tif = os.path.join(folder, "grid.tif")
ds = gdal.GetDriverByName("GTiff").Create(tif, nU, nV, 1, gdal.GDT_Float64)
ds.SetGeoTransform((x0 - sx / 2, sx, 0, y0 - sy / 2, 0, sy))
ds.GetRasterBand(1).WriteArray(z)
ds = None
out = os.path.join(folder, "contours.geojson")
subprocess.run(["gdal_contour", "-q", "-f", "GeoJSON", "-a", "level", "-fl"] + [repr(v) for v in levels] + [tif, out],
               check=True)
features = json.load(open(out))["features"]

ends = np.vstack([segments[:, 0:2], segments[:, 2:4]])
tree = cKDTree(ends)
ours = {}
for s in segments:
    ours[s[4]] = ours.get(s[4], 0.0) + np.hypot(s[0] - s[2], s[1] - s[3])
theirs = {}
count = far = 0
worst = 0.0
for f in features:
    level = float(f["properties"]["level"])
    geometry = f["geometry"]
    lines = geometry["coordinates"] if geometry["type"] == "MultiLineString" else [geometry["coordinates"]]
    for line in lines:
        p = np.array(line, dtype=float)[:, 0:2]
        theirs[level] = theirs.get(level, 0.0) + float(np.sum(np.hypot(*np.diff(p, axis=0).T)))
        for x, y in p:
            u, v = (x - x0) / sx, (y - y0) / sy
            if abs(u - round(u)) > 1e-6 and abs(v - round(v)) > 1e-6:
                continue
            d, _ = tree.query((x, y))
            count += 1
            worst = max(worst, d)
            if d > 1e-3:
                far += 1
length = 0.0
for level, ln in theirs.items():
    mine = min(ours.items(), key=lambda kv: abs(kv[0] - level))[1] if ours else 0.0
    if ln > 20:
        length = max(length, abs(mine - ln) / ln)
print("levels", len(theirs), "ours", len(ours))
print("vertices", count, "far", far, "worst", worst, "length", length)
