"""pyproj's vectorised forward UTM zone 33 north transform of the benchmark's points (raw float64 longitude,
latitude pairs), median of three, in seconds.

  graticule_peer.py POINTS
"""
import sys
import time

import numpy
from pyproj import Transformer

points = numpy.fromfile(sys.argv[1]).reshape(-1, 2)
t = Transformer.from_crs("EPSG:4326", "EPSG:32633", always_xy=True)
times = []
for _ in range(3):
    start = time.perf_counter()
    t.transform(points[:, 0], points[:, 1])
    times.append(time.perf_counter() - start)
print(sorted(times)[1])
