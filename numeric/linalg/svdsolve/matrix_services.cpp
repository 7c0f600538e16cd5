// SvdSolve's exports over EqSolve (row-pointer matrices handed over as column-major copies), the solvers
// through eigen-decompositions, the correlation matrix and the plain matrix services.
#include <cmath>
#include <limits>
#include <vector>

#include "kv/linalg/eqsolve.h"
#include "kv/linalg/svdsolve.h"
#include "svd_core.h"

namespace kvsvd {
namespace {

// The n × n column-major copy F[i + n·j] = A[i][j].
std::vector<double> ColumnMajor(double* const* a, int n)
{
    const std::size_t N = static_cast<std::size_t>(n > 0 ? n : 0);
    std::vector<double> f(N * N);
    // For n = 2 the order in f is A[0][0], A[1][0], A[0][1], A[1][1]. The rows of a are only read,
    // so whatever a solver does to f stays out of the caller's matrix.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) f[i + N * j] = a[i][j];
    return f;
}

// The reverse of ColumnMajor: f[i + n·j] goes back to r[i][j], so a copy that was taken from the
// caller's rows and left untouched puts the same values back. An n below 1 writes nothing.
void ToRows(const std::vector<double>& f, int n, double* const* r)
{
    const std::size_t N = static_cast<std::size_t>(n > 0 ? n : 0);
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) r[i][j] = f[i + N * j];
}

// Eigen-pairs of the symmetric n × n matrix (column-major) through EqSolve: values by decreasing magnitude,
// vectors as the columns of e (column-major). False when EqSolve refused (it has reported why).
bool EigenPairs(int n, std::vector<double>& f, std::vector<double>& values, std::vector<double>& e)
{
    const std::size_t N = static_cast<std::size_t>(n > 0 ? n : 0);
    // EqSolve leaves its outputs alone when it refuses: NaN marks what it did not write.
    values.assign(N, std::numeric_limits<double>::quiet_NaN());
    e.assign(N * N, 0.0);
    int order = n;
    Export_EigenvaluesEigenvectors(order, f.data(), values.data(), e.data());
    // Checked on its own, because with n < 1 values is empty and the NaN scan below would find
    // nothing to reject.
    if (n < 1) return false;
    for (double v : values)
        if (std::isnan(v)) return false;
    return true;
}

// x = (Σ_k f(λ_k)·e_k·e_kᵀ)·c over the eigen-pairs.
template <class Factor>
void FilteredSolve(int n, const std::vector<double>& values, const std::vector<double>& e, const double* c, double* x,
                   Factor factor)
{
    // Two passes: t[k] = f(λ_k)·(e_k·c), then x = Σ_k t[k]·e_k, so the n × n operator itself is
    // not formed. x is written only after c has been read in full.
    const std::size_t N = static_cast<std::size_t>(n);
    std::vector<double> t(N, 0.0);
    for (std::size_t k = 0; k < N; ++k) {
        const double f = factor(values[k]);
        // A zero factor drops the eigen-pair: t[k] stays 0 and adds nothing to x.
        if (f == 0.0) continue;
        double s = 0.0;
        for (std::size_t i = 0; i < N; ++i) s += e[i + N * k] * c[i];
        t[k] = f * s;
    }
    for (std::size_t i = 0; i < N; ++i) {
        double s = 0.0;
        for (std::size_t k = 0; k < N; ++k) s += e[i + N * k] * t[k];
        x[i] = s;
    }
}

}  // namespace
}  // namespace kvsvd

using kvsvd::kThreshold;

extern "C" {

// Only the matrix is copied, because EqSolve takes it as one column-major block; x, b, x0 and r
// are the caller's own arrays.
void Export_ConjugateGradientCcode(int& n, double** a, double* x, double* b, double* x0, double* r)
{
    std::vector<double> f = kvsvd::ColumnMajor(a, n);
    Export_ConjugateGradientJacob(n, f.data(), x, b, x0, r);
}

void Export_SymmetricMatrixSolver(int& n, double** a, double* x, double* b)
{
    std::vector<double> f = kvsvd::ColumnMajor(a, n);
    Export_SymmetricPositiveSolver(n, f.data(), x, b);
}

void Export_InverseMatrixFortran(int& n, double** a, double** ainv)
{
    std::vector<double> f = kvsvd::ColumnMajor(a, n);
    // The result starts as the caller's array, so that a refusal leaves it as it was.
    std::vector<double> inv = kvsvd::ColumnMajor(ainv, n);
    Export_InverseRealMatrix(n, f.data(), inv.data());
    kvsvd::ToRows(inv, n, ainv);
}

void Export_FindEigenValuesEigenVectorsFortran(int& n, double** a, double* evals, double** evecs)
{
    std::vector<double> f = kvsvd::ColumnMajor(a, n);
    // Loaded from the caller's rows, so that a refusal by EqSolve writes the old vectors back
    // unchanged.
    std::vector<double> e = kvsvd::ColumnMajor(evecs, n);
    Export_EigenvaluesEigenvectors(n, f.data(), evals, e.data());
    kvsvd::ToRows(e, n, evecs);
}

// Takes a as symmetric, as EigenPairs does. EqSolve works on a copy because the residual is formed
// afterwards from the rows of a. b is read again once x is written, so the two must not overlap.
void Export_EigenValueAnalysisSolver(int& n, double** a, double* x, double* b, double* residual)
{
    const int order = n;
    std::vector<double> f = kvsvd::ColumnMajor(a, order), values, e;
    if (!kvsvd::EigenPairs(order, f, values, e)) {
        kvsvd::FillMissing(x, order);
        kvsvd::FillMissing(residual, order);
        return;
    }
    // A small eigenvalue gets the factor 0 instead of a huge reciprocal: 4 gives 0.25, 1e-12 gives
    // 0.
    kvsvd::FilteredSolve(order, values, e, b, x, [](double l) { return std::fabs(l) > kThreshold ? 1.0 / l : 0.0; });
    for (int i = 0; i < order; ++i) {
        double s = 0.0;
        for (int j = 0; j < order; ++j) s += a[i][j] * x[j];
        // One absolute value per equation, not a norm. A part of b that lies along a dropped
        // eigenvector shows up here.
        residual[i] = std::fabs(s - b[i]);
    }
}

// The eigenvalues of AᵀA are the squares of the singular values of A, so the cut-off of 1e-10
// applied to them corresponds to a singular value of about 1e-5.
void Export_RidgeRegressionForRealSymmetricMatrix(double lambda, double** a, double* b, int m, int n, double* x)
{
    if (m < 1 || n < 1) {
        kvsvd::FillMissing(x, n);
        return;
    }
    const std::size_t N = static_cast<std::size_t>(n);
    // N = AᵀA (made exactly symmetric from its part below the diagonal), c = Aᵀb.
    std::vector<double> normal(N * N, 0.0), c(N, 0.0);
    for (std::size_t r = 0; r < N; ++r) {
        for (std::size_t col = 0; col <= r; ++col) {
            double s = 0.0;
            for (int i = 0; i < m; ++i) s += a[i][r] * a[i][col];
            normal[r + N * col] = s;
            normal[col + N * r] = s;
        }
        double s = 0.0;
        for (int i = 0; i < m; ++i) s += a[i][r] * b[i];
        c[r] = s;
    }
    std::vector<double> values, e;
    if (!kvsvd::EigenPairs(n, normal, values, e)) {
        kvsvd::FillMissing(x, n);
        return;
    }
    // A lambda of magnitude below 1e-10 counts as none, and the factor is then the plain
    // reciprocal.
    const bool ridge = std::fabs(lambda) >= kThreshold;
    kvsvd::FilteredSolve(n, values, e, c.data(), x, [&](double l) {
        if (std::fabs(l) < kThreshold) return 0.0;
        // With l = 4 and lambda = 9 the factor is 4 / (16 + 9) = 0.16, against 0.25 without the
        // ridge.
        return ridge ? l / (l * l + lambda) : 1.0 / l;
    });
}

// AᵀA is not formed: with A = U·diag(w)·Vᵀ it equals V·diag(w²)·Vᵀ, so V goes straight into evecs
// and w = 3 gives the eigenvalue 9. U is only working room for the call and is dropped.
int Export_FindEigenValuesEigenVectorsC(double** a, int m, int n, double* evals, double** evecs)
{
    const std::size_t N = static_cast<std::size_t>(n > 0 ? n : 0), M = static_cast<std::size_t>(m > 0 ? m : 0);
    std::vector<double> uwork(M * N), w(N);
    std::vector<double*> urows(M);
    for (std::size_t i = 0; i < M; ++i) urows[i] = uwork.data() + i * N;
    if (!Export_Modified_dsvd(a, m, n, urows.data(), w.data(), evecs)) {
        kvsvd::FillMissing(evals, n);
        kvsvd::FillMissing(evecs, n, n);
        return 0;
    }
    for (std::size_t j = 0; j < N; ++j) evals[j] = w[j] * w[j];
    return 1;
}

// c first collects the sums of products of the deviations from the column means and is then scaled
// in place. The factor 1/m is left out because it cancels: the columns 1, 2, 3 and 2, 4, 6 give
// the sum 4 and the roots √2 and √8, hence the correlation 4 / 4 = 1.
void Export_DetermineCeoffVectorMatrces(int m, int n, double** x, double** c)
{
    if (m < 1 || n < 1) return;
    const std::size_t N = static_cast<std::size_t>(n), M = static_cast<std::size_t>(m);
    std::vector<double> mean(N, 0.0), d(M * N);
    for (std::size_t j = 0; j < N; ++j) {
        for (std::size_t i = 0; i < M; ++i) mean[j] += x[i][j];
        mean[j] /= static_cast<double>(m);
        for (std::size_t i = 0; i < M; ++i) d[i * N + j] = x[i][j] - mean[j];
    }
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < M; ++k) s += d[k * N + i] * d[k * N + j];
            c[i][j] = s;
        }
    }
    // Scaled by the roots of the diagonal, each division made only for a root above 1e-10 (a constant column
    // has a zero row and column already).
    std::vector<double> root(N);
    // Taken before the scaling, which overwrites the diagonal they come from.
    for (std::size_t i = 0; i < N; ++i) root[i] = std::sqrt(std::fabs(c[i][i]));
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            double v = c[i][j];
            if (root[i] > kThreshold) v /= root[i];
            if (root[j] > kThreshold) v /= root[j];
            c[i][j] = v;
        }
    }
}

// out[i] is written while later rows still have to read v, so out must not overlap v.
void Export_MatrixMultiplyVector(double** mat, int rows, int cols, double* v, double* out)
{
    for (int i = 0; i < rows; ++i) {
        double s = 0.0;
        for (int j = 0; j < cols; ++j) s += mat[i][j] * v[j];
        out[i] = s;
    }
}

// c is written while a and b are still being read, so it needs storage of its own. With k < 1 the
// sums are empty and c becomes 0.
void Export_MatrixMultiplication(double** a, int m, int k, int n, double** b, double** c)
{
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int l = 0; l < k; ++l) s += a[i][l] * b[l][j];
            c[i][j] = s;
        }
    }
}

// t must not be a: in place, the rows (1, 2) and (3, 4) would end as (1, 2) and (2, 4), since
// t[1][0] is written before a[1][0] is read.
void Export_TransposeMatrix(double** a, int rows, int cols, double** t)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t[j][i] = a[i][j];
}

}  // extern "C"

void Export_ConjugateGradientCcodeNon(int& n, double** a, double* x, double* b, double* x0, double* r, HWND window)
{
    std::vector<double> f = kvsvd::ColumnMajor(a, n);
    ConjugateGradientSolver(n, f.data(), x, b, x0, r, window);
}
