// Array routines and the cleaning of scattered points.
#include <algorithm>
#include <utility>

#include "inter3d.h"

namespace scatterfit {

// Lays out evenly spaced nodes, takes simple statistics of float arrays and cleans scattered
// points. The cleaning drops records with unusable numbers, sorts the rest by x, re-sorts each run
// of nearly equal x by y, and then averages the values of neighbours that are close in both
// coordinates. Both sorts must come before the merge, because it compares a record only with those
// that directly follow it.
void NodeCoordinates(float* coords, int n, float min, float max)
{
    if (n == 1) {
        coords[0] = (min + max) / 2.0f;
        return;
    }
    // The single node was handled above, so n - 1 is not zero here. For min 0, max 10 and n 5 the
    // step is 2.5 and the nodes are 0, 2.5, 5, 7.5 and 10.
    const float step = (max - min) / float(n - 1);
    for (int i = 1; i <= n; ++i) coords[i - 1] = float(i - 1) * step + min;
}

float ArrayMean(const float* a, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += a[i];
    return sum / float(n);
}

void ArrayShift(float* a, int n, float c)
{
    for (int i = 0; i < n; ++i) a[i] -= c;
}

// The search starts from a[0], so n must be at least 1; ArrayMin has the same precondition.
float ArrayMax(const float* a, int n)
{
    float m = a[0];
    for (int i = 1; i < n; ++i)
        if (a[i] > m) m = a[i];
    return m;
}

float ArrayMin(const float* a, int n)
{
    float m = a[0];
    for (int i = 1; i < n; ++i)
        if (a[i] < m) m = a[i];
    return m;
}

namespace {
// Quicksort on one key; the pivot is the key of the middle record. The two parts are independent, so the smaller
// one is sorted by recursion and the larger one by the loop, which keeps the stack shallow.
template <float DataPoint::*Key>
void SortOn(DataPoint* r, long first, long last)
{
    while (first < last) {
        const double pivot = r[(first + last) / 2].*Key;
        long i = first, j = last;
        do {
            while (r[i].*Key < pivot) ++i;
            while (pivot < r[j].*Key) --j;
            // Equality counts too: when both scans meet on one record the swap changes nothing,
            // but i and j still have to pass each other for the loop to end.
            if (i <= j) {
                std::swap(r[i], r[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - first < last - i) {
            if (first < j) SortOn<Key>(r, first, j);
            first = i;
        } else {
            if (i < last) SortOn<Key>(r, i, last);
            last = j;
        }
    }
}

constexpr float kMergeTolerance = 0.01f;

// |a - b| <= 0.01: the difference in extended precision must not exceed 0.01, and rounded to float must not be
// below -0.01.
bool Within(float a, float b)
{
    const long double d = static_cast<long double>(a) - static_cast<long double>(b);
    return d <= kMergeTolerance && static_cast<float>(d) >= -kMergeTolerance;
}

// A NaN fails both comparisons and is rejected along with infinities and magnitudes of 1e30 or
// more.
bool Valid(float f)
{
    return f > -1e30f && f < 1e30f;
}
}  // namespace

void SortByX(DataPoint* records, long first, long last)
{
    SortOn<&DataPoint::x>(records, first, last);
}

void SortByY(DataPoint* records, long first, long last)
{
    SortOn<&DataPoint::y>(records, first, last);
}

}  // namespace scatterfit

using namespace scatterfit;

// Answers 1 on success and -1 for n below 1, failed allocation or no usable record; *outCount is
// then left as it was. The output arrays need room for up to n groups.
extern "C" int RemoveDuplicateAndBadDataPoints(int n, float* x, float* y, float* z, float** values, int nv,
                                               int* outCount, float* xOut, float* yOut, float* zOut, float** valuesOut)
{
    if (n < 1) return -1;
    nv = std::clamp(nv, 1, 4);
    auto main = Allocate<DataPoint>(std::size_t(n));
    auto scratch = Allocate<DataPoint>(std::size_t(n));
    if (!main || !scratch) return -1;

    long count = 0;
    for (int i = 0; i < n; ++i) {
        bool ok = Valid(x[i]) && Valid(y[i]) && Valid(z[i]);
        for (int m = 0; ok && m < nv; ++m) ok = Valid(values[i][m]);
        if (!ok) continue;
        DataPoint& p = main[count++];
        p.x = x[i];
        p.y = y[i];
        p.z = z[i];
        // Slots past nv are zeroed so that the sorts never move unset floats.
        for (int m = 0; m < 4; ++m) p.values[m] = m < nv ? values[i][m] : 0.0f;
    }
    if (count == 0) return -1;

    DataPoint* r = main.get();
    SortByX(r, 0, count - 1);
    // A run is measured from its first record, not from neighbour to neighbour: x of 0, 0.008 and
    // 0.016 gives the runs {0, 0.008} and {0.016}.
    for (long s = 0; s < count;) {
        long e = s + 1;
        while (e < count && Within(r[s].x, r[e].x)) ++e;
        if (e - s >= 2) {
            std::copy(r + s, r + e, scratch.get());
            SortByY(scratch.get(), 0, e - s - 1);
            std::copy(scratch.get(), scratch.get() + (e - s), r + s);
        }
        s = e;
    }

    long groups = 0;
    // After the y sort, x may rise or fall inside a run, so both bounds of Within matter here. A
    // group keeps the position of its first record and only the values are averaged: 1, 2 and 6
    // become 3.
    for (long s = 0; s < count;) {
        long e = s + 1;
        while (e < count && Within(r[s].x, r[e].x) && Within(r[s].y, r[e].y)) ++e;
        xOut[groups] = r[s].x;
        yOut[groups] = r[s].y;
        zOut[groups] = r[s].z;
        for (int m = 0; m < nv; ++m) {
            if (e - s == 1) {
                valuesOut[groups][m] = r[s].values[m];
                continue;
            }
            long double sum = 0.0L;
            for (long k = s; k < e; ++k) sum += r[k].values[m];
            valuesOut[groups][m] = static_cast<float>(static_cast<float>(sum) / static_cast<float>(e - s));
        }
        ++groups;
        s = e;
    }
    *outCount = int(groups);
    return 1;
}
