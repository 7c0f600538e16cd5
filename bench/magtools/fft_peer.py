#!/usr/bin/python3
"""The peer of Derivatives by FFT: the same steps with numpy and scipy on the same points and grid.

Reads the job the benchmark wrote (points and grid geometry), then times, each the fastest of RUNS:
  gridding     scipy.interpolate.griddata (linear) of the points onto the grid's nodes, in the grid's frame;
  derivatives  the two horizontal and the vertical derivative in the wave-number domain (numpy.fft);
  back         scipy.interpolate.RegularGridInterpolator (linear) of the three grids at the points.
Prints one line: "gridding <s> derivatives <s> back <s> total <s>".

    fft_peer.py JOB RUNS

JOB holds, little endian: int32 n, nU, nV; float64 uMin, uMax, vMin, vMax, xCenter, yCenter, angle (degrees);
then n float32 x, n float32 y, n float32 values.
"""
import struct
import sys
import time

import numpy as np
from scipy.interpolate import RegularGridInterpolator, griddata


def read(path):
    with open(path, "rb") as f:
        n, nu, nv = struct.unpack("<3i", f.read(12))
        umin, umax, vmin, vmax, xc, yc, angle = struct.unpack("<7d", f.read(56))
        x = np.frombuffer(f.read(4 * n), dtype="<f4").astype(np.float64)
        y = np.frombuffer(f.read(4 * n), dtype="<f4").astype(np.float64)
        v = np.frombuffer(f.read(4 * n), dtype="<f4").astype(np.float64)
    return nu, nv, (umin, umax, vmin, vmax), (xc, yc, angle), x, y, v


def main():
    nu, nv, (umin, umax, vmin, vmax), (xc, yc, angle), x, y, v = read(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    a = np.radians(angle)
    # The points in the grid's frame.
    dx, dy = x - xc, y - yc
    pu = dx * np.cos(a) + dy * np.sin(a)
    pv = -dx * np.sin(a) + dy * np.cos(a)
    us = np.linspace(umin, umax, nu)
    vs = np.linspace(vmin, vmax, nv)
    best = [1e30, 1e30, 1e30]
    for _ in range(runs):
        t0 = time.perf_counter()
        gu, gv = np.meshgrid(us, vs, indexing="ij")
        grid = griddata((pu, pv), v, (gu, gv), method="linear")
        grid = np.where(np.isnan(grid), np.nanmean(grid), grid)
        t1 = time.perf_counter()
        ku = 2 * np.pi * np.fft.fftfreq(nu, d=(umax - umin) / max(nu - 1, 1))
        kv = 2 * np.pi * np.fft.fftfreq(nv, d=(vmax - vmin) / max(nv - 1, 1))
        KU, KV = np.meshgrid(ku, kv, indexing="ij")
        spectrum = np.fft.fft2(grid)
        du = np.real(np.fft.ifft2(spectrum * 1j * KU))
        dv = np.real(np.fft.ifft2(spectrum * 1j * KV))
        dz = np.real(np.fft.ifft2(spectrum * np.hypot(KU, KV)))
        t2 = time.perf_counter()
        at = np.column_stack((pu, pv))
        back = [RegularGridInterpolator((us, vs), g, method="linear", bounds_error=False)(at) for g in (du, dv, dz)]
        t3 = time.perf_counter()
        assert all(b.shape == (len(x),) for b in back)
        for k, t in enumerate((t1 - t0, t2 - t1, t3 - t2)):
            best[k] = min(best[k], t)
    print("gridding %.4f derivatives %.4f back %.4f total %.4f" % (best[0], best[1], best[2], sum(best)))


if __name__ == "__main__":
    main()
