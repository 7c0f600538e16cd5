"""scipy's linear griddata on the benchmark's points and nodes (raw float64 files), median of three, in seconds.

  gridding_peer.py POINTS NODES
"""
import sys
import time

import numpy
from scipy.interpolate import griddata

points = numpy.fromfile(sys.argv[1]).reshape(-1, 3)
nodes = numpy.fromfile(sys.argv[2]).reshape(-1, 2)
times = []
for _ in range(3):
    t = time.perf_counter()
    griddata(points[:, :2], points[:, 2], nodes, method="linear")
    times.append(time.perf_counter() - t)
print(sorted(times)[1])
