"""PROJ's side of the grid view's latitude/longitude lines.

make ZONE HEMISPHERE LAT LON OUT: two survey lines of 20 locations, 0.1 degrees of longitude long and 0.05 degrees
of latitude apart, starting at (LAT, LON), in UTM coordinates of the zone (WGS 84); writes "line x y lat lon".
check IN: reads the zone, hemisphere, west flag and pixel size, then the line records ("lat"/"lon", value, the two
ends) and the crossings (latitude, longitude magnitude, x, y); prints how many ends and crossings PROJ agrees with.
"""
import sys

from pyproj import Transformer


def utm(zone, south):
    return Transformer.from_crs("EPSG:4326", f"EPSG:{(32700 if south else 32600) + zone}", always_xy=True)


def make(zone, hemisphere, lat, lon, out):
    t = utm(zone, hemisphere == "S")
    with open(out, "w") as f:
        for line in range(2):
            for k in range(20):
                la, lo = lat + 0.05 * line, lon + 0.1 * k / 19
                x, y = t.transform(lo, la)
                f.write(f"{line} {x!r} {y!r} {la!r} {lo!r}\n")


def check(path):
    with open(path) as f:
        zone, south, west = (int(t) for t in f.readline().split())
        pixel = float(f.readline())
        forward = utm(zone, south == 1)
        inverse = Transformer.from_crs(forward.target_crs, "EPSG:4326", always_xy=True)
        ends = bad_ends = crossings = bad_crossings = 0
        for row in f:
            p = row.split()
            if p[0] in ("lat", "lon"):
                value = float(p[1])
                for x, y in ((float(p[2]), float(p[3])), (float(p[4]), float(p[5]))):
                    lo, la = inverse.transform(x, y)
                    got = la if p[0] == "lat" else abs(lo)
                    ends += 1
                    if abs(got - value) > 1e-7:
                        bad_ends += 1
                        print("end off", row.strip(), got)
            else:
                la, lo, x, y = (float(t) for t in p[1:5])
                px, py = forward.transform(-lo if west else lo, la)
                crossings += 1
                if abs(px - x) > pixel or abs(py - y) > pixel:
                    bad_crossings += 1
                    print("crossing off", row.strip(), px, py)
    print(f"ends {ends} off {bad_ends} crossings {crossings} off {bad_crossings}")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), sys.argv[3], float(sys.argv[4]), float(sys.argv[5]), sys.argv[6])
    else:
        check(sys.argv[2])
