"""numpy and scipy on the sizes of kv_bench_filters: the complex transform and the running median.

Run with Debian's python: /usr/bin/python3 bench/filters/peers.py
"""
import timeit

import numpy as np
import scipy.ndimage as ndi


def best(stmt, number):
    return min(timeit.repeat(stmt, number=number, repeat=5)) / number


def main():
    rng = np.random.default_rng(1)
    print("complex transform (numpy.fft.ifft, unnormalised sign +1)")
    for logn in range(10, 21):
        n = 1 << logn
        x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
        t = best(lambda: np.fft.ifft(x, norm="forward"), max(1, 2000 >> (logn - 10)))
        print("  2^%d: %9.1f us  %6.2f ns/point" % (logn, t * 1e6, t * 1e9 / n))
    print("running median of 10^6 samples (scipy.ndimage.median_filter, size 2w + 1)")
    x = rng.uniform(-1, 1, 1000000)
    for w in (1, 3, 10, 30, 100, 300, 1000):
        t = best(lambda: ndi.median_filter(x, size=2 * w + 1, mode="nearest"), 1)
        print("  w = %4d: %9.1f ms" % (w, t * 1e3))


if __name__ == "__main__":
    main()
