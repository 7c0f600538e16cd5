#!/usr/bin/python3
"""The peer of the ASCII import benchmark: pandas' C parser on the same file."""
import os
import sys
import time

import pandas

path = sys.argv[1]
start = time.perf_counter()
frame = pandas.read_csv(path, engine="c", sep=r"\s+", header=None, names=range(10), comment="L", skiprows=1,
                        dtype="float64")
seconds = time.perf_counter() - start
print(f"pandas: {seconds:.3f} s, {os.path.getsize(path) / 1e6 / seconds:.1f} MB/s, {frame.shape[0]} rows")
