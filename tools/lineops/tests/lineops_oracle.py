#!/usr/bin/python3
"""Independent reference computations for the LineOps tools, written from their rules with numpy.

Reads one JSON object from stdin and writes one JSON object to stdout.

shift: {"tool": "shift", "x": [...], "y": [...], "d": distance, "s": signed shift}
    -> {"x": [...], "y": [...]}   the track moved along itself in steps of at least d (1e30: missing)
drift: {"tool": "drift", "ids": [...], "data": [...], "time": [...]}
    -> {"drift": [...]}           the cumulative drift of each record
stack: {"tool": "stack", "runs": [[...], ...], "k": K, "p": P}
    -> {"out": [...]}             each run in groups of K blocks of P values, the mean of the present values at
                                  each place of the blocks (1e30 where none is present), the runs one after another
flip: {"tool": "flip", "t": [...], "lines": [counts], "apart": bool, "s": start, "f": Hz,
       "values": {name: [...]}, "types": {name: DataType}}   (values as written, stored by their type first)
    -> {name: [...], "k": [...], "e": [...], "n": [...]}   each channel as stored (1e30: missing), the half periods
bin: {"tool": "bin", "t": [...], "lines": [counts], "apart": bool, "start": 1-based, "f": Hz, "windows": N,
      "values": {name: [...]}, "types": {name: DataType}, "fidType": DataType}
    -> {"starts": [...], "width": w, "counts": [...], name + "_W" + str(w): [...]}
"""
import math
import json
import sys

import numpy as np

MISSING = 1e30
PI = 3.141592653


def shift(x, y, d, s):
    x = np.array(x, dtype=float)
    y = np.array(y, dtype=float)
    ok = (np.abs(x - MISSING) > 1e-4) & (np.abs(y - MISSING) > 1e-4)
    idx = np.flatnonzero(ok)
    out_x, out_y = x.copy(), y.copy()
    if idx.size == 0:
        return out_x, out_y
    px, py = x[idx], y[idx]
    # Distance walked from each present point to the next one.
    seg = np.hypot(np.diff(px), np.diff(py))
    moves = np.zeros((idx.size, 2))
    moved = np.zeros(idx.size, dtype=bool)
    a = 0
    last = None
    while a < idx.size:
        run = np.cumsum(seg[a:])
        hit = np.flatnonzero(run >= d)
        if hit.size == 0:
            if last is not None:
                moves[a:] = [np.cos(last), np.sin(last)]
                moved[a:] = True
            break
        b = a + 1 + hit[0]
        dx, dy = px[b] - px[a], py[b] - py[a]
        # The direction by its quadrant, from the absolute arc tangent.
        if abs(dx) <= 1e-5:
            theta = -PI / 2 if dy < 0 else PI / 2
        else:
            t = abs(np.arctan(dy / dx))
            if dy > 0 and dx < 0:
                theta = PI - t
            elif dy < 0 and dx < 0:
                theta = PI + t
            elif dy < 0 and dx > 0:
                theta = 2 * PI - t
            elif dy == 0 and dx < 0:
                theta = PI
            else:
                theta = t
        moves[a:b] = [np.cos(theta), np.sin(theta)]
        moved[a:b] = True
        last = theta
        a = b
    out_x[idx[moved]] += s * moves[moved, 0]
    out_y[idx[moved]] += s * moves[moved, 1]
    return out_x, out_y


def same(ids, i, j):
    a, b = ids[i], ids[j]
    if isinstance(a, str):
        return a == b
    return abs(a - b) < 0.001


def loops_of(ids, usable, first, last):
    """(first, last, inner loops) of every loop over first..last, the closing reading opening the next one."""
    out = []
    i = first
    while i <= last:
        j = None
        if usable[i]:
            for k in range(i + 1, last + 1):
                if usable[k] and same(ids, i, k):
                    j = k
                    break
        if j is None:
            i += 1
            continue
        out.append((i, j, loops_of(ids, usable, i + 1, j - 1)))
        i = j
    return out


def drift(ids, data, time):
    n = len(data)
    data = np.array(data, dtype=float)
    time = np.array(time, dtype=float)
    missing_id = [(isinstance(v, str) and v.strip() == "") or (not isinstance(v, str) and abs(v - MISSING) <= 1e-5)
                  for v in ids]
    timed = np.abs(time - MISSING) > 1e-5
    usable = [(not missing_id[k]) and abs(data[k] - MISSING) > 1e-5 and timed[k] for k in range(n)]
    step = np.zeros(n)
    if n > 1:
        both = timed[1:] & timed[:-1]
        step[1:] = np.where(both, time[1:] - np.where(both, time[:-1], 0), 0)
    inc = np.zeros(n)
    top = loops_of(ids, usable, 0, n - 1)

    rates = {}

    def evaluate(loop):
        s, e, inner = loop
        for sub in inner:
            evaluate(sub)
        # The loop's own records: s+1..e less the interior (first, last] of every inner loop.
        own = np.zeros(n, dtype=bool)
        own[s + 1:e + 1] = True
        for fs, fe, _ in inner:
            own[fs + 1:fe + 1] = False
        misfit = data[s] - data[e] - sum(data[fs] - data[fe] for fs, fe, _ in inner)
        t = step[own].sum()
        if abs(t) <= 1e-5:
            rates[(s, e)] = 0.0
            return
        rate = misfit / t
        rates[(s, e)] = rate
        inc[own] = step[own] * rate

    for loop in top:
        evaluate(loop)
    for a, b in zip(top, top[1:]):
        inc[a[1] + 1:b[0] + 1] = step[a[1] + 1:b[0] + 1] * rates[(a[0], a[1])]
    return np.cumsum(inc)


def stack(runs, k, p):
    out = []
    for run in runs:
        v = np.array(run, dtype=float)
        groups = v.size // (k * p)
        if groups < 1:
            continue
        # groups x stacks x places; the places of one group line up along the middle axis.
        blocks = v[: groups * k * p].reshape(groups, k, p)
        present = np.abs(blocks - MISSING) > 1e-5
        counts = present.sum(axis=1)
        sums = np.where(present, blocks, 0.0).sum(axis=1)
        means = np.full(counts.shape, MISSING)
        np.divide(sums, counts, out=means, where=counts > 0)
        out.extend(means.reshape(-1).tolist())
    return out


def stored(v, data_type):
    """Values as a channel of the type holds them, read back as doubles (1e30: missing)."""
    v = np.array(v, dtype=float)
    missing = np.abs(v - MISSING) <= 1e-5
    if data_type == 0:
        out = np.where(missing | (np.abs(v) > 3.4028234663852886e38), MISSING, v.astype(np.float32).astype(float))
    elif data_type in (2, 3):
        # 2147483647 and 32767 are the types' missing markers.
        out = np.where(missing | ~((v > -2147483649.0) & (v < 2147483647.0)), MISSING, np.trunc(v))
    elif data_type == 5:
        out = np.where(missing | ~((v >= -32767.0) & (v < 32767.0)), MISSING, np.trunc(v))
    else:
        out = v
    return out


def runs_of(lines, apart):
    """(first, last + 1) of each run of records: every line on its own, or all of them as one."""
    edges = np.concatenate([[0], np.cumsum(lines)]).astype(int)
    if apart:
        return [(a, b) for a, b in zip(edges[:-1], edges[1:]) if b > a]
    return [(0, int(edges[-1]))]


def flip(job):
    t = np.array(job["t"], dtype=float)
    s = job["s"]
    period = 1.0 / np.float32(job["f"]).item()
    out = {name: np.full(len(v), MISSING) for name, v in job["values"].items()}
    ks, es, ns = [], [], []
    for a, b in runs_of(job["lines"], job["apart"]):
        tr = t[a:b]
        k = math.trunc((tr[-1] - tr[s]) / period)
        e = int(np.flatnonzero(tr < tr[s] + k * period).max())
        n = (e - s + 1) // (2 * k)
        ks.append(k), es.append(e), ns.append(n)
        i = np.arange(b - a)
        first = (i >= s) & (i <= e) & (((i - s) % (2 * n)) < n) & (i + n <= e)
        for name, v in job["values"].items():
            v = stored(v[a:b], job["types"][name])
            partner = np.where(first, i + n, 0)
            ok = first & (np.abs(v - MISSING) > 1e-5) & (np.abs(v[partner] - MISSING) > 1e-5)
            run = np.full(b - a, MISSING)
            run[ok] = (v[ok] - v[partner[ok]]) * 0.5
            out[name][a:b] = run
    answer = {name: stored(v, job["types"][name]).tolist() for name, v in out.items()}
    answer.update({"k": ks, "e": es, "n": ns})
    return answer


def binning(job):
    t = np.array(job["t"], dtype=float)
    # The period is kept in single precision, as the dialog shows it.
    period = float(np.float32(1.0 / np.float32(job["f"]).item()))
    windows = job["windows"]
    starts, counts, width = [], [], 0.0
    means = {name: [] for name in job["values"]}
    for a, b in runs_of(job["lines"], job["apart"]):
        tr = t[a:b]
        i = job["start"] - 1
        found = 0
        while i < len(tr) and tr[i] + period < tr[-1]:
            t0 = tr[i]
            t1 = t0 + period
            width = (t1 - t0) / windows
            # The period's samples: from i up to the first one past its end; each in the window whose upper
            # boundary it lies below first.
            end = i + int(np.searchsorted(tr[i:], t1, side="right"))
            bounds = t0 + (np.arange(windows) + 1) * width
            w = np.searchsorted(bounds, tr[i:end], side="right")
            taken = w < windows
            for name, v in job["values"].items():
                v = stored(v[a:b][i:end], job["types"][name])
                present = taken & (np.abs(v - MISSING) > 1e-5)
                total = np.bincount(w[present], weights=v[present], minlength=windows)
                number = np.bincount(w[present], minlength=windows)
                means[name].append(np.where(number > 0, total / np.maximum(number, 1), MISSING))
            starts.append(t0)
            found += 1
            i = end
        counts.append(found)
    answer = {"starts": stored(starts, job["fidType"]).tolist(), "width": width, "counts": counts}
    for name, rows in means.items():
        table = np.array(rows).reshape(-1, windows)
        for w in range(windows):
            answer[name + "_W" + str(w + 1)] = stored(table[:, w], job["types"][name]).tolist()
    return answer


def main():
    sys.setrecursionlimit(100000)
    job = json.load(sys.stdin)
    if job["tool"] == "shift":
        x, y = shift(job["x"], job["y"], job["d"], job["s"])
        json.dump({"x": x.tolist(), "y": y.tolist()}, sys.stdout)
    elif job["tool"] == "drift":
        json.dump({"drift": drift(job["ids"], job["data"], job["time"]).tolist()}, sys.stdout)
    elif job["tool"] == "stack":
        json.dump({"out": stack(job["runs"], job["k"], job["p"])}, sys.stdout)
    elif job["tool"] == "flip":
        json.dump(flip(job), sys.stdout)
    elif job["tool"] == "bin":
        json.dump(binning(job), sys.stdout)
    else:
        sys.exit("unknown tool")


if __name__ == "__main__":
    main()
