"""Reference computations for the linear-algebra tests (numpy/scipy), read from and written to plain text."""
import sys

import numpy as np
import scipy.linalg


def read(path):
    with open(path) as f:
        tokens = f.read().split()
    pos = 0

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    requests = []
    for _ in range(int(take())):
        op, nargs = take(), int(take())
        args = []
        for _ in range(nargs):
            r, c = int(take()), int(take())
            args.append(np.array([float(take()) for _ in range(r * c)]).reshape(r, c))
        requests.append((op, args))
    return requests


def by_magnitude(w, v):
    order = sorted(range(len(w)), key=lambda i: (-abs(w[i]), -w[i]))
    return w[order], v[:, order]


def pinv_abs(a, tol):
    u, s, vt = np.linalg.svd(a, full_matrices=False)
    f = np.array([1.0 / x if x > tol else 0.0 for x in s])
    return (vt.T * f) @ u.T


def compute(op, a):
    if op == "svd":
        return [np.linalg.svd(a[0], compute_uv=False)]
    if op == "inv":
        return [np.linalg.inv(a[0])]
    if op == "pinv":
        return [pinv_abs(a[0], a[1][0, 0])]
    if op == "gelsy":
        x = scipy.linalg.lstsq(a[0], a[1], cond=np.finfo(float).eps, lapack_driver="gelsy")[0]
        return [x]
    if op == "eigh":
        w, v = np.linalg.eigh(a[0])
        w, v = by_magnitude(w, v)
        return [w, v]
    if op == "solve":
        return [np.linalg.solve(a[0], a[1])]
    if op == "cond":
        return [np.array([np.linalg.cond(a[0])])]
    if op == "polyfit":
        x, y, deg = a[0].ravel(), a[1].ravel(), int(a[2][0, 0])
        return [np.polynomial.polynomial.polyfit(x, y, deg)]
    if op == "corrcoef":
        return [np.corrcoef(a[0], rowvar=False)]
    if op == "ridge":
        A, b, lam = a[0], a[1], a[2][0, 0]
        n = A.shape[1]
        return [np.linalg.solve(A.T @ A + lam * np.eye(n), A.T @ b)]
    raise ValueError("unknown operation " + op)


def main():
    requests = read(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        f.write("%d\n" % len(requests))
        for op, args in requests:
            res = [np.asarray(r, dtype=float) for r in compute(op, args)]
            f.write("%d\n" % len(res))
            for r in res:
                if r.ndim < 2:
                    r = r.reshape(-1, 1)  # vectors as columns
                f.write("%d %d\n" % r.shape)
                f.write("\n".join(repr(float(v)) for v in r.ravel()) + "\n")


if __name__ == "__main__":
    main()
