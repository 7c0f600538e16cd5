"""Checks an interpolated XYZ file against numpy.interp.

Usage: interp_check.py INPUT OUTPUT COLUMN...

Within each survey line of INPUT, the chosen columns' known values ("*" is missing) split the records into runs;
every record between two known values must come out with np.interp over the record index within the line, to
5e-8; records before the first or after the last known value of any chosen column must be left out. Prints the
number of records left out and exits 1 on the first difference.
"""
import sys

import numpy as np


def survey_lines(path):
    lines, current = [], None
    with open(path) as f:
        for text in f:
            text = text.rstrip("\n")
            if text.startswith("/"):
                continue
            if "LINE" in text.upper() or "TIE" in text.upper():
                current = []
                lines.append(current)
                continue
            current.append(text.split())
    return lines


def main():
    source, result, columns = sys.argv[1], sys.argv[2], [int(c) for c in sys.argv[3:]]
    expected = []
    left_out = 0
    for records in survey_lines(source):
        index = np.arange(len(records), dtype=float)
        filled = {}
        keep = np.ones(len(records), dtype=bool)
        for c in columns:
            texts = [r[c] for r in records]
            known = np.array([t != "*" for t in texts])
            values = np.array([float(t) if t != "*" else np.nan for t in texts])
            if not known.any():
                keep[:] = False
                continue
            first, last = np.argmax(known), len(texts) - 1 - np.argmax(known[::-1])
            keep[:first] = False
            keep[last + 1:] = False
            filled[c] = np.interp(index, index[known], values[known])
        for i, r in enumerate(records):
            if not keep[i]:
                left_out += 1
                continue
            expected.append([filled[c][i] if c in filled else None for c in range(len(r))] + [r])
    got = [l for l in survey_lines(result) for l in l]
    if len(got) != len(expected):
        print(f"{len(got)} records written, {len(expected)} expected")
        return 1
    for n, (g, e) in enumerate(zip(got, expected)):
        raw = e[-1]
        for c in range(len(raw)):
            if c in columns:
                if abs(float(g[c]) - e[c]) > 5.0001e-8:
                    print(f"record {n} column {c}: {g[c]} against {e[c]!r}")
                    return 1
            elif g[c] != raw[c]:
                print(f"record {n} column {c}: {g[c]} against {raw[c]}")
                return 1
    print(f"left out {left_out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
