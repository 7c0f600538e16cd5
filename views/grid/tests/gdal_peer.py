"""Reads a grid file of the grid view with GDAL and prints what it found, one item a line.

  gsag <file>                        a Surfer text grid through the GSAG driver
  raw <file> <offset> <pixel offset> <type> <nx> <ny> [nodata]
                                     the value block of a binary grid as a raw VRT band (Float64 or Float32, LSB)

Printed: "size nx ny", "geotransform g0 .. g5", "nodata v" (or "nodata none"), then every row of values from the
first row GDAL gives, "nan" where a value is the band's no-data value.
"""
import sys

from osgeo import gdal

gdal.UseExceptions()


def dump(ds):
    band = ds.GetRasterBand(1)
    print("size %d %d" % (ds.RasterXSize, ds.RasterYSize))
    print("geotransform " + " ".join(repr(v) for v in ds.GetGeoTransform()))
    nodata = band.GetNoDataValue()
    print("nodata " + ("none" if nodata is None else repr(nodata)))
    values = band.ReadAsArray()
    mask = band.GetMaskBand().ReadAsArray()
    for r in range(ds.RasterYSize):
        print(" ".join("nan" if mask[r][c] == 0 else repr(float(values[r][c])) for c in range(ds.RasterXSize)))


def main():
    mode = sys.argv[1]
    if mode == "gsag":
        dump(gdal.OpenEx(sys.argv[2], allowed_drivers=["GSAG"]))
    elif mode == "raw":
        path, offset, pixel, kind, nx, ny = sys.argv[2:8]
        size = 8 if kind == "Float64" else 4
        nodata = "<NoDataValue>%s</NoDataValue>" % sys.argv[8] if len(sys.argv) > 8 else ""
        vrt = """<VRTDataset rasterXSize="%s" rasterYSize="%s">
  <VRTRasterBand dataType="%s" band="1" subClass="VRTRawRasterBand">%s
    <SourceFilename relativetoVRT="0">%s</SourceFilename>
    <ImageOffset>%s</ImageOffset>
    <PixelOffset>%s</PixelOffset>
    <LineOffset>%d</LineOffset>
    <ByteOrder>LSB</ByteOrder>
  </VRTRasterBand>
</VRTDataset>""" % (nx, ny, kind, nodata, path, offset, pixel, int(pixel) * int(nx))
        dump(gdal.Open(vrt))
    else:
        sys.exit("unknown mode " + mode)


main()
