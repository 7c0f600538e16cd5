"""GDAL's contour generator on the contour bench's grid, timed in the same run.

Arguments: the raw grid (float64, n x n, row by row), n, and a file of the levels. The grid becomes a memory
raster with a node per pixel and is contoured by gdal.ContourGenerate into a memory layer; prints
"gdal <median seconds> features <count> length <total length>".
"""
import sys
import time

import numpy as np
from osgeo import gdal, ogr

gdal.UseExceptions()
path, n, levels_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
z = np.fromfile(path, dtype=np.float64).reshape(n, n)
levels = [float(v) for v in open(levels_path).read().split()]
ds = gdal.GetDriverByName("MEM").Create("", n, n, 1, gdal.GDT_Float64)
ds.SetGeoTransform((-0.5, 1, 0, -0.5, 0, 1))
band = ds.GetRasterBand(1)
band.WriteArray(z)
times = []
features = 0
length = 0.0
for run in range(3):
    mem = ogr.GetDriverByName("Memory").CreateDataSource("contours")
    layer = mem.CreateLayer("contours", geom_type=ogr.wkbLineString)
    layer.CreateField(ogr.FieldDefn("id", ogr.OFTInteger))
    layer.CreateField(ogr.FieldDefn("level", ogr.OFTReal))
    start = time.perf_counter()
    gdal.ContourGenerate(band, 0, 0, levels, 0, 0, layer, 0, 1)
    times.append(time.perf_counter() - start)
    if run == 0:
        features = layer.GetFeatureCount()
        length = sum(f.GetGeometryRef().Length() for f in layer)
    mem = None
times.sort()
print("gdal %.4f features %d length %.1f" % (times[1], features, length))
