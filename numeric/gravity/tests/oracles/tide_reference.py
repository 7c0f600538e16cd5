#!/usr/bin/python3
"""Reference earth tides from the positions of the moon and the sun (python3-ephem), for the tide tests.

Independent of the tide routine's series: the zenith angles and distances come from ephem's lunar and solar
theories; the vertical tidal acceleration is the two-body expansion (the moon to the third degree), with the
same constants of gravitation, masses, earth radius and gravimetric factor. Writes one line per hour of
January 2021 at three latitudes: year month day hour minute latitude longitude elevation tide_mGal.

    /usr/bin/python3 tide_reference.py > ../data/tide_reference.txt
"""
import math
import sys

import ephem

MU = 6.67e-8
M_MOON = 7.3537e25
M_SUN = 1.993e33
A = 6.37827e8
FACTOR = 1.165
AU_CM = 1.495978707e13


def tide(when, lat, lon, elev):
    obs = ephem.Observer()
    obs.lat = str(lat)
    obs.lon = str(lon)
    obs.elevation = 0
    obs.pressure = 0
    obs.date = when
    phi = math.radians(lat)
    r = A / math.sqrt(1 + 0.006738 * math.sin(phi) ** 2) + 100.0 * elev
    lst = float(obs.sidereal_time())
    total = 0.0
    for body, mass, third in ((ephem.Moon(), M_MOON, True), (ephem.Sun(), M_SUN, False)):
        body.compute(when, epoch=when)
        ha = lst - float(body.g_ra)
        dec = float(body.g_dec)
        cos_z = math.sin(phi) * math.sin(dec) + math.cos(phi) * math.cos(dec) * math.cos(ha)
        d = body.earth_distance * AU_CM
        g = MU * mass * r / d ** 3 * (3 * cos_z ** 2 - 1)
        if third:
            g += 1.5 * MU * mass * r ** 2 / d ** 4 * (5 * cos_z ** 3 - 3 * cos_z)
        total += g
    return -total * FACTOR * 1000.0


def main():
    places = ((-33.9, 18.4, 10.0), (0.5, -78.5, 2800.0), (47.4, 8.5, 450.0))
    out = sys.stdout
    for lat, lon, elev in places:
        for day in range(1, 32):
            for hour in range(24):
                when = ephem.Date((2021, 1, day, hour, 0, 0))
                out.write("2021 1 %d %d 0 %.4f %.4f %.1f %.9f\n" % (day, hour, lat, lon, elev, tide(when, lat, lon, elev)))


if __name__ == "__main__":
    main()
