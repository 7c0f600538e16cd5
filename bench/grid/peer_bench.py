"""The peers of the grid benchmark on the same bytes, median of five runs each, one "name seconds" a line.

  peer_bench.py <folder> <nodes along U> <nodes along V>

numpy writes and reads the node block of a "G2.1" file (three doubles a node after 89 bytes) and of a Geosoft
grid (a float a node after 512 bytes) with tofile and fromfile, each read making the three arrays of doubles the
grid reader makes (X, Y and Z of every node: split from the G2.1 triples; for Geosoft, X and Y from the grid's
geometry and Z widened from the floats); gdal_translate writes a Surfer text grid from a raw
VRT over the Geosoft values; numpy.sort sorts the node values.
"""
import os
import subprocess
import sys
import time

import numpy

folder, nu, nv = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
n = nu * nv
z = numpy.sin(numpy.arange(n) * 0.001) * 1000.0
xyz = numpy.empty((n, 3))
xyz[:, 0] = numpy.tile(numpy.arange(nu, dtype=float), nv)
xyz[:, 1] = numpy.repeat(numpy.arange(nv, dtype=float), nu)
xyz[:, 2] = z
floats = z.astype(numpy.float32)


def median(f):
    times = []
    for _ in range(5):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return sorted(times)[2]


def write(path, header, block):
    with open(path, "wb") as out:
        out.write(header)
        block.tofile(out)
        out.flush()
        os.fsync(out.fileno())


def read(path, offset, dtype, count):
    with open(path, "rb") as f:
        f.seek(offset)
        return numpy.fromfile(f, dtype=dtype, count=count)


def read_tgq(path):
    block = read(path, 89, numpy.float64, 3 * n).reshape(n, 3)
    return block[:, 0].copy(), block[:, 1].copy(), block[:, 2].copy()


def read_geosoft(path):
    z = read(path, 512, numpy.float32, n).astype(numpy.float64)
    x = numpy.tile(numpy.arange(nu, dtype=numpy.float64), nv)
    y = numpy.repeat(numpy.arange(nv, dtype=numpy.float64), nu)
    return x, y, z


tgq = os.path.join(folder, "peer.tgq")
grd = os.path.join(folder, "peer.grd")
print("numpy_tgq_write %.6f" % median(lambda: write(tgq, bytes(89), xyz)))
print("numpy_tgq_read %.6f" % median(lambda: read_tgq(tgq)))
print("numpy_geosoft_write %.6f" % median(lambda: write(grd, bytes(512), floats)))
print("numpy_geosoft_read %.6f" % median(lambda: read_geosoft(grd)))
vrt = os.path.join(folder, "peer.vrt")
with open(vrt, "w") as v:
    v.write("""<VRTDataset rasterXSize="%d" rasterYSize="%d">
  <GeoTransform>0, 1, 0, %d, 0, -1</GeoTransform>
  <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativetoVRT="0">%s</SourceFilename>
    <ImageOffset>512</ImageOffset><PixelOffset>4</PixelOffset><LineOffset>%d</LineOffset><ByteOrder>LSB</ByteOrder>
  </VRTRasterBand>
</VRTDataset>""" % (nu, nv, nv, grd, 4 * nu))
surfer = os.path.join(folder, "peer-gsag.grd")
print("gdal_surfer_write %.6f" % median(lambda: subprocess.run(
    ["gdal_translate", "-q", "-of", "GSAG", vrt, surfer], check=True)))
print("numpy_sort %.6f" % median(lambda: numpy.sort(z)))
