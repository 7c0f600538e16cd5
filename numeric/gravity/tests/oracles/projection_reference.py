#!/usr/bin/python3
"""Reference coordinates for the regional-grid projection tests.

For each point: PROJ's UTM (WGS 84, the zone of the zone longitude) or UPS easting and northing, and the same
published series (DMA TM 8358.2: meridian distance in powers of n, terms T1 to T9; UPS with k0 0.994) evaluated
with numpy float32 intermediates, the transcendental functions taken in double and rounded to float32.

    /usr/bin/python3 projection_reference.py > ../data/projection_reference.txt
"""
import math

import numpy as np
import pyproj

F = np.float32


def fsin(v):
    return F(math.sin(float(v)))


def fcos(v):
    return F(math.cos(float(v)))


def ftan(v):
    return F(math.tan(float(v)))


def fpow(b, e):
    return F(math.pow(float(b), float(e)))


def zone_of(lon):
    return min(60, max(1, int(math.floor((lon + 180.0) / 6.0)) + 1))


def series(lon, lat, zone_lon, polar):
    a = F(6378137.0)
    f = F(1.0) / F(298.25723)
    e2 = F(2.0) * f - f * f
    rad = F(0.017453292519943295)
    if polar:
        e = np.sqrt(e2)
        phi = F(abs(lat)) * rad
        lam = F(lon) * rad
        es = e * fsin(phi)
        c0 = F(1.988) * a / np.sqrt(F(1.0) - e2) * fpow((F(1.0) - e) / (F(1.0) + e), e / F(2.0))
        quarter = F(math.pi / 4.0)
        rho = c0 * ftan(quarter - phi / F(2.0)) * fpow((F(1.0) + es) / (F(1.0) - es), e / F(2.0))
        east = F(2000000.0) + rho * fsin(lam)
        north = F(2000000.0) - rho * fcos(lam) if lat >= 0 else F(2000000.0) + rho * fcos(lam)
        return float(east), float(north)
    k0 = F(0.9996)
    cm = 6.0 * zone_of(zone_lon) - 183.0
    dl = math.fmod(lon - cm + 180.0, 360.0)
    if dl < 0:
        dl += 360.0
    dl -= 180.0
    L = F(dl) * rad
    phi = F(lat) * rad
    ep2 = e2 / (F(1.0) - e2)
    n = f / (F(2.0) - f)
    n2 = n * n
    n3 = n2 * n
    n4 = n3 * n
    n5 = n4 * n
    A = a * (F(1.0) - n + F(1.25) * (n2 - n3) + F(81.0) / F(64.0) * (n4 - n5))
    B = F(1.5) * a * (n - n2 + F(0.875) * (n3 - n4) + F(55.0) / F(64.0) * n5)
    C = F(15.0) / F(16.0) * a * (n2 - n3 + F(0.75) * (n4 - n5))
    D = F(35.0) / F(48.0) * a * (n3 - n4 + F(11.0) / F(16.0) * n5)
    E = F(315.0) / F(512.0) * a * (n4 - n5)
    S = A * phi - B * fsin(F(2.0) * phi) + C * fsin(F(4.0) * phi) - D * fsin(F(6.0) * phi) + E * fsin(F(8.0) * phi)
    s = fsin(phi)
    c = fcos(phi)
    t = s / c
    t2 = t * t
    t4 = t2 * t2
    t6 = t4 * t2
    nu = a / np.sqrt(F(1.0) - e2 * s * s)
    c2 = c * c
    c3 = c2 * c
    c5 = c3 * c2
    c7 = c5 * c2
    g = ep2 * c2
    g2 = g * g
    g3 = g2 * g
    g4 = g3 * g
    T1 = S * k0
    T2 = nu * s * c * k0 / F(2.0)
    T3 = nu * s * c3 * k0 / F(24.0) * (F(5.0) - t2 + F(9.0) * g + F(4.0) * g2)
    T4 = nu * s * c5 * k0 / F(720.0) * (F(61.0) - F(58.0) * t2 + t4 + F(270.0) * g - F(330.0) * t2 * g + F(445.0) * g2
                                        + F(324.0) * g3 - F(680.0) * t2 * g2 + F(88.0) * g4 - F(600.0) * t2 * g3
                                        - F(192.0) * t2 * g4)
    T5 = nu * s * c7 * k0 / F(40320.0) * (F(1385.0) - F(3111.0) * t2 + F(543.0) * t4 - t6)
    T6 = nu * c * k0
    T7 = nu * c3 * k0 / F(6.0) * (F(1.0) - t2 + g)
    T8 = nu * c5 * k0 / F(120.0) * (F(5.0) - F(18.0) * t2 + t4 + F(14.0) * g - F(58.0) * t2 * g + F(13.0) * g2
                                    + F(4.0) * g3 - F(64.0) * t2 * g2 - F(24.0) * t2 * g3)
    T9 = nu * c7 * k0 / F(5040.0) * (F(61.0) - F(479.0) * t2 + F(179.0) * t4 - t6)
    L2 = L * L
    L3 = L2 * L
    L4 = L2 * L2
    L5 = L4 * L
    L6 = L4 * L2
    L7 = L6 * L
    L8 = L4 * L4
    fn = F(10000000.0) if lat < 0 else F(0.0)
    north = fn + (T1 + L2 * T2 + L4 * T3 + L6 * T4 + L8 * T5)
    east = F(500000.0) + (L * T6 + L3 * T7 + L5 * T8 + L7 * T9)
    return float(east), float(north)


def proj(lon, lat, zone_lon, polar):
    if polar:
        crs = "+proj=ups +ellps=WGS84" + (" +south" if lat < 0 else "")
    else:
        crs = "+proj=utm +zone=%d +ellps=WGS84" % zone_of(zone_lon) + (" +south" if lat < 0 else "")
    t = pyproj.Transformer.from_crs("EPSG:4326", crs, always_xy=True)
    return t.transform(lon, lat)


def main():
    points = [
        (8.5, 47.4, 8.5, 0), (-0.5, 51.5, -0.5, 0), (-6.5, 53.3, -6.5, 0), (-3.0, 0.0, -3.0, 0),
        (18.4, -33.9, 18.4, 0), (-78.5, -0.2, -78.5, 0), (140.1, 35.7, 140.1, 0), (-122.3, 37.8, -122.3, 0),
        (11.9, 47.9, 9.1, 0), (-70.6, -33.4, -70.6, 0), (179.5, -16.5, 179.5, 0), (2.9, 71.2, 2.9, 0),
        (45.0, 83.0, 45.0, 1), (-120.0, 85.5, -120.0, 1), (10.0, -82.0, 10.0, 1), (165.0, -88.0, 165.0, 1),
    ]
    for lon, lat, zone_lon, polar in points:
        pe, pn = proj(lon, lat, zone_lon, polar)
        se, sn = series(lon, lat, zone_lon, polar)
        print("%.6f %.6f %.6f %d %.4f %.4f %.4f %.4f" % (lon, lat, zone_lon, polar, pe, pn, se, sn))


if __name__ == "__main__":
    main()
