// Heading compensation of magnetometer readings, line headings and straight-line trends.
#include "kv/magnetics/mag_correct.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kv/linalg/svdsolve.h"
#include "kv/missing.h"
#include "kv/numeric/constants.h"

namespace {

using kv::kMissing;
constexpr double kDegrees = 180.0 / kvnum::kPi7Places;

bool Valid(double v)
{
    // Written as a less-than test so that NaN fails it along with the missing marker.
    return std::fabs(v) < kMissing;
}
bool Inside(double v)
{
    return v > -kMissing && v < kMissing;
}

// The used set nearest to the heading (wrapping at 360; the lower set wins a tie), 0 when none is used.
int NearestSet(const int* setHeadings, int heading)
{
    int chosen = 0;
    int best = 361;
    for (int s = 0; s < kMagSets; ++s) {
        const int h = setHeadings[s];
        if (h < 0) continue;
        // The three candidates cover the wrap in both directions: heading 350 against set 10 gives
        // 340, 700 and 20, so 20 counts.
        const int d = std::min({std::abs(heading - h), std::abs(heading - h + 360), std::abs(heading - h - 360)});
        if (d < best) {
            best = d;
            chosen = s;
        }
    }
    return chosen;
}

// Direction cosines of the fluxgate vector and their change since the last valid location.
struct Direction {
    // Read together with d by Correction; both mean something only once known is true.
    double c[3] = {0, 0, 0};
    double d[3] = {0, 0, 0};
    bool known = false;

    void Update(double x, double y, double z)
    {
        const double b = std::sqrt(x * x + y * y + z * z);
        // The negated test also turns away a NaN length, which would otherwise spread into c and
        // d.
        if (!(b >= 1e-10)) return;  // zero field: the last direction and change stay
        const double now[3] = {x / b, y / b, z / b};
        for (int k = 0; k < 3; ++k) {
            // The change is taken before c[k] is overwritten. The first usable vector has no
            // predecessor, so its change is zero and it adds no eddy term.
            d[k] = known ? now[k] - c[k] : 0.0;
            c[k] = now[k];
        }
        known = true;
    }
};

double Correction(const double* p, const Direction& dir, double v)
{
    const double cx = dir.c[0], cy = dir.c[1], cz = dir.c[2];
    const double permanent = p[MagXS] * cx + p[MagYS] * cy + p[MagZS] * cz;
    const double induced = p[MagX2] * cx * cx + p[MagY2] * cy * cy + p[MagZ2] * cz * cz + p[MagXY] * cx * cy +
                           p[MagXZ] * cx * cz + p[MagYZ] * cy * cz;
    const double eddy = dir.d[0] * (p[MagDXX] * cx + p[MagDXY] * cy + p[MagDXZ] * cz) +
                        dir.d[1] * (p[MagDYX] * cx + p[MagDYY] * cy + p[MagDYZ] * cz) +
                        dir.d[2] * (p[MagDZX] * cx + p[MagDZY] * cy + p[MagDZZ] * cz);
    // Induced and eddy sums are fractions of the reading, while the permanent sum is in the
    // reading's own units. With v = 50000, induced = 0.0001, eddy = 0 and permanent = 3 the result
    // is 50000 - (5 + 3) = 49992.
    return v - (v * eddy + v * induced + permanent);
}

}  // namespace

extern "C" {

// Locations must come in survey order, because the eddy terms use the change from the previous
// one. With mode 1 the results must not share storage with the sensors: the second pass compares
// the two.
void Export_MagneticCompCorrection_KV_Tool(int mode, double* X, double* Y, double* Z, double** sensors, int n,
                                           int sensorCount, double* coefficients, int* setHeadings, int heading,
                                           double** results)
{
    if (n <= 0 || sensorCount <= 0) return;
    const bool headingValid = heading >= 0 && heading <= 359;
    // An invalid heading picks set 0 only as a filler; dir is then never updated, so every result
    // becomes missing.
    const int set = headingValid ? NearestSet(setHeadings, heading) : 0;
    Direction dir;
    for (int i = 0; i < n; ++i) {
        if (headingValid) dir.Update(X[i], Y[i], Z[i]);
        for (int j = 0; j < sensorCount; ++j) {
            const double v = sensors[j][i];
            if (j >= kMagSensors || !dir.known || !Valid(v)) {
                results[j][i] = kMissing;
                continue;
            }
            // Coefficients are stored by sensor, then set, then term: sensor 1 with set 2 starts
            // at (kMagSets + 2) * kMagTerms.
            const double* p = coefficients + (static_cast<std::size_t>(j) * kMagSets + set) * kMagTerms;
            results[j][i] = Correction(p, dir, v);
        }
    }
    // Mode 1 gives each sensor its mean level back. Readings 100 and 102 corrected to 90 and 94
    // differ by 9 on average, so the results become 99 and 103.
    if (mode != 1) return;
    for (int j = 0; j < sensorCount; ++j) {
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (Valid(sensors[j][i]) && Valid(results[j][i])) {
                sum += sensors[j][i] - results[j][i];
                ++count;
            }
        const double level = count >= 2 ? sum / count : sum;
        for (int i = 0; i < n; ++i)
            if (Valid(results[j][i]) && Valid(sensors[j][i])) results[j][i] += level;
    }
}

// Averages the unit vectors of successive steps, so a long step weighs no more than a short one,
// and turns the mean into a bearing clockwise from +y. *angle stays untouched when no direction
// emerges.
void Export_Angle_Remove_Linear_Trend(double* x, double* y, int n, double* angle)
{
    if (n < 2) return;
    double sa = 0.0, sb = 0.0;
    int steps = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // A missing point drops both steps that touch it; the gap is not bridged.
        if (!Inside(x[i]) || !Inside(y[i]) || !Inside(x[i + 1]) || !Inside(y[i + 1])) continue;
        const double dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length > 1e-13) {
            sa += dx / length;
            sb += dy / length;
            ++steps;
        }
    }
    const double a = steps >= 2 ? sa / steps : sa;
    const double b = steps >= 2 ? sb / steps : sb;
    double bearing;
    if (std::fabs(a) < 1e-10) {
        if (b > 0)
            bearing = 0.0;
        else if (b < 0)
            bearing = 180.0;
        else
            return;
    } else if (std::fabs(b) < 1e-10) {
        bearing = a > 0 ? 90.0 : 270.0;
    } else {
        // t is the acute angle from the y axis and the signs pick the quadrant: a = 0.6, b = -0.8
        // gives t = 36.87 and a bearing of 143.13.
        const double t = std::atan(std::fabs(a / b)) * kDegrees;
        if (a > 0 && b > 0)
            bearing = t;
        else if (a < 0 && b > 0)
            bearing = 360.0 - t;
        else if (a < 0)
            bearing = 180.0 + t;
        else
            bearing = 180.0 - t;
    }
    if (bearing < 0.0) bearing += 360.0;
    if (bearing > 360.0) bearing -= 360.0;
    *angle = bearing;
}

// Returns the fitted line's ends at the first and last usable points in input order, not at the
// smallest and largest x. The inputs are not changed, and without a usable point no output is
// written.
void Export_Remove_Linear_Trend(double* x, double* y, int n, double* x0, double* y0, double* x1, double* y1)
{
    if (n <= 0) return;
    std::vector<double> kx, ky;
    for (int i = 0; i < n; ++i)
        if (Inside(x[i]) && Inside(y[i])) {
            kx.push_back(x[i]);
            ky.push_back(y[i]);
        }
    if (kx.empty()) return;
    const int m = static_cast<int>(kx.size());

    // Repeated abscissae count once, by the mean of their ordinates.
    std::vector<int> order(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) order[i] = i;
    // Sorts indices rather than points, since kx must keep input order for the end points. Inside
    // has already removed NaN, which would break the ordering.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return kx[a] < kx[b]; });
    std::vector<double> my(ky);
    for (int start = 0; start < m;) {
        int end = start + 1;
        double sum = ky[order[start]];
        while (end < m && kx[order[end]] == kx[order[start]]) sum += ky[order[end++]];
        // Each repeat keeps its entry but takes the group mean: x = 1, 1, 2 with y = 3, 5, 6 gives
        // my = 4, 4, 6.
        if (end - start > 1)
            for (int k = start; k < end; ++k) my[order[k]] = sum / (end - start);
        start = end;
    }
    const bool distinct = kx[order.front()] != kx[order.back()];

    double c[2];
    if (distinct) {
        // Preset to missing so that coefficients the fit leaves unset are caught by the Valid test
        // below.
        c[0] = c[1] = kMissing;
        Export_Polynomial(kx.data(), my.data(), m, 1, c);
    } else {
        // One abscissa only: no slope can be fitted; the level line through the mean.
        double sum = 0.0;
        for (double v : my) sum += v;
        c[0] = sum / m;
        c[1] = 0.0;
    }
    *x0 = kx.front();
    *x1 = kx.back();
    if (!Valid(c[0]) || !Valid(c[1])) {
        *y0 = *y1 = kMissing;
        return;
    }
    *y0 = c[0] + c[1] * *x0;
    *y1 = c[0] + c[1] * *x1;
}

}  // extern "C"
