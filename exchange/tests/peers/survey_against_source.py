"""Reads a survey file (.kvt) with numpy and compares each numeric channel with a column of a blank-separated source.

    survey_against_source.py SURVEY SOURCE DECIMALS...
The source holds one record a line, numbers only, one column per channel in the survey's order; DECIMALS gives the
written decimals of each column. Prints one line per channel: its name, its element type (float32, float64, int32,
int16), its number of values, and how many of them lie half a unit of the last written digit or more from the
written value (those would print with other digits)."""
import sys

import numpy as np

TYPES = {0: "<f4", 1: "<f8", 2: "<i4", 3: "<i4", 5: "<i2"}


def main():
    survey, source, decimals = sys.argv[1], sys.argv[2], [int(d) for d in sys.argv[3:]]
    data = open(survey, "rb").read()
    start = data.index(b"DATA START\n") + len(b"DATA START\n")
    header = data[:start].decode("latin-1").splitlines()
    lines = header[header.index("PROFILES START") + 1:header.index("PROFILES END")]
    count = sum(int(line.rsplit(",", 1)[1]) for line in lines)
    channels = []
    for line in header[header.index("CHANNELS START") + 1:header.index("CHANNELS END")]:
        name, _units, _record, size, kind = line.split(",")[:5]
        channels.append((name, int(size), int(kind)))
    written = np.loadtxt(source, dtype=np.float64, ndmin=2)
    offset = start
    for j, (name, size, kind) in enumerate(channels):
        dtype = np.dtype(TYPES[kind])
        values = np.frombuffer(data, dtype=dtype, count=count * size, offset=offset)
        offset += count * size * dtype.itemsize
        if j >= written.shape[1]:
            continue
        off = np.abs(values.astype(np.float64) - written[:, j])
        bad = int(np.count_nonzero(~(off < 0.5 * 10.0 ** -decimals[j])))
        print(f"{name} {dtype.name} {values.size} {bad}")


if __name__ == "__main__":
    main()
