#pragma once
// SvdSolve: singular value decomposition, least-squares solvers and polynomial fits on matrices held as arrays
// of row pointers (element (i, j) is A[i][j], indices from 0, each row a contiguous run of doubles owned by
// the caller).
//
// A library that carries the decomposition or the polynomial fit in its own build links kv_svd_local (svd_core.cpp
// and polynomial.cpp, compiled once), which its version script keeps local. (KV_SVDSOLVE_HIDDEN declares them
// without the export mark.)
//
// Failures: dsvd answers 0 and writes "#rows must be > #cols \n" or "No convergence after 30,000! iterations \n"
// to the standard error stream. Every solver below checks the decomposition: when it fails, its outputs are
// set to 1e30 (a value its callers treat as "no result"), never left partial or unwritten.
#include "kv/message.h"

#if defined(KV_SVDSOLVE_HIDDEN)
#define KV_SVDSOLVE_API
#else
#define KV_SVDSOLVE_API KV_EXPORT
#endif

extern "C" {
// ---- decomposition A = U·diag(w)·Vᵀ and the solvers built on it ----

// Golub–Reinsch decomposition of the m × n matrix a (m ≥ n); a is replaced by U (m × n), w receives the n
// singular values in the order they converge and v (n × n) the right singular vectors. Answers 1 when done,
// 0 when m < n (nothing written) or when the iteration does not converge (a, w and v then hold 1e30).
KV_SVDSOLVE_API int dsvd(double** a, int m, int n, double* w, double** v);
// x = V·diag(1/w)·Uᵀ·b; a w[j] of magnitude 1e-10 or less is set to 0 in the caller's array and dropped.
KV_SVDSOLVE_API void dsvd_solve(double** u, double* w, double** v, int m, int n, double* b, double* x);
// Least squares A·x ≈ b through dsvd on A in place (A is replaced by U); err receives the standard errors
// of the parameters for unit data errors.
KV_SVDSOLVE_API void Solve_Equation_System_With_Error(double** a, double* b, int m, int n, double* x, double* err);
// The decomposition of a copy of A (A is unchanged): U, w and V in dsvd's order; answers dsvd's result.
KV_SVDSOLVE_API int Export_Modified_dsvd(double** a, int m, int n, double** u, double* w, double** v);
// As Export_Modified_dsvd, then sorted so that w decreases (columns of U and V permuted alike).
KV_SVDSOLVE_API void Export_ModifiedSVD(double** a, int m, int n, double** u, double* w, double** v);
// x = V·diag(f)·Uᵀ·b over the sorted decomposition, f_j = 1/w_j where keep[j] = 1 and |w_j| ≥ 1e-10, else 0
// (keep[0] refers to the largest singular value).
KV_SVDSOLVE_API void Export_SVD_SOLVER_COMPONENTS(int* keep, double** a, double* b, int m, int n, double* x);
// The truncated-SVD least-squares solution (the minimum-norm one for a rank-deficient A).
KV_SVDSOLVE_API void Export_SVD_SOLVERC(double** a, double* b, int m, int n, double* x);
// The ridge solution (AᵀA + lambda·I)⁻¹·Aᵀb through the sorted decomposition (lambda 0: Export_SVD_SOLVERC).
KV_SVDSOLVE_API void Export_RidgeRegressionCcode(double lambda, double** a, double* b, int m, int n, double* x);

// ---- polynomial fits: p(t) = c[0] + c[1]·t + … + c[degree]·t^degree ----
// With no more samples than the degree nothing is fitted and no output is written.

KV_SVDSOLVE_API void Export_Polynomial(const double* x, const double* y, int n, int degree, double* c);
// out = y − p(i), fitted to (i, y[i]).
KV_SVDSOLVE_API void Export_RemovePolynomial(int degree, int n, const double* y, double* out);
// out = p(i), fitted to the samples of magnitude below 1e30 (the others are missing values).
KV_SVDSOLVE_API void Export_PolynomialApproximation(int degree, int n, const double* y, double* out);
// out = p(x[i]), fitted to (x, y).
KV_SVDSOLVE_API void Export_PolynomialApproximationInd(int degree, int n, const double* x, const double* y,
                                                       double* out);
// out = y − p(x[i]), fitted to (x, y).
KV_SVDSOLVE_API void Export_RemovalPolynomialInd(int degree, int n, const double* x, const double* y, double* out);
// out = y with the polynomial of the index removed 1 + max(iterations, 0) times, each time fitted anew.
KV_SVDSOLVE_API void Export_PolyRemovalNoIndependent(int iterations, int n, const double* y, int degree, double* out);

// ---- eigen analysis, correlation, matrix services, and the EqSolve solvers on row-pointer matrices ----

// EqSolve's Export_ConjugateGradientJacob on a column-major copy of A.
KV_SVDSOLVE_API void Export_ConjugateGradientCcode(int& n, double** a, double* x, double* b, double* x0, double* r);
// EqSolve's Export_SymmetricPositiveSolver.
KV_SVDSOLVE_API void Export_SymmetricMatrixSolver(int& n, double** a, double* x, double* b);
// EqSolve's Export_InverseRealMatrix; the inverse comes back as rows (left as it was when EqSolve refuses).
KV_SVDSOLVE_API void Export_InverseMatrixFortran(int& n, double** a, double** ainv);
// EqSolve's Export_EigenvaluesEigenvectors: eigenvalues by decreasing magnitude, evecs[i][j] component i of
// the eigenvector of evals[j] (left as they were when EqSolve refuses).
KV_SVDSOLVE_API void Export_FindEigenValuesEigenVectorsFortran(int& n, double** a, double* evals, double** evecs);
// x = A⁻¹·b through the eigen-decomposition (eigenvalues of magnitude 1e-10 or less dropped), residual =
// |A·x − b|. When the decomposition fails, x and residual hold 1e30.
KV_SVDSOLVE_API void Export_EigenValueAnalysisSolver(int& n, double** a, double* x, double* b, double* residual);
// Ridge-filtered solution of the normal equations AᵀA·x = Aᵀb through their eigen-decomposition (x holds 1e30
// when it fails).
KV_SVDSOLVE_API void Export_RidgeRegressionForRealSymmetricMatrix(double lambda, double** a, double* b, int m, int n,
                                                                  double* x);
// Eigenvalues (w², in dsvd's order) and eigenvectors (V) of AᵀA. Answers 1, or 0 when the decomposition
// fails (evals and evecs then hold 1e30).
KV_SVDSOLVE_API int Export_FindEigenValuesEigenVectorsC(double** a, int m, int n, double* evals, double** evecs);
// Correlation matrix (n × n) of the n columns of the m × n matrix X; a constant column gives zeros.
KV_SVDSOLVE_API void Export_DetermineCeoffVectorMatrces(int m, int n, double** x, double** c);
// out = M·v.
KV_SVDSOLVE_API void Export_MatrixMultiplyVector(double** mat, int rows, int cols, double* v, double* out);
// C (m × n) = A (m × k) · B (k × n).
KV_SVDSOLVE_API void Export_MatrixMultiplication(double** a, int m, int k, int n, double** b, double** c);
// T (cols × rows) = Aᵀ.
KV_SVDSOLVE_API void Export_TransposeMatrix(double** a, int rows, int cols, double** t);
}

// Exported under their typed (C++) names.
KV_SVDSOLVE_API void Export_Solve_Equation_System_With_Error(double** a, double* b, int m, int n, double* x,
                                                             double* err);
// EqSolve's ConjugateGradientSolver on a column-major copy of A; window receives EqSolve's texts.
KV_SVDSOLVE_API void Export_ConjugateGradientCcodeNon(int& n, double** a, double* x, double* b, double* x0, double* r,
                                                      HWND window);
