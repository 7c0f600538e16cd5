"""GDAL's polygonize and rasterize of the filled-contour bench's grid, timed in the same run.

Arguments: the raw grid (float64, n x n, row by row), n, and a file of the levels. The grid's nodes are put into
the bands between successive levels (a band number a node, numpy), the bands are polygonized by gdal.Polygonize
into a memory layer and the polygons rasterized by gdal.RasterizeLayer into a memory raster of the same size,
each band with its number: the peer of a filled-contour redraw. Prints
"gdal <median seconds of polygonize + rasterize> polygonize <s> rasterize <s> polygons <count>".
"""
import sys
import time

import numpy as np
from osgeo import gdal, ogr

gdal.UseExceptions()
path, n, levels_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
z = np.fromfile(path, dtype=np.float64).reshape(n, n)
levels = np.array([float(v) for v in open(levels_path).read().split()])
bands = np.digitize(z, levels).astype(np.int32)
src = gdal.GetDriverByName("MEM").Create("", n, n, 1, gdal.GDT_Int32)
src.SetGeoTransform((0, 1, 0, 0, 0, 1))
src.GetRasterBand(1).WriteArray(bands)
polys, rasters, totals = [], [], []
count = 0
for run in range(3):
    mem = ogr.GetDriverByName("Memory").CreateDataSource("bands")
    layer = mem.CreateLayer("bands", geom_type=ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("band", ogr.OFTInteger))
    t0 = time.perf_counter()
    gdal.Polygonize(src.GetRasterBand(1), None, layer, 0, [], callback=None)
    t1 = time.perf_counter()
    out = gdal.GetDriverByName("MEM").Create("", n, n, 1, gdal.GDT_Int32)
    out.SetGeoTransform((0, 1, 0, 0, 0, 1))
    gdal.RasterizeLayer(out, [1], layer, options=["ATTRIBUTE=band"])
    t2 = time.perf_counter()
    count = layer.GetFeatureCount()
    polys.append(t1 - t0)
    rasters.append(t2 - t1)
    totals.append(t2 - t0)
    mem = None
print("gdal %.4f polygonize %.4f rasterize %.4f polygons %d" % (sorted(totals)[1], sorted(polys)[1],
                                                               sorted(rasters)[1], count))
