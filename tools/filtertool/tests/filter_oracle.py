#!/usr/bin/env python3
"""Independent references of the filter tool's results, from numpy and scipy.

Usage: filter_oracle.py <mode> <json parameters> <input doubles> <output doubles>
The input and output files hold raw little-endian doubles; missing outputs are NaN.

Modes:
  scheme       the whole frequency-domain scheme over one line: the segments' windows, the spectra and the
               filtered rows, the gains from scipy's analogue Butterworth designs (output: freq, re, im over S*N
               points, then the filtered line)
  sosfiltfilt  the zero-phase Butterworth low pass of scipy (order 4 there: filtfilt doubles it)
  running      uniform_filter1d, medfilt, gaussian_filter1d
  amplitude    the amplitude spectrum of one segment, |fft(seg - mean)| for i = 0 .. N/2
  readback     a channel of a saved survey file read with struct at {"path", "offset", "count"}
"""
import struct
import json
import sys

import numpy as np


def gains(kind, f, p):
    """The amplitude of scipy's analogue Butterworth designs at the frequencies |f| (in the cut-offs' unit): a low or
    a high pass, a band pass as the high pass at its lower edge times the low pass at its upper edge, a band stop as
    one less that product. Frequencies and cut-offs are rounded to single precision, as the tool keeps them."""
    from scipy import signal

    f = np.abs(f.astype(np.float32)).astype(np.float64)

    def response(btype, fc, order):
        b, a = signal.butter(order, float(np.float32(fc)), btype=btype, analog=True)
        return np.abs(signal.freqs(b, a, worN=f)[1])

    if kind == "low":
        return response("low", p["cut"], p["order"])
    if kind == "high":
        return response("high", p["cut"], p["order"])
    band = response("high", p["lo"], p["order"]) * response("low", p["hi"], p["order"])
    return band if kind == "bandpass" else 1.0 - band


def scheme(p, x):
    n, r, a, b, dt = p["N"], p["r"], p["a"], p["b"], p["dt"]
    rows = b - a + 1
    segments = -(-rows // r)
    freq = np.abs(np.fft.fftfreq(n, dt))
    g = gains(p["kind"], freq, p)
    out_f = np.full(segments * n, np.nan)
    out_re = np.full(segments * n, np.nan)
    out_im = np.full(segments * n, np.nan)
    filtered = np.full(len(x), np.nan)
    for s in range(segments):
        first = a + r * s
        start = first - int((n - r) / 2)
        start = max(start, a)
        if start + n > b:
            start = max(a, b - n + 1)
        last = b if s == segments - 1 else min(b, first + r - 1)
        seg = x[start:start + n]
        if np.any(seg == 1e30):
            continue
        mean = seg.mean()
        transform = np.fft.fft(seg - mean)
        out_f[s * n:(s + 1) * n] = freq
        out_re[s * n:(s + 1) * n] = transform.real
        out_im[s * n:(s + 1) * n] = -transform.imag
        back = np.fft.ifft(transform * g).real + g[0] * mean
        filtered[first:last + 1] = back[first - start:last + 1 - start]
    return np.concatenate([out_f, out_re, out_im, filtered])


def main():
    mode, params, src, dst = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3], sys.argv[4]
    x = np.fromfile(src, dtype="<f8")
    if mode == "scheme":
        y = scheme(params, x)
    elif mode == "sosfiltfilt":
        from scipy import signal

        sos = signal.butter(4, 2 * params["cut"] * params["dt"], output="sos")
        y = signal.sosfiltfilt(sos, x)
    elif mode == "running":
        from scipy import ndimage, signal

        w = params["w"]
        if params["kind"] == "mean":
            y = ndimage.uniform_filter1d(x, 2 * w + 1)
        elif params["kind"] == "median":
            y = signal.medfilt(x, 2 * w + 1)
        else:
            y = ndimage.gaussian_filter1d(x, params["sigma"], radius=w)
    elif mode == "amplitude":
        y = np.abs(np.fft.fft(x - x.mean()))[: len(x) // 2 + 1]
    elif mode == "readback":
        with open(params["path"], "rb") as f:
            f.seek(params["offset"])
            raw = f.read(8 * params["count"])
        y = struct.unpack("<%dd" % params["count"], raw)
    else:
        raise SystemExit("unknown mode " + mode)
    np.asarray(y, dtype="<f8").tofile(dst)


if __name__ == "__main__":
    main()
