// Least-squares polynomial fits of SvdSolve: the Vandermonde system of the samples solved through the singular
// value decomposition, so that a degree too high for the spread of the abscissae still gives a solution.
#include <cmath>
#include <vector>

#include "kv/linalg/svdsolve.h"
#include "svd_core.h"

namespace kvsvd {
namespace {

enum class Fit { Refused, Failed, Done };

// Coefficients of the degree-d fit to the N points (t, y). With d ≥ N (or d < 0) nothing is fitted and c is
// not touched; when the decomposition fails c holds kMissing.
Fit FitPolynomial(const double* t, const double* y, int N, int d, double* c)
{
    if (d < 0 || d >= N) return Fit::Refused;
    const int cols = d + 1;
    std::vector<double> design(static_cast<std::size_t>(N) * cols);
    std::vector<double*> rows(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        rows[i] = design.data() + static_cast<std::size_t>(i) * cols;
        for (int k = 0; k < cols; ++k) rows[i][k] = std::pow(t[i], k);
    }
    return SolveWithError(rows.data(), y, N, cols, c, nullptr, nullptr) ? Fit::Done : Fit::Failed;
}

double Evaluate(const std::vector<double>& c, double t)
{
    double p = 0.0;
    for (std::size_t k = 0; k < c.size(); ++k) p += c[k] * std::pow(t, static_cast<double>(k));
    return p;
}

// out[i] = y[i] − p(t[i]) (remove) or p(t[i]); out is left unwritten when the fit is refused and holds
// kMissing when it fails.
Fit FitAndWrite(int degree, int n, const double* t, const double* y, double* out, bool remove)
{
    if (degree < 0 || degree >= n) return Fit::Refused;
    std::vector<double> c(static_cast<std::size_t>(degree) + 1);
    const Fit fit = FitPolynomial(t, y, n, degree, c.data());
    if (fit == Fit::Failed) FillMissing(out, n);
    if (fit != Fit::Done) return fit;
    for (int i = 0; i < n; ++i) {
        const double p = Evaluate(c, t[i]);
        out[i] = remove ? y[i] - p : p;
    }
    return fit;
}

std::vector<double> Indices(int n)
{
    std::vector<double> t(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) t[i] = i;
    return t;
}

}  // namespace
}  // namespace kvsvd

extern "C" {

void Export_Polynomial(const double* x, const double* y, int n, int degree, double* c)
{
    kvsvd::FitPolynomial(x, y, n, degree, c);
}

void Export_RemovePolynomial(int degree, int n, const double* y, double* out)
{
    const std::vector<double> t = kvsvd::Indices(n);
    kvsvd::FitAndWrite(degree, n, t.data(), y, out, true);
}

void Export_PolynomialApproximation(int degree, int n, const double* y, double* out)
{
    std::vector<double> t, v;
    for (int i = 0; i < n; ++i) {
        if (std::fabs(y[i]) < kvsvd::kMissing) {
            t.push_back(i);
            v.push_back(y[i]);
        }
    }
    const int kept = static_cast<int>(t.size());
    if (degree < 0 || kept <= degree) return;
    std::vector<double> c(static_cast<std::size_t>(degree) + 1);
    if (kvsvd::FitPolynomial(t.data(), v.data(), kept, degree, c.data()) != kvsvd::Fit::Done) {
        kvsvd::FillMissing(out, n);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = kvsvd::Evaluate(c, i);
}

void Export_PolynomialApproximationInd(int degree, int n, const double* x, const double* y, double* out)
{
    kvsvd::FitAndWrite(degree, n, x, y, out, false);
}

void Export_RemovalPolynomialInd(int degree, int n, const double* x, const double* y, double* out)
{
    kvsvd::FitAndWrite(degree, n, x, y, out, true);
}

void Export_PolyRemovalNoIndependent(int iterations, int n, const double* y, int degree, double* out)
{
    if (degree < 0 || degree >= n) return;
    const std::vector<double> t = kvsvd::Indices(n);
    std::vector<double> r(static_cast<std::size_t>(n));
    kvsvd::Fit fit = kvsvd::FitAndWrite(degree, n, t.data(), y, r.data(), true);
    for (int it = 0; it < iterations && fit == kvsvd::Fit::Done; ++it) {
        const std::vector<double> current = r;
        fit = kvsvd::FitAndWrite(degree, n, t.data(), current.data(), r.data(), true);
    }
    // A failed fit has left kMissing in r: the whole output is then missing.
    if (fit != kvsvd::Fit::Done) kvsvd::FillMissing(r.data(), n);
    std::copy(r.begin(), r.end(), out);
}

}  // extern "C"
