#!/usr/bin/python3
"""The peer of the XYZ export benchmark: pandas.DataFrame.to_csv of the same table, three decimals, blank-separated.
   pandas_export_peer.py <table.f64> <columns> <out.txt>"""
import os
import sys
import time

import numpy
import pandas

table, columns, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
frame = pandas.DataFrame(numpy.fromfile(table, dtype="float64").reshape(-1, columns))
start = time.perf_counter()
frame.to_csv(out, sep=" ", header=False, index=False, float_format="%.3f")
seconds = time.perf_counter() - start
print(f"pandas to_csv: {seconds:.3f} s, {os.path.getsize(out) / 1e6:.1f} MB of text, "
      f"{os.path.getsize(out) / 1e6 / seconds:.1f} MB/s, {frame.shape[0]} rows")
