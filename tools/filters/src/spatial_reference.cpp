// The distance filters as loops over every pair of samples.
#include "spatial_reference.h"

#include <cmath>

#include "filters_internal.h"

namespace zdz::reference {

namespace {

// Sums of the pair loop: every pair within reach is visited once and counted for both samples.
template <class Within, class Weight>
void PairSums(int n, const double* v, Within within, Weight weight, std::vector<double>& S, std::vector<double>& W)
{
    S.assign(n, 0.0);
    W.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // The sample itself counts with weight 1 without asking within, so a negative R or a
        // distance that is NaN does not exclude it.
        if (IsValidValue(v[i])) {
            S[i] += v[i];
            W[i] += 1.0;
        }
        // Starting at i + 1 serves both samples with one evaluation, so within and weight must be
        // symmetric. The contributions of a sample still arrive in ascending order: earlier rows
        // first, then itself, then the later samples. The rounding of the sums depends on that
        // order.
        for (int j = i + 1; j < n; ++j) {
            if (!within(i, j)) continue;
            const double g = weight(i, j);
            // Validity is asked of the giver, not the receiver. For 2, invalid, 4 within reach at
            // weight 1, the middle sample collects S = 6 and W = 2.
            if (IsValidValue(v[j])) {
                S[i] += g * v[j];
                W[i] += g;
            }
            if (IsValidValue(v[i])) {
                S[j] += g * v[i];
                W[j] += g;
            }
        }
    }
}

// Unlike in PairSums, the sample itself must pass within here. If its distance to itself is NaN,
// or R is negative, its own value stays out of the window.
template <class Within>
void Medians(int n, const double* v, Within within, double* output)
{
    std::vector<double> window;
    for (int i = 0; i < n; ++i) {
        window.clear();
        for (int j = 0; j < n; ++j)
            if (within(i, j) && IsValidValue(v[j])) window.push_back(v[j]);
        output[i] = window.empty() ? v[i] : MedianOf(window);
    }
}

}  // namespace

void MeanAlongLine(const std::vector<double>& d, const double* v, double R, double* output)
{
    const int n = static_cast<int>(d.size());
    std::vector<double> S, C;
    PairSums(
        n, v, [&](int i, int j) { return std::fabs(d[j] - d[i]) <= R; }, [](int, int) { return 1.0; }, S, C);
    // C is zero when the sample is invalid and has no valid neighbour; an invalid sample with
    // valid neighbours becomes their mean.
    for (int i = 0; i < n; ++i) output[i] = C[i] == 0.0 ? v[i] : S[i] / C[i];
}

void MedianAlongLine(const std::vector<double>& d, const double* v, double R, double* output)
{
    Medians(
        static_cast<int>(d.size()), v, [&](int i, int j) { return std::fabs(d[j] - d[i]) <= R; }, output);
}

void GaussianAlongLine(const std::vector<double>& d, const double* v, double sigma, double R, double* output)
{
    const int n = static_cast<int>(d.size());
    std::vector<double> S, W;
    PairSums(
        n, v, [&](int i, int j) { return std::fabs(d[j] - d[i]) <= R; },
        [&](int i, int j) { return GaussWeight(std::fabs(d[j] - d[i]), sigma); }, S, W);
    for (int i = 0; i < n; ++i) {
        output[i] = W[i] == 0.0 ? v[i] : S[i] / W[i];
        // An invalid sample keeps its value even where neighbours would give a mean; GaussianPlane
        // has no such step.
        if (!IsValidValue(v[i])) output[i] = v[i];
    }
}

void MeanPlane(const double* x, const double* y, const double* v, int n, double R, double* output)
{
    std::vector<double> S, C;
    // The root is compared with R, not the square with R * R, because rounding could decide a
    // borderline pair differently.
    PairSums(
        n, v, [&](int i, int j) { return std::sqrt(PlaneDistanceSquared(x, y, i, j)) <= R; },
        [](int, int) { return 1.0; }, S, C);
    for (int i = 0; i < n; ++i) output[i] = std::fabs(C[i]) <= 1e-10 ? v[i] : S[i] / C[i];
}

void MedianPlane(const double* x, const double* y, const double* v, int n, double R, double* output)
{
    Medians(
        n, v, [&](int i, int j) { return std::sqrt(PlaneDistanceSquared(x, y, i, j)) <= R; }, output);
}

void GaussianPlane(const double* x, const double* y, const double* v, int n, double sigma, double R, double* output)
{
    std::vector<double> S, W;
    PairSums(
        n, v, [&](int i, int j) { return std::sqrt(PlaneDistanceSquared(x, y, i, j)) <= R; },
        [&](int i, int j) { return GaussWeightSquared(PlaneDistanceSquared(x, y, i, j), sigma); }, S, W);
    // A valid sample brings its own weight of 1, so the limit matters for invalid samples whose
    // neighbours are absent or weigh next to nothing.
    for (int i = 0; i < n; ++i) output[i] = std::fabs(W[i]) <= 1e-10 ? v[i] : S[i] / W[i];
}

void MergeCoincident(const double* x, const double* y, double* v, int n)
{
    // Means are collected in a copy, so that later samples of a group still sum the original
    // values.
    std::vector<double> merged(v, v + n);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        int count = 0;
        // A NaN coordinate equals nothing, so such a sample finds no partner, not even itself.
        for (int j = 0; j < n; ++j)
            if (x[j] == x[i] && y[j] == y[i] && !IsDummyMagnitude(v[j])) {
                sum += v[j];
                ++count;
            }
        // A dummy neither counts nor changes: 2, 4 and a dummy at one position become 3, 3 and the
        // dummy.
        if (count >= 2 && !IsDummyMagnitude(v[i])) merged[i] = sum / count;
    }
    for (int i = 0; i < n; ++i) v[i] = merged[i];
}

}  // namespace zdz::reference
