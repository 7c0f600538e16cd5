// The recursive (causal) Butterworth filter: analogue prototype, pre-warping, s-plane transformation,
// bilinear transform and expansion into a difference equation.
#include <complex>
#include <cstdio>
#include <mutex>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "kv/numeric/constants.h"

namespace {

using Complex = std::complex<double>;

constexpr int kMaxPoles = 20;
constexpr double kPi = kvnum::kPi;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kTwoPi = 6.283185307179586;

// The square root of the design: a negative radicand from rounding gives 0.
Complex Sqrt(Complex z)
{
    const double r = std::hypot(z.real(), z.imag());
    const double a = (r + z.real()) / 2;
    const double b = (r - z.real()) / 2;
    Complex root(a > 0 ? std::sqrt(a) : 0.0, b > 0 ? std::sqrt(b) : 0.0);
    if (z.imag() < 0) root = Complex(root.real(), -root.imag());
    return root;
}

Complex Exp(Complex z)
{
    return std::exp(z.real()) * Complex(std::cos(z.imag()), std::sin(z.imag()));
}

struct RecursiveFilterDesign {
    int filterKind = 0;
    int order = 0;
    double edge1 = 0.0, edge2 = 0.0;
    Complex prototypePoles[kMaxPoles];
    int poleCount = 0;
    Complex zPoles[kMaxPoles], zZeros[kMaxPoles];
    Complex gainAtZero, gainAtCentre, gainAtNyquist;
    double feedForward[kMaxPoles + 1] = {};
    double feedBack[kMaxPoles + 1] = {};
};

// The one design record of the process, and the lock that keeps calls from overlapping on it.
RecursiveFilterDesign g_design;
std::mutex g_designMutex;

// The poles the settings need; false when they exceed the capacity of the record.
bool FitsCapacity(int kind, int order)
{
    if (kind != 1 && kind != 2 && kind != 3) return true;
    const int poles = kind == 3 ? 2 * order : order;
    return poles <= kMaxPoles;
}

void StoreSettings(RecursiveFilterDesign& d, int kind, double freq1, double freq2, int order, double rate)
{
    d.filterKind = kind;
    d.order = order;
    if (kind == 2) {
        d.edge1 = d.edge2 = freq1 / rate;
    } else if (kind == 3) {
        d.edge1 = freq2 / rate;
        d.edge2 = freq1 / rate;
    } else {
        d.edge1 = d.edge2 = freq2 / rate;
    }
}

Complex Evaluate(const Complex* c, int N, Complex z)
{
    Complex sum(0.0, 0.0);
    for (int k = N; k >= 0; --k) sum = sum * z + c[k];
    return sum;
}

// Expands prod (z - w) over the roots; false (with the index) when a coefficient is not real.
bool Expand(const Complex* roots, int N, Complex* c, int& badIndex)
{
    for (int k = 0; k <= N; ++k) c[k] = Complex(k == 0 ? 1.0 : 0.0, 0.0);
    for (int r = 0; r < N; ++r) {
        const Complex w = -roots[r];
        for (int k = N; k >= 1; --k) c[k] = w * c[k] + c[k - 1];
        c[0] = w * c[0];
    }
    for (int k = 0; k <= N; ++k) {
        if (std::fabs(c[k].imag()) > 1e-10) {
            badIndex = k;
            return false;
        }
    }
    return true;
}

// Poles, zeros and polynomials of the stored settings; false when the design fails (reported on stderr).
bool Design(RecursiveFilterDesign& d, Complex* top, Complex* bottom)
{
    const int kind = d.filterKind;
    d.poleCount = 0;
    if (kind == 1 || kind == 2 || kind == 3) {
        for (int i = 0; i < 2 * d.order; ++i) {
            const double theta = (d.order % 2 != 0) ? i * kPi / d.order : (i + 0.5) * kPi / d.order;
            const Complex p = Exp(Complex(0.0, theta));
            if (p.real() < 0.0 && d.poleCount < kMaxPoles) d.prototypePoles[d.poleCount++] = p;
        }
    }
    const double w1 = kTwoPi * (std::tan(kPi * d.edge1) * kOneOverPi);
    const double w2 = kTwoPi * (std::tan(kPi * d.edge2) * kOneOverPi);
    if (kind == 1) {
        for (int i = 0; i < d.poleCount; ++i) d.prototypePoles[i] = w1 * d.prototypePoles[i];
    } else if (kind == 2) {
        for (int i = 0; i < d.poleCount; ++i) d.prototypePoles[i] = w1 / d.prototypePoles[i];
    } else if (kind == 3) {
        const double w0 = std::sqrt(w1 * w2);
        const double bw = w2 - w1;
        const int n = d.poleCount;
        for (int i = 0; i < n; ++i) {
            const Complex h = 0.5 * (d.prototypePoles[i] * bw);
            const Complex q = w0 / h;
            const Complex t = Sqrt(1.0 - q * q);
            d.prototypePoles[i] = h * (1.0 + t);
            d.prototypePoles[i + n] = h * (1.0 - t);
        }
        d.poleCount = 2 * n;
    }
    for (int i = 0; i < d.poleCount; ++i) {
        const Complex p = d.prototypePoles[i];
        d.zPoles[i] = (2.0 + p) / (2.0 - p);
        double zero = -1.0;
        if (kind == 2) zero = 1.0;
        if (kind == 3) zero = (i % 2 != 0) ? 1.0 : -1.0;
        d.zZeros[i] = Complex(zero, 0.0);
    }
    int bad = 0;
    if (!Expand(d.zZeros, d.poleCount, top, bad) || !Expand(d.zPoles, d.poleCount, bottom, bad)) {
        std::fprintf(stderr, "mkfilter: coeff of z^%d is not real; poles are not complex conjugates\n", bad);
        return false;
    }
    return true;
}

// Designs from the stored settings and filters x into y; false when the design fails.
bool FilterOnce(int kind, int n, const double* x, double* y)
{
    RecursiveFilterDesign& d = g_design;
    Complex top[kMaxPoles + 1], bottom[kMaxPoles + 1];
    if (!Design(d, top, bottom)) return false;
    const int N = d.poleCount;
    d.gainAtZero = Evaluate(top, N, 1.0) / Evaluate(bottom, N, 1.0);
    const Complex centre = Exp(Complex(0.0, kPi * (d.edge1 + d.edge2)));
    d.gainAtCentre = Evaluate(top, N, centre) / Evaluate(bottom, N, centre);
    d.gainAtNyquist = Evaluate(top, N, -1.0) / Evaluate(bottom, N, -1.0);
    const double lead = bottom[N].real();
    for (int k = 0; k <= N; ++k) {
        d.feedForward[k] = top[k].real() / lead;
        d.feedBack[k] = -bottom[k].real() / lead;
    }
    double G = 0.0;
    if (kind == 1) G = std::abs(d.gainAtZero);
    if (kind == 2) G = std::abs(d.gainAtNyquist);
    if (kind == 3) G = std::abs(d.gainAtCentre);
    if (n < 1) return true;
    const std::vector<double> in(x, x + n);  // y may be x itself
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j <= N; ++j) {
            const int idx = i - N + j;
            if (idx < 0) continue;
            const double xs = G >= 1e-10 ? in[idx] / G : in[idx];
            sum += d.feedForward[j] * xs;
        }
        for (int j = 0; j < N; ++j) {
            const int idx = i - N + j;
            if (idx >= 0) sum += d.feedBack[j] * y[idx];
        }
        y[i] = sum;
    }
    return true;
}

}  // namespace

extern "C" {

void Export_ButterworthFilterTimeDomain(int init, int filterKind, double freq1, double freq2, int order, double rate,
                                        int n, const double* x, double* y)
{
    std::lock_guard<std::mutex> lock(g_designMutex);
    if (init == 1) {
        if (order > kMaxPoles) return;  // the record holds at most 20 poles; the band runs as two passes
        if (filterKind == 3) {
            std::vector<double> low(n > 0 ? n : 0);
            StoreSettings(g_design, 1, 0.0, freq1, order, rate);
            if (!FilterOnce(1, n, x, low.data())) return;
            StoreSettings(g_design, 2, freq2, 0.0, order, rate);
            std::vector<double> band(low.size());
            if (!FilterOnce(2, n, low.data(), band.data())) return;
            std::copy(band.begin(), band.end(), y);
            return;
        }
        StoreSettings(g_design, filterKind, freq1, freq2, order, rate);
    }
    std::vector<double> out(n > 0 ? n : 0);
    if (FilterOnce(filterKind, n, x, out.data())) std::copy(out.begin(), out.end(), y);
}

void Export_ComputeMagnitudeResponse(int init, int filterKind, double freq1, double freq2, int order, double rate,
                                     int n, double* freq, double* magnitude)
{
    std::lock_guard<std::mutex> lock(g_designMutex);
    if (init == 1) {
        if (!FitsCapacity(filterKind, order)) return;
        StoreSettings(g_design, filterKind, freq1, freq2, order, rate);
    }
    Complex top[kMaxPoles + 1], bottom[kMaxPoles + 1];
    if (!Design(g_design, top, bottom) || n < 1) return;
    const int N = g_design.poleCount;
    std::vector<double> mag(n);
    for (int k = 0; k < n; ++k) {
        const Complex z = Exp(Complex(0.0, kPi * k / n));
        mag[k] = std::abs(Evaluate(top, N, z) / Evaluate(bottom, N, z));
    }
    double lo = mag[0], hi = mag[0];
    for (double m : mag) {
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    for (int k = 0; k < n; ++k) {
        double m = mag[k] - lo;
        if (hi - lo > 0) m /= hi - lo;
        magnitude[k] = m;
        freq[k] = (rate * 0.5) * k / n;
    }
}

}  // extern "C"
