#pragma once
// The numerical routines behind LsqLine and EqSolve, under the names and calling shapes of the library they
// stand in for: column-major matrices with leading dimensions, Fortran-style argument order. Nothing throws;
// every routine tells its outcome, and a fatal one means that no output was written.
#include <string>

namespace kvimsl {

struct Outcome {
    enum Kind { Ok, Warning, Fatal };
    Kind kind = Ok;
    std::string text;  // names the routine and the condition (empty when Ok)

    bool fatal() const { return kind == Fatal; }
    static Outcome Good() { return {}; }
    static Outcome Warn(std::string t) { return {Warning, std::move(t)}; }
    static Outcome Fail(std::string t) { return {Fatal, std::move(t)}; }
};

// Machine constants; 4 gives the spacing of doubles at 1 (2⁻⁵²). Other arguments give 0.
double DMACH(int which);

// Least-squares line y = b0 + b1·x of n single-precision pairs; pairs holding a NaN are skipped. All x equal:
// b1 = 0 and b0 = mean y. stat (12 values): mean x, mean y, variance x, variance y, correlation, standard
// error of b0, of b1, regression degrees of freedom, regression sum of squares, error degrees of freedom,
// error sum of squares, number of pairs skipped (values that cannot be formed are 0). Fatal for n < 1 and for
// input without a valid pair.
Outcome RLINE(int n, const float* x, const float* y, float& b0, float& b1, float* stat);

// Inverse of a general n × n matrix by LU with partial pivoting. Fatal when a pivot is zero (singular);
// a warning when the reciprocal condition estimate is below ε.
Outcome DLINRG(int n, const double* a, int lda, double* ainv, int ldainv);
// Inverse of a symmetric positive definite matrix (its upper triangle is read) by Cholesky. Fatal when it is
// not positive definite.
Outcome DLINDS(int n, const double* a, int lda, double* ainv, int ldainv);
// Moore–Penrose inverse (n × m) of an m × n matrix; singular values ≤ tol (absolute) count as zero.
Outcome DLSGRR(int m, int n, const double* a, int lda, double tol, int& rank, double* ginv, int ldginv);
// Eigenvalues of a symmetric matrix (lower triangle read) in decreasing order of magnitude (equal magnitudes:
// the positive one first).
Outcome DEVLSF(int n, const double* a, int lda, double* eval);
// The same with the unit eigenvectors, eigenvector j in column j of evec.
Outcome DEVCSF(int n, const double* a, int lda, double* eval, double* evec, int ldevec);
// Singular value decomposition of an m × n matrix, m ≥ n, path 21 (the only one served): S decreasing,
// the first n left singular vectors in U (m × n), the right singular vectors in V (n × n). rank counts the
// singular values above tol.
Outcome DLSVRR(int m, int n, const double* a, int lda, int ipath, double tol, int& rank, double* s, double* u, int ldu,
               double* v, int ldv);
// Least squares by Householder QR with column pivoting (minimum-norm over the columns that the relative
// tolerance tol keeps): x (n), res = b − A·x (m), kbasis the number of columns kept.
Outcome DLSQRR(int m, int n, const double* a, int lda, const double* b, double tol, double* x, double* res,
               int& kbasis);
// DLSQRR followed by iterative refinement of x (residuals accumulated in extended precision).
Outcome DLSBRR(int m, int n, const double* a, int lda, const double* b, double tol, double* x, double* res,
               int& kbasis);

// Preconditioned conjugate gradient by reverse communication. The state of one solve lives in PcgState; the
// caller starts with task 0, x the start vector and r the right-hand side, and calls again after each request:
//   DPCGRC task 1: z ← A·p;  task 2: z ← M⁻¹·r (z holds r on return, so an element the caller leaves alone is
//   not preconditioned);  task 3: converged, x is the solution and r its residual b − A·x.
//   DJCGRC (Jacobi preconditioner from diag): task 1: z ← A·p;  task 2: converged.
// On a failure (n < 1, a matrix or preconditioner that is not definite, a zero or mixed-sign diagonal, no
// convergence within itmax iterations) the task becomes −1 and the outcome says why; x then holds the last
// iterate. The iteration stops when the estimated relative error of x is at most relerr; the estimate is the
// preconditioned residual over the smallest Ritz value of the preconditioned operator (from the Lanczos
// tridiagonal of the iteration), relative to |x|.
struct PcgState;
struct PcgHandle {
    PcgHandle();
    ~PcgHandle();
    PcgHandle(const PcgHandle&) = delete;
    PcgHandle& operator=(const PcgHandle&) = delete;
    PcgState* state;
};
Outcome DPCGRC(int& task, int n, double* x, double* p, double* r, double* z, double relerr, int itmax, PcgHandle& h);
Outcome DJCGRC(int& task, int n, const double* diag, double* x, double* p, double* r, double* z, double relerr,
               int itmax, PcgHandle& h);

}  // namespace kvimsl
