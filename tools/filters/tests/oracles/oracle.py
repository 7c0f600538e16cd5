"""numpy/scipy references for the filter library's tests.

Usage: oracle.py COMMAND IN OUT. IN and OUT hold one array per line: a name, a count and the values.
"""
import sys

import numpy as np
import scipy.signal as sig


def read(path):
    arrays = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            arrays[parts[0]] = np.array([float(v) for v in parts[2:]], dtype=float)
    return arrays


def write(path, arrays):
    with open(path, "w") as f:
        for name, values in arrays.items():
            values = np.ravel(np.asarray(values, dtype=float))
            f.write(name + " " + str(values.size) + "".join(" %.17g" % v for v in values) + "\n")


def fft(a):
    """Transform with the sign +1 (n * ifft), 1-D and n-D; dims in C order (slowest first)."""
    x = a["re"] + 1j * a["im"]
    y = np.fft.ifftn(x.reshape(tuple(int(d) for d in a["dims"]))) * x.size
    return {"re": y.real, "im": y.imag}


def butter_gains(a):
    """Analog Butterworth magnitudes |H(i 2 pi f)| of the low- and high-pass, per (order, cut-off, f)."""
    out_low, out_high = [], []
    for p, fc, f in zip(a["order"], a["fc"], a["f"]):
        for btype, out in (("low", out_low), ("high", out_high)):
            b, c = sig.butter(int(p), 2 * np.pi * fc, btype, analog=True)
            _, h = sig.freqs(b, c, worN=[2 * np.pi * abs(f)])
            out.append(abs(h[0]))
    return {"low": out_low, "high": out_high}


def fft_filter(a):
    """Zero-padded FFT filter with the gain of |f| on the fast axis: kind 0 low, 1 high, 2 band."""
    x, dt, fc, flow, p, kind = a["x"], a["dt"][0], a["fc"][0], a["flow"][0], int(a["order"][0]), int(a["kind"][0])
    n = x.size
    N = 1
    while N < n:
        N *= 2
    padded = np.zeros(N)
    padded[:n] = x
    r = np.abs(np.fft.fftfreq(N, dt))
    low = 1 / np.sqrt(1 + (r / fc) ** (2 * p))
    high = (r / (flow if kind == 2 else fc)) ** p / np.sqrt(1 + (r / (flow if kind == 2 else fc)) ** (2 * p))
    g = low if kind == 0 else high if kind == 1 else low * high
    y = np.fft.ifft(np.fft.fft(padded) * g).real[:n]
    return {"y": y}


def lfilter(a):
    """scipy's digital Butterworth (kind 1 low, 2 high), run by lfilter; kind 3: low at f1 then high at f2."""
    x, rate, p, kind = a["x"], a["rate"][0], int(a["order"][0]), int(a["kind"][0])
    f1, f2 = a["f1"][0], a["f2"][0]
    if kind == 1:
        b, c = sig.butter(p, 2 * f2 / rate, "low")
        y = sig.lfilter(b, c, x)
    elif kind == 2:
        b, c = sig.butter(p, 2 * f1 / rate, "high")
        y = sig.lfilter(b, c, x)
    else:
        b, c = sig.butter(p, 2 * f1 / rate, "low")
        y = sig.lfilter(b, c, x)
        b, c = sig.butter(p, 2 * f2 / rate, "high")
        y = sig.lfilter(b, c, y)
    return {"y": y}


def freqz(a):
    """Magnitude of scipy's digital Butterworth on z = exp(i pi k / n), scaled to 0 ... 1."""
    n, rate, p, kind = int(a["n"][0]), a["rate"][0], int(a["order"][0]), int(a["kind"][0])
    f1, f2 = a["f1"][0], a["f2"][0]
    if kind == 1:
        b, c = sig.butter(p, 2 * f2 / rate, "low")
    elif kind == 2:
        b, c = sig.butter(p, 2 * f1 / rate, "high")
    else:
        b, c = sig.butter(p, [2 * f2 / rate, 2 * f1 / rate], "bandpass")
    _, h = sig.freqz(b, c, worN=n)
    m = np.abs(h)
    m = m - m.min()
    if m.max() > 0:
        m = m / m.max()
    return {"mag": m}


def savgol(a):
    """Savitzky-Golay coefficients for (nl, nr, m) triples, concatenated, in the order of the offsets."""
    out = []
    for nl, nr, m in zip(a["nl"], a["nr"], a["m"]):
        nl, nr, m = int(nl), int(nr), int(m)
        c = sig.savgol_coeffs(nl + nr + 1, m, pos=nl, use="dot")
        out.extend(c)
    return {"c": out}


def medfilt(a):
    """scipy.signal.medfilt with a window of 2w + 1."""
    w = int(a["w"][0])
    return {"y": sig.medfilt(a["x"], 2 * w + 1)}


def spatial(a):
    """Dense references of the distance filters (pair masks), along the line and in the plane."""
    x, y, v, R, sigma = a["x"], a["y"], a["v"], a["R"][0], a["sigma"][0]
    n = x.size
    d = np.concatenate([[0.0], np.cumsum(np.hypot(np.diff(x), np.diff(y)))])
    valid = v < 1e30
    vv = np.where(valid, v, 0.0)
    out = {}
    for name, dist in (("line", np.abs(d[:, None] - d[None, :])),
                       ("plane", np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]))):
        M = (dist <= R).astype(float)
        np.fill_diagonal(M, 1.0)
        C = M @ valid.astype(float)
        S = M @ vv
        out[name + "_mean"] = np.where(C > 0, S / np.where(C > 0, C, 1), v)
        G = np.exp(-dist ** 2 / (2 * sigma ** 2)) * M
        W = G @ valid.astype(float)
        S = G @ vv
        g = np.where(W > 1e-10, S / np.where(W > 0, W, 1), v)
        if name == "line":
            g = np.where(valid, g, v)
        out[name + "_gauss"] = g
        med = np.empty(n)
        for i in range(n):
            sel = (dist[i] <= R) & valid
            med[i] = np.median(v[sel]) if sel.any() else v[i]
        out[name + "_median"] = med
    return out


def main():
    command, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
    arrays = read(src)
    # Several cases in one run: inputs NAME_K belong to case K, and so do the outputs.
    suffixes = sorted({k.rsplit("_", 1)[1] for k in arrays if "_" in k and k.rsplit("_", 1)[1].isdigit()})
    if not suffixes:
        write(dst, globals()[command](arrays))
        return
    out = {}
    for c in suffixes:
        case = {k.rsplit("_", 1)[0]: v for k, v in arrays.items() if k.endswith("_" + c)}
        out.update({name + "_" + c: v for name, v in globals()[command](case).items()})
    write(dst, out)


if __name__ == "__main__":
    main()
