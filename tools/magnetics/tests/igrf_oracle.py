#!/usr/bin/python3
"""Independent synthesis of the geomagnetic reference field from an SHC coefficient table.

usage: igrf_oracle.py TABLE INPUT OUTPUT

Each INPUT line holds "frame year month day colatitude longitude altitude" (frame 1 geodetic WGS84 with the
height in km above the ellipsoid, frame 2 geocentric with the altitude in km above 6371.2 km). Each OUTPUT
line gets "X Y Z F D I" (nT and degrees). The field is the negative gradient of the potential, worked out
from associated Legendre functions of scipy and differentiated numerically (fourth-order central
differences); the geodetic position goes through Earth-centred Cartesian coordinates.
"""
import datetime
import math
import sys

import numpy as np
from scipy.special import lpmv

A = 6371.2
WGS84_A = 6378.137
WGS84_F = 1.0 / 298.257223563


def read_table(path):
    rows = []
    with open(path) as f:
        lines = [ln for ln in f if ln.strip() and not ln.lstrip().startswith('#')]
    head = lines[0].split()
    nmax = int(head[1])
    epochs = np.array([float(v) for v in lines[1].split()])
    g = {}
    h = {}
    for ln in lines[2:]:
        parts = ln.split()
        n, m = int(parts[0]), int(parts[1])
        values = np.array([float(v) for v in parts[2:]])
        if m == 0 or (n, m) not in g:
            g[(n, m)] = values
        else:
            h[(n, m)] = values
    return nmax, epochs, g, h


def decimal_year(y, mo, d):
    day = datetime.date(y, mo, d)
    start = datetime.date(y, 1, 1)
    length = (datetime.date(y + 1, 1, 1) - start).days
    return y + (day - start).days / length


def schmidt(n, m, x):
    norm = math.sqrt((1.0 if m == 0 else 2.0) * math.factorial(n - m) / math.factorial(n + m))
    return (-1) ** m * norm * lpmv(m, n, x)


def potential(coef, nmax, r, theta, phi):
    v = 0.0
    x = math.cos(theta)
    for n in range(1, nmax + 1):
        radial = (A / r) ** (n + 1)
        for m in range(0, n + 1):
            gnm, hnm = coef[(n, m)]
            v += radial * (gnm * math.cos(m * phi) + hnm * math.sin(m * phi)) * schmidt(n, m, x)
    return A * v


def derivative(f, x, h):
    return (f(x - 2 * h) - 8 * f(x - h) + 8 * f(x + h) - f(x + 2 * h)) / (12 * h)


def field(coef, nmax, r, theta, phi):
    x = derivative(lambda t: potential(coef, nmax, r, t, phi), theta, 1e-3) / r
    y = -derivative(lambda p: potential(coef, nmax, r, theta, p), phi, 1e-3) / (r * math.sin(theta))
    z = derivative(lambda s: potential(coef, nmax, s, theta, phi), r, 1.0)
    return x, y, z


def main():
    nmax, epochs, g, h = read_table(sys.argv[1])
    out = []
    with open(sys.argv[2]) as f:
        for line in f:
            if not line.strip():
                continue
            p = line.split()
            frame, y, mo, d = (int(v) for v in p[:4])
            colat, lon, alt = (float(v) for v in p[4:7])
            t = decimal_year(y, mo, d)
            coef = {}
            for key in g:
                gi = float(np.interp(t, epochs, g[key]))
                hi = float(np.interp(t, epochs, h[key])) if key in h else 0.0
                coef[key] = (gi, hi)
            if frame == 1:
                lat = math.radians(90.0 - colat)
                e2 = WGS84_F * (2.0 - WGS84_F)
                nu = WGS84_A / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
                px = (nu + alt) * math.cos(lat)
                pz = (nu * (1.0 - e2) + alt) * math.sin(lat)
                r = math.hypot(px, pz)
                geocentric = math.atan2(pz, px)
                psi = lat - geocentric
                theta = math.pi / 2 - geocentric
            else:
                r = A + alt
                theta = math.radians(colat)
                psi = 0.0
            bx, by, bz = field(coef, nmax, r, theta, math.radians(lon))
            # Back to the geodetic frame: north and down turn by the angle between the two verticals.
            north = bx * math.cos(psi) + bz * math.sin(psi)
            down = bz * math.cos(psi) - bx * math.sin(psi)
            hor = math.hypot(north, by)
            total = math.hypot(hor, down)
            dec = math.degrees(math.atan2(by, north))
            inc = math.degrees(math.atan2(down, hor))
            out.append("%.6f %.6f %.6f %.6f %.8f %.8f" % (north, by, down, total, dec, inc))
    with open(sys.argv[3], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
