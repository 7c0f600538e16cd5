"""The numpy and scipy twins of kv_bench_filtertool's runs, on the same line of doubles and in the same folder.

Usage: /usr/bin/python3 bench/filters/filtertool_peer.py <line file> <folder>
Prints one "name seconds" line per timing:
  twin_lowpass   the filter tool's low-pass work in numpy: the spectrum file (six channels of segments x N
                 doubles) and the filtered file prefilled with 1e30 by tofile, then every segment's window through
                 numpy.fft both ways, its six spectrum blocks and its replaced rows written by tofile in place
  sosfiltfilt10  ten runs of scipy's zero-phase order-4 low pass over the whole line
  median_1e6     scipy.ndimage.median_filter(size=5) over the line
  medfilt_1e6    scipy.signal.medfilt(5) over the line (no bar)
"""
import os
import sys
import time

import numpy as np
from scipy import ndimage, signal

N, R, ORDER, CUT, DT = 1024, 512, 4, 0.1, 1.0


def best(f, repeat=3):
    out = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        out.append(time.perf_counter() - t)
    return min(out)


def twin(x, folder):
    n = len(x)
    segments = -(-n // R)
    f = np.abs(np.fft.fftfreq(N, DT))
    gain = 1.0 / np.sqrt(1.0 + (f / CUT) ** (2 * ORDER))
    spectrum = os.path.join(folder, "twin-spectrum.bin")
    filtered = os.path.join(folder, "twin-filtered.bin")
    points = segments * N
    with open(spectrum, "wb") as out:
        fill = np.full(N, 1e30)
        for _ in range(6 * segments):
            fill.tofile(out)
    with open(filtered, "wb") as out:
        np.full(n, 1e30).tofile(out)
    with open(spectrum, "r+b") as spectrum_out, open(filtered, "r+b") as filt:
        for s in range(segments):
            first = R * s
            start = max(first - (N - R) // 2, 0)
            if start + N > n - 1:
                start = n - N
            last = n - 1 if s == segments - 1 else first + R - 1
            seg = x[start:start + N]
            mean = seg.mean()
            z = np.fft.fft(seg - mean)
            zf = z * gain
            for c, block in enumerate((f, z.real, -z.imag, zf.real, -zf.imag, gain)):
                spectrum_out.seek(8 * (c * points + s * N))
                np.ascontiguousarray(block).tofile(spectrum_out)
            back = np.fft.ifft(zf).real + gain[0] * mean
            filt.seek(8 * first)
            back[first - start:last + 1 - start].tofile(filt)
    os.remove(spectrum)
    os.remove(filtered)


def main():
    x = np.fromfile(sys.argv[1], dtype="<f8")
    folder = sys.argv[2]
    print("twin_lowpass %.6f" % best(lambda: twin(x, folder)))
    sos = signal.butter(4, 2 * CUT * DT, output="sos")
    print("sosfiltfilt10 %.6f" % best(lambda: [signal.sosfiltfilt(sos, x) for _ in range(10)]))
    print("median_1e6 %.6f" % best(lambda: ndimage.median_filter(x, size=5)))
    print("medfilt_1e6 %.6f" % best(lambda: signal.medfilt(x, 5), 1))


if __name__ == "__main__":
    main()
