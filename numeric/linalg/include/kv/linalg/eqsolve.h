#pragma once
// EqSolve: dense matrix solvers on column-major arrays (element (i, j) of an m × n matrix, counted from 1, at
// index (j − 1)·m + (i − 1)); sizes and the ridge parameter pass by reference. Inputs are never modified and
// every output array belongs to the caller.
//
// Failures go to the status channel (displayMessage registers the window that receives them as UM_TEXT): a
// text naming the routine and the condition. A refused call leaves its outputs as they were, except the SVD
// solvers (Export_SVD_SOLVER, Export_GeneralisedSolver, Export_InverseGeneralised), whose outputs hold 1e30
// when the decomposition cannot be made.
#include "kv/message.h"

#if defined(KV_EQSOLVE_HIDDEN)
#define KV_EQSOLVE_API
#else
#define KV_EQSOLVE_API KV_EXPORT
#endif

// Preconditioned (diagonal) conjugate gradient for a symmetric positive definite A; window (when not null)
// becomes the target of the library's texts. x receives the solution (the last iterate when the iteration
// fails), r the residual b − A·x (not written on failure).
KV_EQSOLVE_API void ConjugateGradientSolver(int& n, double* a, double* x, double* b, double* x0, double* r,
                                            HWND window);
// A (m × n, m ≥ n) = U (m × n)·diag(S)·Vᵀ, S decreasing; with m < n nothing is written.
KV_EQSOLVE_API void ExportDSVD(int& m, int& n, double* a, double* u, double* s, double* v);
// Jacobi-preconditioned conjugate gradient; as ConjugateGradientSolver without the window.
KV_EQSOLVE_API void Export_ConjugateGradientJacob(int& n, double* a, double* x, double* b, double* x0, double* r);
// Eigenvalues of a symmetric A by decreasing magnitude, unit eigenvectors as the columns of evec.
KV_EQSOLVE_API void Export_EigenvaluesEigenvectors(int& n, double* a, double* eval, double* evec);
KV_EQSOLVE_API void Export_FindEigenvalues(int& n, double* a, double* eval);
// x = A⁺·b (A⁺ the Moore–Penrose inverse, singular values ≤ 2⁻⁵² dropped).
KV_EQSOLVE_API void Export_GeneralisedSolver(int& m, int& n, double* a, double* x, double* b);
// G (n × m) = A⁺.
KV_EQSOLVE_API void Export_InverseGeneralised(int& m, int& n, double* a, double* g);
KV_EQSOLVE_API void Export_InverseRealMatrix(int& n, double* a, double* ainv);
KV_EQSOLVE_API void Export_InverseRealSymmetricPositiveDefiniteMatrix(int& n, double* a, double* ainv);
// Least squares by QR with column pivoting, with iterative refinement; res = b − A·x.
KV_EQSOLVE_API void Export_LeastSquareIterativeSolver(int& m, int& n, double* a, double* x, double* b, double* res);
KV_EQSOLVE_API void Export_LeastSquareSolver(int& m, int& n, double* a, double* x, double* b, double* res);
// x = (AᵀA + λI)⁻¹·Aᵀb; eig receives the eigenvalues of AᵀA (without λ) by decreasing magnitude.
KV_EQSOLVE_API void Export_RidgeRegression(int& m, int& n, double& lambda, double* a, double* x, double* b,
                                           double* eig);
// Solution through at most the k largest singular values (m ≥ n); se receives the standard-error factors.
KV_EQSOLVE_API void Export_SVD_SOLVER(int& k, int& m, int& n, double* a, double* x, double* b, double* se);
// Solution through at most the k eigenvalues of largest magnitude of a symmetric A.
KV_EQSOLVE_API void Export_SymmetricEigenvaluesSolver(int& k, int& n, double* a, double* x, double* b);
// x = A⁻¹·b for a symmetric positive definite A.
KV_EQSOLVE_API void Export_SymmetricPositiveSolver(int& n, double* a, double* x, double* b);

extern "C" {
// The status channel of the library.
KV_EQSOLVE_API long displayMessage(char* text, HWND window);
}
