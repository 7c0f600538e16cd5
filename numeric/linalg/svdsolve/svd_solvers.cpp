// The decomposition exports of SvdSolve and the solvers over the sorted decomposition.
#include <cmath>
#include <vector>

#include "kv/core/label_sort.h"
#include "kv/linalg/svdsolve.h"
#include "svd_core.h"

namespace kvsvd {

// Relies on Decompose for the factors and changes only the order of the columns; when that fails,
// the false is passed on and d stays unusable.
bool DecomposeSorted(double* const* a, int m, int n, Decomposition& d)
{
    if (!Decompose(a, m, n, d)) return false;
    // Fewer than two singular values are already in order, and d stays as Decompose left it.
    if (n < 2) return true;
    // Ascending by the value-and-label quicksort, read from the last record to the first.
    std::vector<set_element_label> records(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        records[j].value = d.w[j];
        records[j].label = j;
    }
    QuickSort_Double_Ele_Label(records, 0, n - 1);
    const std::size_t M = static_cast<std::size_t>(m), N = static_cast<std::size_t>(n);
    // The reordered factors go into a second object because later copies still read d's columns in
    // their old places.
    Decomposition s;
    s.m = m;
    s.n = n;
    s.u.resize(M * N);
    s.w.resize(N);
    s.v.resize(N * N);
    for (std::size_t j = 0; j < N; ++j) {
        // For d.w = {2, 5, 3} the sorted labels are 0, 2, 1, so targets 0, 1, 2 take columns 1, 2,
        // 0. The columns of u and v must move with their w, or U·diag(w)·Vᵀ is no longer the input
        // matrix.
        const std::size_t from = static_cast<std::size_t>(records[N - 1 - j].label);
        s.w[j] = d.w[from];
        std::copy_n(d.u.begin() + static_cast<std::ptrdiff_t>(from * M), M,
                    s.u.begin() + static_cast<std::ptrdiff_t>(j * M));
        std::copy_n(d.v.begin() + static_cast<std::ptrdiff_t>(from * N), N,
                    s.v.begin() + static_cast<std::ptrdiff_t>(j * N));
    }
    d = std::move(s);
    return true;
}

namespace {

void WriteDecomposition(const Decomposition& d, double** u, double* w, double** v)
{
    const int m = d.m, n = d.n;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) u[i][j] = d.U(i, j);
    for (int j = 0; j < n; ++j) w[j] = d.w[j];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v[i][j] = d.V(i, j);
}

void FillDecomposition(int m, int n, double** u, double* w, double** v)
{
    FillMissing(u, m, n);
    FillMissing(w, n);
    FillMissing(v, n, n);
}

// x = V·diag(f)·Uᵀ·b over the sorted decomposition, f from the sorted singular values; x holds kMissing when the
// decomposition fails.
template <class Factor>
void SolveSorted(double** a, double* b, int m, int n, double* x, Factor factor)
{
    Decomposition d;
    if (!DecomposeSorted(a, m, n, d)) {
        FillMissing(x, n);
        return;
    }
    std::vector<double> f(static_cast<std::size_t>(n));
    // The factor gets the position after sorting, so j = 0 belongs to the largest singular value.
    for (int j = 0; j < n; ++j) f[j] = factor(j, d.w[j]);
    Apply(d, f, b, x);
}

}  // namespace
}  // namespace kvsvd

using kvsvd::kThreshold;

extern "C" {

int Export_Modified_dsvd(double** a, int m, int n, double** u, double* w, double** v)
{
    kvsvd::Decomposition d;
    if (!kvsvd::Decompose(a, m, n, d)) {
        kvsvd::FillDecomposition(m, n, u, w, v);
        return 0;
    }
    kvsvd::WriteDecomposition(d, u, w, v);
    return 1;
}

// Returns no status: a failure shows only as kMissing in u, w and v.
void Export_ModifiedSVD(double** a, int m, int n, double** u, double* w, double** v)
{
    kvsvd::Decomposition d;
    if (!kvsvd::DecomposeSorted(a, m, n, d)) {
        kvsvd::FillDecomposition(m, n, u, w, v);
        return;
    }
    kvsvd::WriteDecomposition(d, u, w, v);
}

void Export_SVD_SOLVER_COMPONENTS(int* keep, double** a, double* b, int m, int n, double* x)
{
    // keep is indexed in sorted order and only the value 1 keeps a component. With w = {4, 2} and
    // keep = {1, 0} the factors are 0.25 and 0.
    kvsvd::SolveSorted(a, b, m, n, x, [keep](int j, double w) {
        return (keep[j] == 1 && std::fabs(w) >= kThreshold) ? 1.0 / w : 0.0;
    });
}

void Export_SVD_SOLVERC(double** a, double* b, int m, int n, double* x)
{
    kvsvd::SolveSorted(a, b, m, n, x, [](int, double w) { return std::fabs(w) >= kThreshold ? 1.0 / w : 0.0; });
}

void Export_RidgeRegressionCcode(double lambda, double** a, double* b, int m, int n, double* x)
{
    // A lambda near zero falls back to thresholded reciprocals, since w / (w² + 0) would be 0/0
    // for w = 0. With w = 2 and lambda = 1 the factor is 0.4 instead of 0.5.
    if (std::fabs(lambda) >= kThreshold) {
        kvsvd::SolveSorted(a, b, m, n, x, [lambda](int, double w) { return w / (w * w + lambda); });
    } else {
        Export_SVD_SOLVERC(a, b, m, n, x);
    }
}

}  // extern "C"

void Export_Solve_Equation_System_With_Error(double** a, double* b, int m, int n, double* x, double* err)
{
    // Passing a as the last argument makes U overwrite the caller's matrix, so a must be copied
    // first if it is needed again.
    kvsvd::SolveWithError(a, b, m, n, x, err, a);
}
