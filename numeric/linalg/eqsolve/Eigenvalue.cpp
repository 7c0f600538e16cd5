// Eigenvalues and eigenvectors of symmetric matrices, and the truncated solve through them.
#include <cmath>

#include "eq_work.h"
#include "kv/linalg/eqsolve.h"

// Finds eigenvalues, eigenvectors and a truncated solution for symmetric column-major matrices.
// Each export copies the caller's matrix into a work array before calling the library routine, and
// stops early when an array cannot be had or the routine reports a fatal outcome.
void Export_FindEigenvalues(int& n, double* a, double* eval)
{
    const int order = n;
    kveq::Work work(kveq::Count(order, order));
    if (!kveq::Obtain({&work})) return;
    kveq::Copy(order, order, a, work.data());
    kveq::Report(kvimsl::DEVLSF(order, work.data(), order, eval));
}

void Export_EigenvaluesEigenvectors(int& n, double* a, double* eval, double* evec)
{
    const int order = n;
    kveq::Work work(kveq::Count(order, order)), vectors(kveq::Count(order, order));
    if (!kveq::Obtain({&work, &vectors})) return;
    kveq::Copy(order, order, a, work.data());
    // evec is filled only after success, whereas eval is handed to the routine directly.
    if (!kveq::Report(kvimsl::DEVCSF(order, work.data(), order, eval, vectors.data(), order))) return;
    kveq::NormaliseColumns(order, order, vectors.data());
    kveq::Copy(order, order, vectors.data(), evec);
}

// Forms x = E·D·Eᵀ·b from at most k eigenpairs. x is written only by the last product, so an early
// return leaves it untouched; it must not overlap b.
void Export_SymmetricEigenvaluesSolver(int& k, int& n, double* a, double* x, double* b)
{
    const int order = n, keep = k;
    const std::size_t nn = kveq::Count(order, order);
    kveq::Work work(nn), values(kveq::Count(order)), vectors(nn), d(nn), ed(nn), et(nn), t(nn);
    if (!kveq::Obtain({&work, &values, &vectors, &d, &ed, &et, &t})) return;
    kveq::Copy(order, order, a, work.data());
    if (!kveq::Report(kvimsl::DEVCSF(order, work.data(), order, values.data(), vectors.data(), order))) return;
    // D = diag(1/λ_i) over the first k eigenvalues (by decreasing magnitude) that exceed ε in magnitude.
    const double eps = kveq::Eps();
    for (std::size_t e = 0; e < nn; ++e) d[e] = 0.0;
    // Skipped eigenvalues keep a zero in D, which removes their direction instead of dividing by
    // almost nothing: 4, 2 and 0 with k = 3 give 1/4, 1/2 and 0.
    for (int i = 0; i < order && i < keep; ++i)
        if (std::fabs(values[i]) > eps) d[static_cast<std::size_t>(i) * order + i] = 1.0 / values[i];
    // T = (E·D)·Eᵀ, x = T·b.
    kveq::Multiply(order, order, order, vectors.data(), d.data(), ed.data());
    kveq::Transpose(order, order, vectors.data(), et.data());
    kveq::Multiply(order, order, order, ed.data(), et.data(), t.data());
    kveq::Multiply(order, order, 1, t.data(), b, x);
}
