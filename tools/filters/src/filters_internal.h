#pragma once
// Building blocks shared by the filter families (never exported).
#include <cmath>
#include <cstdint>
#include <vector>

#include "kv/missing.h"

namespace zdz {

constexpr double kDummy = kv::kMissing;

// The magnitude test: |v| >= 1e30 is a sample without data.
inline bool IsDummyMagnitude(double v)
{
    return std::fabs(v) >= kDummy;
}
// The value test: a sample holds data when its value is below 1e30 (-1e30 is data).
inline bool IsValidValue(double v)
{
    return v < kDummy;
}

// The smallest power of two >= n (1 for n <= 1).
inline int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Butterworth amplitudes in single precision, powers in extended precision.
float LowPassButterGain(int order, float fc, float f);
float HighPassButterGain(int order, float fc, float f);

// Cumulative distance along the line (x, y): d[0] = 0, d[i] = d[i-1] + distance to the previous point.
std::vector<double> CumulativeDistance(const double* x, const double* y, int n);
// Every valid sample (|v| < 1e30) that shares its exact position with another valid sample takes the mean of
// their values; written into v.
void MergeCoincident(const double* x, const double* y, double* v, int n);

// The gap filler: fills each run of dummies of y over the abscissa x from a polynomial fitted to two valid
// neighbours on each side; output in the input's order.
void FillGaps(const double* x, const double* y, int n, double* output);

// Least squares sum_j a[j] t^j ~ rhs (j = 0 ... degree) through SvdSolve's solver; false when a coefficient
// comes back with a magnitude of 1e30 or more (a failed solve).
bool SolvePolynomial(const std::vector<double>& t, const std::vector<double>& rhs, int degree, std::vector<double>& a);
// sum_j a[j] t^j.
double PolynomialValue(const std::vector<double>& a, double t);

// Savitzky-Golay smoothing coefficients for the offsets -nl ... nr (nl + nr + 1 values); false when refused.
bool SavitzkyCoefficients(int nl, int nr, int m, std::vector<double>& c);
}  // namespace zdz
