// Inverses: of a general matrix, of a symmetric positive definite one, and the Moore–Penrose inverse.
#include "eq_work.h"
#include "kv/linalg/eqsolve.h"

namespace {

using kvimsl::Outcome;

// The frame of the two square inverses: copy in, invert, copy out.
template <class Invert>
void SquareInverse(int n, const double* a, double* ainv, Invert invert)
{
    kveq::Work work(kveq::Count(n, n)), inv(kveq::Count(n, n));
    if (!kveq::Obtain({&work, &inv})) return;
    kveq::Copy(n, n, a, work.data());
    if (!kveq::Report(invert(n, work.data(), n, inv.data(), n))) return;
    kveq::Copy(n, n, inv.data(), ainv);
}

// G (n × m) = A⁺ into the work array g; false (after the report) when it cannot be formed.
bool Generalised(int m, int n, const double* a, kveq::Work& g)
{
    kveq::Work work(kveq::Count(m, n));
    if (!kveq::Obtain({&work, &g})) return false;
    kveq::Copy(m, n, a, work.data());
    int rank = 0;
    return kveq::Report(kvimsl::DLSGRR(m, n, work.data(), m, kveq::Eps(), rank, g.data(), n));
}

bool Sized(int m, int n)
{
    return m >= 1 && n >= 1;
}

}  // namespace

void Export_InverseRealMatrix(int& n, double* a, double* ainv)
{
    SquareInverse(n, a, ainv, kvimsl::DLINRG);
}

void Export_InverseRealSymmetricPositiveDefiniteMatrix(int& n, double* a, double* ainv)
{
    SquareInverse(n, a, ainv, kvimsl::DLINDS);
}

void Export_InverseGeneralised(int& m, int& n, double* a, double* g)
{
    const int rows = m, cols = n;
    kveq::Work inv(kveq::Count(cols, rows));
    if (!Generalised(rows, cols, a, inv)) {
        if (Sized(rows, cols) && inv.data()) kveq::FillMissing(g, kveq::Count(cols, rows));
        return;
    }
    kveq::Copy(cols, rows, inv.data(), g);
}

void Export_GeneralisedSolver(int& m, int& n, double* a, double* x, double* b)
{
    const int rows = m, cols = n;
    kveq::Work inv(kveq::Count(cols, rows));
    if (!Generalised(rows, cols, a, inv)) {
        if (Sized(rows, cols) && inv.data()) kveq::FillMissing(x, kveq::Count(cols));
        return;
    }
    kveq::Multiply(cols, rows, 1, inv.data(), b, x);
}
