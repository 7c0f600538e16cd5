"""Times scipy's cKDTree on the data of gridding_bench.cpp: build plus nearest-within-radius queries of the
2000 x 2000 nodes, with p = 2 (the plain search's circle) and p = inf (the grid search's square), and prints
the number of near nodes of each, which the benchmark's "near" counters should match (apart from ties at
exactly the radius). Run by hand: /usr/bin/python3 ckdtree_peer.py"""
import time

import numpy as np
from scipy.spatial import cKDTree

N, R = 2000, 2.0


def data(scattered):
    if scattered:
        i = np.arange(1000000, dtype=float)
        a, b = np.sin(i * 12.9898) * 43758.5453, np.sin(i * 78.233) * 43758.5453
        return np.c_[(a - np.floor(a)) * N, (b - np.floor(b)) * N]
    j = np.arange(400)[:, None]
    k = np.arange(2500)[None, :]
    x = (j * 5.0 + 0.3 * np.sin(k * 0.01 + j)).ravel()
    y = np.broadcast_to(k * 0.8, (400, 2500)).ravel()
    return np.c_[x, y]


u, v = np.meshgrid(np.arange(N, dtype=float), np.arange(N, dtype=float), indexing="xy")
nodes = np.c_[u.ravel(), v.ravel()]
for scattered in (0, 1):
    pts = data(scattered)
    for p, name in ((2, "circle"), (np.inf, "square")):
        t0 = time.perf_counter()
        tree = cKDTree(pts)
        bound = R if p == 2 else R * (1 + 1e-12)
        d, _ = tree.query(nodes, k=1, p=p, distance_upper_bound=bound)
        t1 = time.perf_counter()
        near = int((d < R).sum()) if p == 2 else int((d <= R).sum())
        print("scattered=%d %s: %.0f ms, near=%d" % (scattered, name, (t1 - t0) * 1000, near))
