// Savitzky-Golay smoothing on a sample-count window and the gap filler that the library runs before its
// Savitzky-Golay, time-series and compensation smoothers.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "filters_internal.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/linalg/svdsolve.h"

namespace zdz {

namespace {

// The row-pointer matrix of the powers t[q]^j, j = 0 ... cols - 1.
struct PowerMatrix {
    std::vector<double> storage;
    std::vector<double*> rows;
    PowerMatrix(const std::vector<double>& t, int cols)
        : storage(t.size() * static_cast<std::size_t>(cols)), rows(t.size())
    {
        for (std::size_t q = 0; q < t.size(); ++q) {
            rows[q] = storage.data() + q * static_cast<std::size_t>(cols);
            double p = 1.0;
            for (int j = 0; j < cols; ++j) {
                rows[q][j] = p;
                p *= t[q];
            }
        }
    }
};

}  // namespace

bool SolvePolynomial(const std::vector<double>& t, const std::vector<double>& rhs, int degree, std::vector<double>& a)
{
    const int cols = degree + 1;
    PowerMatrix A(t, cols);
    std::vector<double> b(rhs);
    a.assign(cols, 0.0);
    Export_SVD_SOLVERC(A.rows.data(), b.data(), static_cast<int>(t.size()), cols, a.data());
    for (double v : a)
        if (!(std::fabs(v) < kDummy)) return false;
    return true;
}

double PolynomialValue(const std::vector<double>& a, double t)
{
    double sum = 0.0, p = 1.0;
    for (double c : a) {
        sum += c * p;
        p *= t;
    }
    return sum;
}

bool SavitzkyCoefficients(int nl, int nr, int m, std::vector<double>& c)
{
    if (nl < 0 || nr < 0 || m < 0) return false;
    const int np = nl + nr + 1;
    if (np < m + 1) return false;
    std::vector<double> offsets(np), e(np, 0.0), a;
    for (int k = 0; k < np; ++k) offsets[k] = k - nl;
    e[nl] = 1.0;
    if (!SolvePolynomial(offsets, e, m, a)) return false;
    c.resize(np);
    for (int k = 0; k < np; ++k) c[k] = PolynomialValue(a, offsets[k]);
    return true;
}

namespace {

// Least squares through the decomposition with its own back-substitution: singular values of magnitude at or
// below 1e-30 count as zero. False when the decomposition fails.
bool FitPolynomial(const std::vector<double>& t, const std::vector<double>& v, int degree, std::vector<double>& coef)
{
    const int rows = static_cast<int>(t.size());
    const int cols = degree + 1;
    PowerMatrix U(t, cols);
    std::vector<double> vs(static_cast<std::size_t>(cols) * cols), w(cols);
    std::vector<double*> V(cols);
    for (int j = 0; j < cols; ++j) V[j] = vs.data() + static_cast<std::size_t>(j) * cols;
    if (dsvd(U.rows.data(), rows, cols, w.data(), V.data()) == 0) return false;
    std::vector<double> tmp(cols, 0.0);
    for (int j = 0; j < cols; ++j) {
        if (std::fabs(w[j]) <= 1e-30) continue;
        double s = 0.0;
        for (int q = 0; q < rows; ++q) s += U.rows[q][j] * v[q];
        tmp[j] = s / w[j];
    }
    coef.assign(cols, 0.0);
    for (int i = 0; i < cols; ++i) {
        double s = 0.0;
        for (int j = 0; j < cols; ++j) s += V[i][j] * tmp[j];
        coef[i] = s;
    }
    return true;
}

}  // namespace

void FillGaps(const double* x, const double* y, int n, double* output)
{
    if (n <= 0) return;
    constexpr int p = 2;  // neighbours per side
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Ascending abscissae; an abscissa that is not a number goes last.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return !std::isnan(x[a]) && (std::isnan(x[b]) || x[a] < x[b]); });
    std::vector<double> X(n), Y(n);
    for (int k = 0; k < n; ++k) {
        X[k] = x[order[k]];
        Y[k] = y[order[k]];
    }
    int validCount = 0;
    for (int k = 0; k < n; ++k)
        if (!IsDummyMagnitude(Y[k])) ++validCount;
    if (validCount < 2) {
        std::copy(y, y + n, output);
        return;
    }
    auto collectLeft = [&](int i, int want, std::vector<int>& into) {
        for (int j = i - 1; j >= 0 && static_cast<int>(into.size()) < want; --j)
            if (!IsDummyMagnitude(Y[j])) into.push_back(j);
    };
    auto collectRight = [&](int i, int want, std::vector<int>& into) {
        for (int j = i + 1; j < n && static_cast<int>(into.size()) < want; ++j)
            if (!IsDummyMagnitude(Y[j])) into.push_back(j);
    };
    std::vector<int> left, right, all;
    std::vector<double> t, v, coef;
    for (int i = 0; i < n; ++i) {
        if (!IsDummyMagnitude(Y[i])) continue;
        left.clear();
        right.clear();
        collectLeft(i, p, left);
        collectRight(i, p, right);
        if (static_cast<int>(right.size()) < p) {
            const int R = static_cast<int>(right.size());
            left.clear();
            right.clear();
            collectLeft(i, 2 * p - R, left);
            collectRight(i, R, right);
        }
        if (static_cast<int>(left.size()) < p) {
            const int L = static_cast<int>(left.size());
            left.clear();
            right.clear();
            collectRight(i, 2 * p - L, right);
            collectLeft(i, L, left);
        }
        const int L = static_cast<int>(left.size()), R = static_cast<int>(right.size());
        const int q = L + R;
        if (q < 2) continue;
        all.assign(left.begin(), left.end());
        all.insert(all.end(), right.begin(), right.end());
        std::sort(all.begin(), all.end());
        int degree = q >= p + 1 ? p : q - 2;
        t.resize(q);
        v.resize(q);
        for (int k = 0; k < q; ++k) {
            t[k] = X[all[k]] - X[i];
            v[k] = Y[all[k]];
        }
        // Neighbours at one abscissa (repeated positions) cannot carry more terms than they have distinct
        // abscissae; a fit with more would be singular and fill with noise.
        std::vector<double> distinct(t);
        std::sort(distinct.begin(), distinct.end());
        const int distinctCount = static_cast<int>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
        degree = std::min(degree, distinctCount - 1);
        if (!FitPolynomial(t, v, degree, coef)) continue;
        int from, to;  // the samples to fill: from ... to - 1
        if (L == 0) {
            from = i;
            to = all.front();
        } else if (R == 0) {
            from = all.back();
            to = n;
        } else {
            from = all.front();
            to = all.back();
        }
        for (int j = from; j < to; ++j)
            if (IsDummyMagnitude(Y[j])) Y[j] = PolynomialValue(coef, X[j] - X[i]);
    }
    for (int k = 0; k < n; ++k) output[order[k]] = Y[k];
}

}  // namespace zdz

namespace {

using zdz::IsDummyMagnitude;

// Applies smoothing coefficients (offsets -nl ...) with renormalisation over the samples that exist and hold
// data.
void ApplyCoefficients(const std::vector<double>& c, int nl, const double* x, int n, double* out)
{
    const int np = static_cast<int>(c.size());
    for (int i = 0; i < n; ++i) {
        double S = 0.0, C = 0.0;
        for (int k = 0; k < np; ++k) {
            const int j = i + k - nl;
            if (j < 0 || j >= n || IsDummyMagnitude(x[j])) continue;
            S += c[k] * x[j];
            C += c[k];
        }
        out[i] = std::fabs(C) < 1e-10 ? x[i] : S / C;
    }
}

// The float smoother: 1 when it smoothed, -1 when the coefficients were refused (the output is then a copy).
int SmoothFloat(const float* input, float* output, int n, int nl, int nr, int m)
{
    std::vector<double> c;
    if (!zdz::SavitzkyCoefficients(nl, nr, m, c)) {
        std::copy(input, input + n, output);
        return -1;
    }
    std::vector<double> x(input, input + n), out(n);
    ApplyCoefficients(c, nl, x.data(), n, out.data());
    for (int i = 0; i < n; ++i) output[i] = static_cast<float>(out[i]);
    return 1;
}

}  // namespace

extern "C" {

void OneDimensional_Savitzky_Filter(float* input, float* output, int n, int nl, int nr, int m)
{
    if (n <= 0) return;
    std::vector<double> X(n), values(input, input + n), filled(n);
    for (int i = 0; i < n; ++i) X[i] = i;
    zdz::FillGaps(X.data(), values.data(), n, filled.data());
    std::vector<float> rounded(filled.begin(), filled.end());
    SmoothFloat(rounded.data(), output, n, nl, nr, m);
}

void Export_Savitzky_Golay_InterpolateSingleVariable(double* x, double* y, int n, double* output)
{
    zdz::FillGaps(x, y, n, output);
}

void Export_Savitzky_Golay_Interpolate(double* x, double* y, double* values, int n, double* output)
{
    if (n <= 0) return;
    const std::vector<double> d = zdz::CumulativeDistance(x, y, n);
    zdz::FillGaps(d.data(), values, n, output);
}

}  // extern "C"
