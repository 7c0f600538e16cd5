#!/usr/bin/python3
"""The peer of the update merge benchmark: the same data in memory, pandas' merge_asof (nearest key within the
tolerance of the precision, with the sort of file 2 inside the timed region) and pandas.merge on the exact keys."""
import sys
import time

import numpy
import pandas

n = int(sys.argv[1])
precision = 3
# The benchmark's data: keys 0 .. n-1 in file 1; file 2 a shuffled copy (its own shuffle: the order does not
# matter to either side) with values 2k + 1.
keys1 = numpy.arange(n, dtype="float64")
order = numpy.random.default_rng(12345).permutation(n)
keys2 = order.astype("float64")
values2 = 2.0 * keys2 + 1.0
left = pandas.DataFrame({"KEY": keys1})
right = pandas.DataFrame({"KEY": keys2, "VALUE": values2})

start, cpu = time.perf_counter(), time.process_time()
r = right.sort_values("KEY", kind="quicksort")
asof = pandas.merge_asof(left, r, on="KEY", direction="nearest", tolerance=10.0 ** -precision)
t_asof, c_asof = time.perf_counter() - start, time.process_time() - cpu

start, cpu = time.perf_counter(), time.process_time()
exact = pandas.merge(left, right, on="KEY", how="left")
t_exact, c_exact = time.perf_counter() - start, time.process_time() - cpu

assert asof["VALUE"].notna().all() and (asof["VALUE"].to_numpy() == 2.0 * keys1 + 1.0).all()
print(f"pandas n={n}: merge_asof (with the sort) {t_asof:.3f} s (cpu {c_asof:.3f} s), "
      f"merge on exact keys {t_exact:.3f} s (cpu {c_exact:.3f} s)")
