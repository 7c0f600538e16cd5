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
    gravtools_oracle.py fan < "density x1 y1 h1 x2 y2 h2 ..." lines
        the innermost zone of a station at the origin from the ring of points around it, in mGal: the sum over
        the fan triangles (station, point k, point k + 1) of the ground between the station's level and the
        plane through the three corners (the station's at height 0), above or below the level alike, each
        triangle's attraction integrated along its outer edge by scipy's quad.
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


def fan(rows):
    from scipy.integrate import quad

    G = 6.67e-11
    for row in rows:
        f = [float(v) for v in row.split()]
        rho = f[0] * 1000.0
        p = np.array(f[1:]).reshape(-1, 3)
        total = 0.0
        for k in range(len(p)):
            a, b = p[k], p[(k + 1) % len(p)]
            d = b[:2] - a[:2]
            cross = abs(a[0] * d[1] - a[1] * d[0])

            # A column from the level to height h over the fan of the station: G rho (1/r - 1/sqrt(r^2 + h^2)) dA,
            # integrated along the rays (its height is linear along each ray) to the edge point q(t).
            def integrand(t):
                q = a[:2] + t * d
                h = a[2] + t * (b[2] - a[2])
                r = np.hypot(q[0], q[1])
                return 1.0 / r - 1.0 / np.sqrt(r * r + h * h)

            value, _ = quad(integrand, 0.0, 1.0, epsabs=0, epsrel=1e-13, limit=200)
            total += G * rho * cross * value
        print("%.17g" % (total * 1e5))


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
    if mode == "fan":
        fan(rows)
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
