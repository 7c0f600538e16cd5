#!/usr/bin/python3
"""Reads a TAB file as GIS software does (GDAL, beside a small TIFF raster of the same title) and checks its
coordinate system against pyproj.

    tab_peer.py TAB_FILE utm ZONE SOUTH SEMI_MAJOR INVERSE_FLATTENING
    tab_peer.py TAB_FILE irish
    tab_peer.py TAB_FILE local

Prints what GDAL read and exits 0 when: utm - the system is a UTM zone of that ellipsoid whose projection of three
points agrees with pyproj's "+proj=utm" to a millimetre; irish - the Irish Grid's transverse Mercator; local - no
earth system at all, in metres."""
import os
import shutil
import subprocess
import sys
import tempfile

from osgeo import gdal, osr
from pyproj import CRS, Transformer

gdal.UseExceptions()
tab, kind = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
try:
    shutil.copy(tab, os.path.join(work, "map.tab"))
    # GDAL takes a TAB file's coordinate system for a TIFF raster without one of its own.
    raster = os.path.join(work, "map.tif")
    gdal.GetDriverByName("GTiff").CreateCopy(raster, gdal.GetDriverByName("MEM").Create("", 8, 6, 1))
    info = subprocess.run(["gdalsrsinfo", "-o", "wkt", raster], capture_output=True, text=True)
    wkt = gdal.Open(raster).GetProjection()
    print("gdalsrsinfo:", info.stdout.strip()[:300] or info.stderr.strip()[:300])
    srs = osr.SpatialReference()
    if not wkt:
        sys.exit("GDAL read no coordinate system from the TAB file")
    srs.ImportFromWkt(wkt)
    if kind == "local":
        if srs.IsGeographic() or srs.IsProjected() or not srs.IsLocal():
            sys.exit("a non-earth system was expected, GDAL read: " + wkt)
        if abs(srs.GetLinearUnits() - 1.0) > 1e-12:
            sys.exit("metres were expected, GDAL read: " + wkt)
        sys.exit(0)
    if not srs.IsProjected() or srs.GetAttrValue("PROJECTION") != "Transverse_Mercator":
        sys.exit("a transverse Mercator system was expected, GDAL read: " + wkt)
    if kind == "irish":
        expect = CRS.from_proj4("+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 "
                                "+a=6377340.189 +rf=299.3249646 +units=m +no_defs")
        points = [(-8.0, 53.5), (-6.26, 53.35), (-9.05, 52.66)]
    else:
        zone, south, a, rf = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
        expect = CRS.from_proj4("+proj=utm +zone=%d %s +a=%.4f +rf=%.10f +units=m +no_defs" %
                                (zone, "+south" if south else "", a, rf))
        meridian = 6 * zone - 183
        lat = -30.0 if south else 48.0
        points = [(meridian, lat), (meridian + 2.5, lat + 1.5), (meridian - 2.0, lat - 3.0)]
        if abs(srs.GetSemiMajor() - a) > 1e-3 or abs(srs.GetInvFlattening() - rf) > 1e-4:
            sys.exit("ellipsoid %.3f/%.6f was expected, GDAL read %.3f/%.6f" %
                     (a, rf, srs.GetSemiMajor(), srs.GetInvFlattening()))
    got = CRS.from_wkt(wkt)
    geo = CRS.from_proj4("+proj=longlat +a=%.4f +rf=%.10f +no_defs" % (srs.GetSemiMajor(), srs.GetInvFlattening()))
    mine = Transformer.from_crs(geo, got, always_xy=True)
    theirs = Transformer.from_crs(expect.geodetic_crs, expect, always_xy=True)
    for lon, lat in points:
        x1, y1 = mine.transform(lon, lat)
        x2, y2 = theirs.transform(lon, lat)
        if abs(x1 - x2) > 1e-3 or abs(y1 - y2) > 1e-3:
            sys.exit("(%g, %g): the TAB's system gives (%.3f, %.3f), pyproj (%.3f, %.3f)" % (lon, lat, x1, y1, x2, y2))
    print("agrees with pyproj")
finally:
    shutil.rmtree(work)
