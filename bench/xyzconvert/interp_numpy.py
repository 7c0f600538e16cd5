"""The numpy way of filling the gaps of two columns of an XYZ file, for the benchmark beside Column
Interpolation: np.loadtxt, np.interp per run of known values within each survey line, np.savetxt of the records
that could be filled.

Usage: interp_numpy.py INPUT OUTPUT LINECOLUMN COLUMN COLUMN
"""
import sys

import numpy as np


def main():
    source, target = sys.argv[1], sys.argv[2]
    line_column, columns = int(sys.argv[3]), [int(c) for c in sys.argv[4:]]
    missing = {c: (lambda s: np.nan if s in ("*", b"*") else float(s)) for c in columns}
    data = np.loadtxt(source, comments=["/", "LINE"], converters=missing)
    keep = np.ones(len(data), dtype=bool)
    starts = np.flatnonzero(np.diff(data[:, line_column], prepend=np.nan) != 0)
    ends = np.append(starts[1:], len(data))
    for a, b in zip(starts, ends):
        index = np.arange(b - a, dtype=float)
        for c in columns:
            values = data[a:b, c]
            known = ~np.isnan(values)
            if not known.any():
                keep[a:b] = False
                continue
            first = np.argmax(known)
            last = len(values) - 1 - np.argmax(known[::-1])
            keep[a:a + first] = False
            keep[a + last + 1:b] = False
            data[a:b, c] = np.interp(index, index[known], values[known])
    np.savetxt(target, data[keep], fmt="%.7f", delimiter="\t")


if __name__ == "__main__":
    main()
