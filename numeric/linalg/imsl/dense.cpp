// Dense matrix routines over Eigen: inverses, generalised inverse, symmetric eigen-decomposition, singular
// value decomposition and least squares.
#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/QR>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numeric>
#include <vector>

#include "kv/imsl/imsl.h"

namespace kvimsl {
namespace {

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;
using ConstMap = Eigen::Map<const Matrix, 0, Eigen::OuterStride<>>;
using Map = Eigen::Map<Matrix, 0, Eigen::OuterStride<>>;

// Wraps the caller's array without copying. Counted from 0, element (i, j) is a[j·ld + i], so with
// ld = 5 element (1, 2) is a[11]. The view owns nothing, so the array must outlive it.
ConstMap In(const double* a, int rows, int cols, int ld)
{
    return ConstMap(a, rows, cols, Eigen::OuterStride<>(ld));
}

// Assigning to this view writes straight into the caller's array. When ld exceeds rows, the gap
// after each column is left untouched.
Map Out(double* a, int rows, int cols, int ld)
{
    return Map(a, rows, cols, Eigen::OuterStride<>(ld));
}

std::string Text(const char* routine, const std::string& condition)
{
    return std::string(routine) + ": " + condition;
}

std::string Number(const char* format, double v)
{
    // snprintf cuts the text to 63 characters plus the terminator, so a long format cannot overrun
    // the buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Sizes and leading dimensions; an empty text when they are valid.
std::string CheckShape(int m, int n, int lda)
{
    if (m < 1 || n < 1)
        return "the matrix has " + std::to_string(m) + " rows and " + std::to_string(n) +
               " columns; both must be at least 1.";
    // lda == m means tightly packed columns; anything smaller would make neighbouring columns
    // overlap.
    if (lda < m) return "the leading dimension " + std::to_string(lda) + " is less than the number of rows.";
    return {};
}

// Runs body, turning an exhausted heap into a fatal outcome.
template <class Body>
Outcome Guarded(const char* routine, Body body)
{
    try {
        // Eigen reports a failed allocation as std::bad_alloc. Other exception types are not
        // caught here and pass on to the caller.
        return body();
    } catch (const std::bad_alloc&) {
        return Outcome::Fail(Text(routine, "not enough memory for the work arrays."));
    }
}

// Eigenvalue order: decreasing magnitude, the positive value first among equal magnitudes.
std::vector<int> ByMagnitude(const Vector& values)
{
    // Positions are sorted rather than values, so that the same permutation can also reorder the
    // eigenvector columns.
    std::vector<int> order(static_cast<std::size_t>(values.size()));
    std::iota(order.begin(), order.end(), 0);
    // Values {-3, 1, 3} give the order {2, 0, 1}, that is 3, -3, 1. The comparison needs values
    // without NaN to be a valid ordering; SymmetricEigen therefore refuses non-finite input first.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const double ma = std::fabs(values[a]), mb = std::fabs(values[b]);
        if (ma != mb) return ma > mb;
        return values[a] > values[b];
    });
    return order;
}

// Shared by DEVLSF and DEVCSF. A null evec asks for eigenvalues alone, and ldevec is then ignored.
Outcome SymmetricEigen(const char* routine, int n, const double* a, int lda, double* eval, double* evec, int ldevec)
{
    return Guarded(routine, [&]() -> Outcome {
        if (std::string bad = CheckShape(n, n, lda); !bad.empty()) return Outcome::Fail(Text(routine, bad));
        if (evec && ldevec < n)
            return Outcome::Fail(Text(routine, "the leading dimension of the vectors is less than N."));
        const ConstMap A = In(a, n, n, lda);
        // The test covers the full square, although the solver reads just the lower triangle: a
        // NaN in the upper half also refuses the call.
        if (!A.allFinite()) return Outcome::Fail(Text(routine, "the matrix holds values that are not finite."));
        Eigen::SelfAdjointEigenSolver<Matrix> es(A, evec ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly);
        if (es.info() != Eigen::Success)
            return Outcome::Fail(Text(routine, "the iteration for the eigenvalues failed to converge."));
        const std::vector<int> order = ByMagnitude(es.eigenvalues());
        // Eigen returns the eigenvalues in increasing order, hence the permutation. eval is first
        // written here, after the last failure test.
        for (int j = 0; j < n; ++j) eval[j] = es.eigenvalues()[order[j]];
        if (evec) {
            Map E = Out(evec, n, n, ldevec);
            // The same order as for eval keeps column j paired with eval[j].
            for (int j = 0; j < n; ++j) E.col(j) = es.eigenvectors().col(order[j]);
        }
        return Outcome::Good();
    });
}

// Least squares by the complete orthogonal decomposition (QR with column pivoting, then the minimum-norm
// solution over the columns kept). refine > 0 adds that many steps of iterative refinement.
Outcome LeastSquares(const char* routine, int m, int n, const double* a, int lda, const double* b, double tol,
                     double* x, double* res, int& kbasis, int refine)
{
    return Guarded(routine, [&]() -> Outcome {
        if (std::string bad = CheckShape(m, n, lda); !bad.empty()) return Outcome::Fail(Text(routine, bad));
        const ConstMap A = In(a, m, n, lda);
        const Eigen::Map<const Vector> B(b, m);
        if (!A.allFinite() || !B.allFinite())
            return Outcome::Fail(Text(routine, "the matrix or the right-hand side holds values that are not finite."));
        Eigen::CompleteOrthogonalDecomposition<Matrix> cod;
        // The threshold has to be set before compute, which uses the rank to build the
        // factorisation. It is relative to the largest pivot: with tol = 1e-10 and a largest pivot
        // of 50, pivots up to 5e-9 count as zero.
        cod.setThreshold(tol);
        cod.compute(A);
        Vector sol = cod.solve(B);
        // The residual b − A·x, summed in extended precision.
        auto residual = [&](const Vector& v) {
            Vector r(m);
            for (int i = 0; i < m; ++i) {
                // Near the solution b and A·x almost cancel, so rounding in the sum could swamp
                // the small difference that refinement depends on. The original A is used, not its
                // factors, so that factorisation errors show up in the residual.
                long double s = b[i];
                for (int j = 0; j < n; ++j) s -= static_cast<long double>(A(i, j)) * v[j];
                r[i] = static_cast<double>(s);
            }
            return r;
        };
        // Needed even when refine is 0, because it is also the res output.
        Vector r = residual(sol);
        for (int step = 0; step < refine; ++step) {
            // The correction is the least-squares solution for the current residual, and it reuses
            // the existing factorisation.
            const Vector dx = cod.solve(r);
            // Leaving before the update keeps sol and r a matching pair from the previous step.
            if (!dx.allFinite()) break;
            const double before = sol.norm();
            sol += dx;
            r = residual(sol);
            // Stops once the correction is at rounding level relative to the solution before it.
            // The test follows the new residual, so r belongs to the final sol.
            if (dx.norm() <= 2.220446049250313e-16 * before) break;
        }
        kbasis = static_cast<int>(cod.rank());
        // x and res are written only now, when a and b have been read for the last time.
        Eigen::Map<Vector>(x, n) = sol;
        Eigen::Map<Vector>(res, m) = r;
        return Outcome::Good();
    });
}

}  // namespace

double DMACH(int which)
{
    return which == 4 ? 2.220446049250313e-16 : 0.0;
}

Outcome DLINRG(int n, const double* a, int lda, double* ainv, int ldainv)
{
    return Guarded("DLINRG", [&]() -> Outcome {
        if (std::string bad = CheckShape(n, n, lda); !bad.empty()) return Outcome::Fail(Text("DLINRG", bad));
        const ConstMap A = In(a, n, n, lda);
        if (!A.allFinite()) return Outcome::Fail(Text("DLINRG", "the matrix holds values that are not finite."));
        // PartialPivLU does not report singularity itself, so the pivots are examined below. The
        // diagonal of matrixLU() is that of U. For rows (1, 2) and (2, 4) the second pivot is 2 −
        // 0.5·4 = 0, and the matrix is refused.
        Eigen::PartialPivLU<Matrix> lu(A);
        for (int i = 0; i < n; ++i)
            if (lu.matrixLU()(i, i) == 0.0) return Outcome::Fail(Text("DLINRG", "the input matrix is singular."));
        const Matrix inv = lu.inverse();
        // A tiny but nonzero pivot passes the test above and can still overflow: the 1 × 1 matrix
        // 1e-310 has no finite inverse in double.
        if (!inv.allFinite()) return Outcome::Fail(Text("DLINRG", "the input matrix is singular."));
        Out(ainv, n, n, ldainv) = inv;
        const double rcond = lu.rcond();
        // True when rcond is too small to change 1 in double precision: 1e-17 warns, 1e-15 does
        // not. The inverse has already been stored, so a warning still delivers a result.
        if (1.0 + rcond == 1.0)
            return Outcome::Warn(Text("DLINRG", "the matrix is too ill-conditioned; the inverse might not be accurate "
                                                "(reciprocal condition estimate " +
                                                    Number("%.3g", rcond) + ")."));
        return Outcome::Good();
    });
}

Outcome DLINDS(int n, const double* a, int lda, double* ainv, int ldainv)
{
    return Guarded("DLINDS", [&]() -> Outcome {
        if (std::string bad = CheckShape(n, n, lda); !bad.empty()) return Outcome::Fail(Text("DLINDS", bad));
        const ConstMap A = In(a, n, n, lda);
        if (!A.allFinite()) return Outcome::Fail(Text("DLINDS", "the matrix holds values that are not finite."));
        // The factorisation reads the upper triangle only, whereas the finiteness test above
        // covers the whole matrix.
        Eigen::LLT<Matrix, Eigen::Upper> llt(A);
        if (llt.info() != Eigen::Success)
            return Outcome::Fail(Text("DLINDS", "the input matrix is not positive definite."));
        // Solving against the identity gives the inverse column by column, so rounding may leave
        // its two halves slightly different.
        Matrix inv = llt.solve(Matrix::Identity(n, n));
        if (!inv.allFinite()) return Outcome::Fail(Text("DLINDS", "the input matrix is not positive definite."));
        // Exactly symmetric, from the upper triangle.
        for (int j = 0; j < n; ++j)
            for (int i = j + 1; i < n; ++i) inv(i, j) = inv(j, i);
        Out(ainv, n, n, ldainv) = inv;
        const double rcond = llt.rcond();
        if (1.0 + rcond == 1.0)
            return Outcome::Warn(Text("DLINDS", "the matrix is too ill-conditioned; the inverse might not be accurate "
                                                "(reciprocal condition estimate " +
                                                    Number("%.3g", rcond) + ")."));
        return Outcome::Good();
    });
}

Outcome DLSGRR(int m, int n, const double* a, int lda, double tol, int& rank, double* ginv, int ldginv)
{
    return Guarded("DLSGRR", [&]() -> Outcome {
        if (std::string bad = CheckShape(m, n, lda); !bad.empty()) return Outcome::Fail(Text("DLSGRR", bad));
        // The result is n × m, so its leading dimension is measured against n, not m.
        if (ldginv < n) return Outcome::Fail(Text("DLSGRR", "the leading dimension of the inverse is less than N."));
        const ConstMap A = In(a, m, n, lda);
        if (!A.allFinite()) return Outcome::Fail(Text("DLSGRR", "the matrix holds values that are not finite."));
        Eigen::BDCSVD<Matrix> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
        if (svd.info() != Eigen::Success)
            return Outcome::Fail(Text("DLSGRR", "the singular value iteration failed to converge."));
        const Vector& s = svd.singularValues();
        // Entries left at zero remove their singular directions from the product below.
        Vector f = Vector::Zero(s.size());
        rank = 0;
        for (Eigen::Index j = 0; j < s.size(); ++j) {
            // The strict comparison keeps a zero singular value out of the division when tol is 0.
            // With s = {4, 0.5, 1e-17} and tol = 1e-16, f becomes {0.25, 2, 0} and rank 2.
            if (s[j] > tol) {
                f[j] = 1.0 / s[j];
                ++rank;
            }
        }
        // With A = U·S·Vᵀ this forms V·f·Uᵀ. The thin factors have min(m, n) columns, so tall and
        // wide matrices both fit.
        Out(ginv, n, m, ldginv) = svd.matrixV() * f.asDiagonal() * svd.matrixU().transpose();
        return Outcome::Good();
    });
}

Outcome DEVLSF(int n, const double* a, int lda, double* eval)
{
    // The null evec selects the eigenvalues-only computation.
    return SymmetricEigen("DEVLSF", n, a, lda, eval, nullptr, 0);
}

Outcome DEVCSF(int n, const double* a, int lda, double* eval, double* evec, int ldevec)
{
    return SymmetricEigen("DEVCSF", n, a, lda, eval, evec, ldevec);
}

Outcome DLSVRR(int m, int n, const double* a, int lda, int ipath, double tol, int& rank, double* s, double* u, int ldu,
               double* v, int ldv)
{
    return Guarded("DLSVRR", [&]() -> Outcome {
        if (std::string bad = CheckShape(m, n, lda); !bad.empty()) return Outcome::Fail(Text("DLSVRR", bad));
        // With m ≥ n there are exactly n singular values, and the thin U and V have the m × n and
        // n × n shapes stored below.
        if (m < n) return Outcome::Fail(Text("DLSVRR", "the matrix has more columns than rows."));
        if (ipath != 21) return Outcome::Fail(Text("DLSVRR", "only path 21 is served."));
        if (ldu < m || ldv < n) return Outcome::Fail(Text("DLSVRR", "a leading dimension of U or V is too small."));
        const ConstMap A = In(a, m, n, lda);
        if (!A.allFinite()) return Outcome::Fail(Text("DLSVRR", "the matrix holds values that are not finite."));
        Eigen::BDCSVD<Matrix> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
        if (svd.info() != Eigen::Success)
            return Outcome::Fail(Text("DLSVRR", "the singular value iteration failed to converge."));
        rank = 0;
        for (int j = 0; j < n; ++j) {
            // Values at or below tol are still stored, and U and V keep all their columns; tol
            // affects rank alone. For s = {3, 1e-9} and tol = 1e-6, rank is 1.
            s[j] = svd.singularValues()[j];
            if (s[j] > tol) ++rank;
        }
        Out(u, m, n, ldu) = svd.matrixU();
        Out(v, n, n, ldv) = svd.matrixV();
        return Outcome::Good();
    });
}

Outcome DLSQRR(int m, int n, const double* a, int lda, const double* b, double tol, double* x, double* res, int& kbasis)
{
    return LeastSquares("DLSQRR", m, n, a, lda, b, tol, x, res, kbasis, 0);
}

Outcome DLSBRR(int m, int n, const double* a, int lda, const double* b, double tol, double* x, double* res, int& kbasis)
{
    // Three is the upper limit; refinement ends earlier once a correction is negligible.
    return LeastSquares("DLSBRR", m, n, a, lda, b, tol, x, res, kbasis, 3);
}

}  // namespace kvimsl
