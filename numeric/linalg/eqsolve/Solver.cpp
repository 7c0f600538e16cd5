// Decomposition, truncated and ridge solvers, least squares, the symmetric positive definite solve and the
// two conjugate-gradient solvers.
#include <cmath>

#include "eq_work.h"
#include "kv/linalg/eqsolve.h"
#include "kv/numeric/status_channel.h"

namespace {

// Solves linear systems by singular values, least squares, ridge regression, an explicit inverse
// or conjugate gradients. The exports take column-major arrays, copy the matrix into work arrays,
// call a library routine and report its outcome before going on. The singular value exports share
// Decompose, the least squares pair shares LeastSquares, and the conjugate-gradient pair shares
// Iterate, which alternates between the routine and the products it asks for.
constexpr int kIterationLimit = 1000;
constexpr double kRelativeError = static_cast<double>(1.0e-8f);
constexpr double kDiagonalThreshold = static_cast<double>(1.0e-10f);

// The decomposition of the m × n copy of A by path 21 into work arrays; false after the report.
bool Decompose(int m, int n, const double* a, kveq::Work& s, kveq::Work& u, kveq::Work& v)
{
    kveq::Work work(kveq::Count(m, n));
    // Arrays the caller has already obtained pass through unchanged. v comes last, so a non-null v
    // afterwards means that every array here was obtained.
    if (!kveq::Obtain({&work, &s, &u, &v})) return false;
    kveq::Copy(m, n, a, work.data());
    int rank = 0;
    return kveq::Report(
        kvimsl::DLSVRR(m, n, work.data(), m, 21, kveq::Eps(), rank, s.data(), u.data(), m, v.data(), n));
}

// The routine writes x and res straight into the caller's arrays; only the matrix is protected by
// a copy.
template <class Routine>
void LeastSquares(int m, int n, double* a, double* x, double* b, double* res, Routine routine)
{
    kveq::Work work(kveq::Count(m, n));
    if (!kveq::Obtain({&work})) return;
    kveq::Copy(m, n, a, work.data());
    int basis = 0;
    if (!kveq::Report(routine(m, n, work.data(), m, b, kveq::Eps(), x, res, basis))) return;
    const double eps = kveq::Eps();
    // Coefficients smaller than ε in magnitude are set to exact zero.
    for (int i = 0; i < n; ++i)
        if (std::fabs(x[i]) < eps) x[i] = 0.0;
}

// The reverse-communication loop shared by the two conjugate-gradient exports. step(task) calls the routine;
// a product request (task 1) is served here, every other request by serve(task). Answers true when the
// routine converged (the caller then copies the residual out).
template <class StepFn, class Serve>
bool Iterate(int n, const double* aw, double* p, double* z, int convergedTask, StepFn step, Serve serve)
{
    // Task 0 starts the routine. Each step then overwrites task with its next request, or with a
    // negative number when it gives up.
    int task = 0;
    for (;;) {
        const kvimsl::Outcome outcome = step(task);
        if (task < 0) {
            kveq::Report(outcome);
            return false;
        }
        // The finishing task differs between the routines, 3 for DPCGRC and 2 for DJCGRC, so the
        // caller supplies it. It is tested before serving; otherwise the finish would be served as
        // a request and the loop would go on.
        if (task == convergedTask) return true;
        if (task == 1) {
            kveq::Multiply(n, n, 1, aw, p, z);
        } else {
            serve(task);
        }
    }
}

}  // namespace

// Needs at least as many rows as columns. The results go through work arrays, so u, s and v stay
// untouched on every failure.
void ExportDSVD(int& m, int& n, double* a, double* u, double* s, double* v)
{
    const int rows = m, cols = n;
    if (rows < cols) {
        kveq::Say("ExportDSVD: the matrix has more columns than rows; nothing is computed.");
        return;
    }
    kveq::Work ws(kveq::Count(cols)), wu(kveq::Count(rows, cols)), wv(kveq::Count(cols, cols));
    if (!Decompose(rows, cols, a, ws, wu, wv)) return;
    kveq::Copy(cols, 1, ws.data(), s);
    kveq::Copy(rows, cols, wu.data(), u);
    kveq::Copy(cols, cols, wv.data(), v);
}

// Computes x = V·Σk⁺·Uᵀ·b from at most k singular values, with se as the row norms of V·Σk⁺. No
// residual variance enters se.
void Export_SVD_SOLVER(int& k, int& m, int& n, double* a, double* x, double* b, double* se)
{
    const int keep = k, rows = m, cols = n;
    if (rows < cols) {
        kveq::Say("Export_SVD_SOLVER: the matrix has more columns than rows; no solution.");
        kveq::FillMissing(x, kveq::Count(cols));
        kveq::FillMissing(se, kveq::Count(cols));
        return;
    }
    const std::size_t nn = kveq::Count(cols, cols), mn = kveq::Count(rows, cols);
    kveq::Work s(kveq::Count(cols)), u(mn), v(nn), sigma(nn), ut(mn), su(mn), p(mn);
    if (!kveq::Obtain({&sigma, &ut, &su, &p})) return;
    if (!Decompose(rows, cols, a, s, u, v)) {
        // Tells the two failures of Decompose apart: with s and v present the decomposition itself
        // failed and the outputs are marked missing; after a failed allocation they are left
        // alone.
        if (s.data() && v.data()) {
            kveq::FillMissing(x, kveq::Count(cols));
            kveq::FillMissing(se, kveq::Count(cols));
        }
        return;
    }
    // Σk⁺: 1/s_i for the first k singular values that exceed ε.
    const double eps = kveq::Eps();
    for (std::size_t e = 0; e < nn; ++e) sigma[e] = 0.0;
    // The rest of the diagonal stays zero: singular values 5, 2 and 1e-20 with k = 3 give 1/5, 1/2
    // and 0.
    for (int i = 0; i < cols && i < keep; ++i)
        if (std::fabs(s[i]) > eps) sigma[static_cast<std::size_t>(i) * cols + i] = 1.0 / s[i];
    // P = V·(Σk⁺·Uᵀ) (n × m), x = P·b.
    kveq::Transpose(rows, cols, u.data(), ut.data());
    // Scaling Uᵀ first gives an n × m product, which V can then multiply from the left.
    kveq::Multiply(cols, cols, rows, sigma.data(), ut.data(), su.data());
    kveq::Multiply(cols, cols, rows, v.data(), su.data(), p.data());
    kveq::Multiply(cols, rows, 1, p.data(), b, x);
    // se_i = √(Σ_j (V(i, j)·Σk⁺(j, j))²).
    for (int i = 0; i < cols; ++i) {
        double sum = 0.0;
        for (int j = 0; j < cols; ++j) {
            // Storage is by columns, so V(i, j) lies at j * cols + i. With V the identity and
            // singular values 4 and 2, se becomes 0.25 and 0.5.
            const double q = v[static_cast<std::size_t>(j) * cols + i] * sigma[static_cast<std::size_t>(j) * cols + j];
            sum += q * q;
        }
        se[i] = std::sqrt(sum);
    }
}

void Export_LeastSquareSolver(int& m, int& n, double* a, double* x, double* b, double* res)
{
    LeastSquares(m, n, a, x, b, res, kvimsl::DLSQRR);
}

// Shares the frame of Export_LeastSquareSolver, including the zeroing of tiny coefficients; only
// the library routine differs.
void Export_LeastSquareIterativeSolver(int& m, int& n, double* a, double* x, double* b, double* res)
{
    LeastSquares(m, n, a, x, b, res, kvimsl::DLSBRR);
}

// Solves (AᵀA + λI)·x = Aᵀb through the inverse. For A = (1, 2)ᵀ, b = (3, 4) and λ = 0.5, AᵀA is 5
// and Aᵀb is 11, so x = 11 / 5.5 = 2.
void Export_RidgeRegression(int& m, int& n, double& lambda, double* a, double* x, double* b, double* eig)
{
    const int rows = m, cols = n;
    const std::size_t nn = kveq::Count(cols, cols);
    kveq::Work work(kveq::Count(rows, cols)), at(kveq::Count(cols, rows)), c(kveq::Count(cols)), normal(nn), inv(nn);
    if (!kveq::Obtain({&work, &at, &c, &normal, &inv})) return;
    if (rows < 1 || cols < 1) {
        kveq::Report(kvimsl::Outcome::Fail("Export_RidgeRegression: the matrix has " + std::to_string(rows) +
                                           " rows and " + std::to_string(cols) + " columns."));
        return;
    }
    kveq::Copy(rows, cols, a, work.data());
    kveq::Transpose(rows, cols, work.data(), at.data());
    kveq::Multiply(cols, rows, 1, at.data(), b, c.data());
    kveq::Multiply(cols, rows, cols, at.data(), work.data(), normal.data());
    // Taken before λ is added, so eig holds the eigenvalues of AᵀA itself. The next step shifts
    // the same array, which relies on the routine leaving it intact.
    if (!kveq::Report(kvimsl::DEVLSF(cols, normal.data(), cols, eig))) return;
    for (int i = 0; i < cols; ++i) normal[static_cast<std::size_t>(i) * cols + i] += lambda;
    if (!kveq::Report(kvimsl::DLINDS(cols, normal.data(), cols, inv.data(), cols))) return;
    kveq::Multiply(cols, cols, 1, inv.data(), c.data(), x);
}

// Multiplies b by the explicit inverse; when the inversion fails, x is not written.
void Export_SymmetricPositiveSolver(int& n, double* a, double* x, double* b)
{
    const int order = n;
    kveq::Work work(kveq::Count(order, order)), inv(kveq::Count(order, order));
    if (!kveq::Obtain({&work, &inv})) return;
    kveq::Copy(order, order, a, work.data());
    if (!kveq::Report(kvimsl::DLINDS(order, work.data(), order, inv.data(), order))) return;
    kveq::Multiply(order, order, 1, inv.data(), b, x);
}

// Iterates in the caller's x, starting from x0, so x has already changed if the routine gives up.
// r is written only on convergence.
void ConjugateGradientSolver(int& n, double* a, double* x, double* b, double* x0, double* r, HWND window)
{
    kvstatus::Init(window, "");
    const int order = n;
    kveq::Work p(kveq::Count(order)), w(kveq::Count(order)), aw(kveq::Count(order, order)), z(kveq::Count(order));
    if (!kveq::Obtain({&p, &w, &aw, &z})) return;
    for (int i = 0; i < order; ++i) {
        x[i] = x0[i];
        // w goes in as the right-hand side and serves as the residual from then on, which is why
        // it is what ends up in r.
        w[i] = b[i];
        z[i] = 0.0;
    }
    kveq::Copy(order, order, a, aw.data());
    // Lives outside the step lambda because the routine's state has to last from one call to the
    // next.
    kvimsl::PcgHandle handle;
    const auto step = [&](int& task) {
        return kvimsl::DPCGRC(task, order, x, p.data(), w.data(), z.data(), kRelativeError, kIterationLimit, handle);
    };
    // The preconditioner step: the diagonal of A, where it exceeds the threshold.
    const auto precondition = [&](int) {
        // Divides the residual by the diagonal of A, the Jacobi preconditioner; tiny pivots are
        // skipped to avoid a huge quotient.
        for (int i = 0; i < order; ++i) {
            const double d = aw[static_cast<std::size_t>(i) * order + i];
            if (std::fabs(d) > kDiagonalThreshold) z[i] = w[i] / d;
        }
    };
    if (!Iterate(order, aw.data(), p.data(), z.data(), 3, step, precondition)) return;
    kveq::Copy(order, 1, w.data(), r);
}

// Follows the same course as ConjugateGradientSolver, but hands the diagonal to the routine, so no
// preconditioning request has to be served here.
void Export_ConjugateGradientJacob(int& n, double* a, double* x, double* b, double* x0, double* r)
{
    const int order = n;
    kveq::Work p(kveq::Count(order)), w(kveq::Count(order)), d(kveq::Count(order)), aw(kveq::Count(order, order)),
        z(kveq::Count(order));
    if (!kveq::Obtain({&p, &w, &d, &aw, &z})) return;
    for (int i = 0; i < order; ++i) {
        x[i] = x0[i];
        w[i] = b[i];
        z[i] = 0.0;
    }
    kveq::Copy(order, order, a, aw.data());
    // Diagonal element i of a column-major square matrix lies at i * order + i.
    for (int i = 0; i < order; ++i) d[i] = aw[static_cast<std::size_t>(i) * order + i];
    kvimsl::PcgHandle handle;
    const auto step = [&](int& task) {
        return kvimsl::DJCGRC(task, order, d.data(), x, p.data(), w.data(), z.data(), kRelativeError, kIterationLimit,
                              handle);
    };
    // DJCGRC asks only for products.
    if (!Iterate(order, aw.data(), p.data(), z.data(), 2, step, [](int) {})) return;
    kveq::Copy(order, 1, w.data(), r);
}
