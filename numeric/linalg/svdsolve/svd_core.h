#pragma once
// Internals of the decomposition shared by the SvdSolve sources (hidden).
#include <vector>

#include "kv/missing.h"

namespace kvsvd {

using kv::kMissing;  // what a failed solver leaves in its outputs
constexpr double kThreshold = 1e-10;

// A decomposition held column-major: U(i, j) = u[j·m + i], V(i, j) = v[j·n + i].
struct Decomposition {
    int m = 0, n = 0;
    std::vector<double> u, w, v;
    double U(int i, int j) const { return u[static_cast<std::size_t>(j) * m + i]; }
    double V(int i, int j) const { return v[static_cast<std::size_t>(j) * n + i]; }
};

// Decomposes the m × n matrix read from the rows a[0..m-1] (not changed). On failure writes dsvd's text to the
// standard error stream and answers false; d is then unusable.
bool Decompose(double* const* a, int m, int n, Decomposition& d);
// Decompose, then reorder so that w decreases (by the value-and-label quicksort; svd_solvers.cpp).
bool DecomposeSorted(double* const* a, int m, int n, Decomposition& d);

// x = V·diag(f)·Uᵀ·b.
void Apply(const Decomposition& d, const std::vector<double>& f, const double* b, double* x);

// Fills count values with kMissing (nothing when p is null).
void FillMissing(double* p, int count);
void FillMissing(double** rows, int m, int n);

// Least squares with standard errors, as Solve_Equation_System_With_Error; a is read only, and U is written
// to u when u is not null (it may be a itself). err may be null. Answers false, with x and err (and u, when
// the decomposition was attempted) holding kMissing, when the decomposition fails.
bool SolveWithError(double* const* a, const double* b, int m, int n, double* x, double* err, double* const* u);

}  // namespace kvsvd
