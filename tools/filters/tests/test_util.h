#pragma once
// Small helpers of the filter library's tests.
#include <cmath>
#include <random>
#include <vector>

namespace zdztest {

inline std::vector<double> RandomSeries(int n, unsigned seed, double lo = -1.0, double hi = 1.0)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen);
    return v;
}

// Largest |a - b| relative to the largest |b| (or absolute when b is all zero).
inline double RelativeError(const std::vector<double>& a, const std::vector<double>& b)
{
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        num = std::max(num, std::fabs(a[i] - b[i]));
        den = std::max(den, std::fabs(b[i]));
    }
    return den > 0 ? num / den : num;
}

constexpr double kSentinel = -12345.678;
// The missing-value marker of the series.
inline constexpr double D = 1e30;

}  // namespace zdztest
