#!/usr/bin/python3
"""Independent values for the gravity tools' tests.

    gravtools_oracle.py closed < "latitude elevation density" lines
        one line per input: normal gravity by 1930, 1967 and 1984 (with the atmospheric term), the free-air and
        the Bouguer correction, as numpy's closed forms give them (%.17g).
    gravtools_oracle.py greenwich < "year month day hour minute offset_hours" lines
        the Greenwich moment of a local one: the offset cut to its hours and minutes, subtracted by Python's
        datetime (year month day hour minute).
    gravtools_oracle.py tide < "year month day hour minute offset_hours latitude longitude elevation" lines
        the Greenwich moment and the earth tide there from the positions of the moon and the sun (python3-ephem,
        the two-body expansion of the tide reference of the gravity library's tests), in mGal.
"""
import datetime
import os
import sys

import numpy as np


def closed(rows):
    for row in rows:
        lat, h, rho = (float(x) for x in row.split())
        phi = np.float64(lat) * 0.017453292519943295
        s = np.sin(phi) ** 2
        s2 = np.sin(np.float64(lat) * 0.03490658503988659) ** 2
        g1930 = 978049.0 * (1 + 0.0052884 * s - 0.0000059 * s2)
        g1967 = 978031.85 * (1 + 0.0053024 * s - 0.00000587 * s2)
        g1984 = 978032.53359 * (1 + 0.00193185265241 * s) / np.sqrt(1 - 0.00669437999014 * s)
        g1984 += 0.87 * np.exp(-0.000123546 * h)
        free_air = 0.0 if h < 0 else -0.308596 * h
        bouguer = rho * h * 0.0419088
        print(" ".join("%.17g" % v for v in (g1930, g1967, g1984, free_air, bouguer)))


def greenwich(year, month, day, hour, minute, offset):
    magnitude = abs(offset)
    hours = int(magnitude)
    minutes = int(round((magnitude - hours) * 60))
    shift = datetime.timedelta(hours=hours, minutes=minutes)
    local = datetime.datetime(year, month, day, hour, minute)
    return local - shift if offset > 0 else local + shift


def main():
    mode = sys.argv[1]
    rows = [r for r in sys.stdin.read().splitlines() if r.strip()]
    if mode == "closed":
        closed(rows)
        return
    if mode == "tide":
        sys.path.insert(0, os.environ["KV_TIDE_REFERENCE"])
        import tide_reference
        import ephem
    for row in rows:
        f = row.split()
        g = greenwich(int(f[0]), int(f[1]), int(f[2]), int(f[3]), int(f[4]), float(f[5]))
        out = "%d %d %d %d %d" % (g.year, g.month, g.day, g.hour, g.minute)
        if mode == "tide":
            lat, lon, elev = float(f[6]), float(f[7]), float(f[8])
            when = ephem.Date((g.year, g.month, g.day, g.hour, g.minute, 0))
            out += " %.12g" % tide_reference.tide(when, lat, lon, elev)
        print(out)


if __name__ == "__main__":
    main()
