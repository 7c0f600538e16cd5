#include "LineInterp.h"

#include <cmath>
#include <vector>

#include "ValueConvert.h"

using kvlineops::IsMissing;
using kvlineops::kMissing;

void ToDouble(double** out, long count, float* f, double* d, int* i, std::int32_t* l)
{
    if (!out || !*out) return;
    double* o = *out;
    if (f) {
        for (long k = 0; k < count; ++k) o[k] = kvlineops::IsMissingFloat(f[k]) ? kMissing : double(f[k]);
    } else if (d) {
        for (long k = 0; k < count; ++k) o[k] = d[k];
    } else if (i) {
        for (long k = 0; k < count; ++k) o[k] = i[k] == kvlineops::kMissingInt ? kMissing : double(i[k]);
    } else if (l) {
        for (long k = 0; k < count; ++k) o[k] = l[k] == kvlineops::kMissingInt ? kMissing : double(l[k]);
    }
}

void LinearFill(long, double* x, double** y, long a, long b)
{
    if (a >= b) return;
    double* v = *y;
    const double dx = x[b] - x[a];
    // With x = 0, 1, 4 and y = 10, missing, 30, the middle record gets t = 0.25 and the value 15.
    const double ya = v[a], yb = v[b];
    for (long k = a; k < b; ++k) {
        // Base values this close would make the quotient meaningless or divide by zero; the gap
        // then takes the value at a.
        const double t = std::fabs(dx) <= 1e-6 ? 0.0 : (x[k] - x[a]) / dx;
        v[k] = ya + t * (yb - ya);
    }
}

int ToLong(double v)
{
    if (std::fabs(v - kMissing) < 1e-6) return kvlineops::kMissingInt;
    return kvlineops::StoreInt32(v);
}

void FillGaps(double* x, long count, float** f, double** d, int** i, std::int32_t** l)
{
    float* fs = f ? *f : nullptr;
    double* ds = d ? *d : nullptr;
    int* is = i ? *i : nullptr;
    std::int32_t* ls = l ? *l : nullptr;
    if (count <= 0 || (!fs && !ds && !is && !ls)) return;

    std::vector<double> work(count);
    double* y = work.data();
    ToDouble(&y, count, fs, ds, is, ls);

    // Stores y[k] back into the caller's slot in its own type.
    auto store = [&](long k) {
        if (fs)
            fs[k] = kvlineops::StoreFloat(y[k]);
        else if (ds)
            ds[k] = y[k];
        else if (is)
            is[k] = kvlineops::StoreInt32(y[k]);
        else
            ls[k] = kvlineops::StoreInt32(y[k]);
    };

    // The index of the last present value; -1 until one is found, which leaves a leading run
    // missing.
    long prev = -1;
    for (long k = 0; k < count; ++k) {
        if (IsMissing(y[k])) continue;
        if (prev >= 0 && k - prev > 1 && !IsMissing(x[prev]) && !IsMissing(x[k])) {
            LinearFill(count, x, &y, prev, k);
            // The present value at prev is written back unchanged; records without a base stay missing.
            for (long j = prev + 1; j < k; ++j)
                if (!IsMissing(x[j])) store(j);
        }
        // Moves on even when the gap was skipped for a missing base, so no later line is drawn
        // across that gap.
        prev = k;
    }
}
