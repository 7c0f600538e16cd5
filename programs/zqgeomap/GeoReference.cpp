#include "GeoReference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

void SolveFullPivot3(const double a[3][3], double b[3])
{
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][j];
    int used[3] = {0, 0, 0};
    for (int step = 0; step < 3; ++step) {
        // The first unused element starts as the pivot; a later one replaces it only when strictly larger.
        double big = -1.0;
        int prow = -1, pcol = -1;
        for (int j = 0; j < 3; ++j) {
            if (used[j]) continue;
            for (int k = 0; k < 3; ++k) {
                if (used[k]) continue;
                if (std::fabs(m[j][k]) > big) {
                    big = std::fabs(m[j][k]);
                    prow = j;
                    pcol = k;
                }
            }
        }
        if (pcol < 0) {
            // Nothing but values that are not numbers is left: no solution.
            for (int l = 0; l < 3; ++l) b[l] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        ++used[pcol];
        if (prow != pcol) {
            for (int l = 0; l < 3; ++l) std::swap(m[prow][l], m[pcol][l]);
            std::swap(b[prow], b[pcol]);
        }
        // A zero pivot is not tested for: the values become infinite or not a number.
        const double inv = 1.0 / m[pcol][pcol];
        m[pcol][pcol] = 1.0;
        for (int l = 0; l < 3; ++l) m[pcol][l] *= inv;
        b[pcol] *= inv;
        for (int ll = 0; ll < 3; ++ll) {
            if (ll == pcol) continue;
            const double f = m[ll][pcol];
            m[ll][pcol] = 0.0;
            for (int l = 0; l < 3; ++l) m[ll][l] -= m[pcol][l] * f;
            b[ll] -= b[pcol] * f;
        }
    }
    // Undoing the column exchanges acts on the inverse only, which is not used further.
}

namespace {
// The extremes' margin: a point becomes the minimum when it lies below the one so far plus this, the maximum
// when it lies above the one so far plus this.
constexpr double kExtremeSlack = 0.001;

void fitOne(const std::vector<RegisteredPoint>& points, bool forY, double out[3])
{
    double a[3][3] = {};
    double b[3] = {0, 0, 0};
    for (const RegisteredPoint& p : points) {
        const double row[3] = {1.0, double(p.column), double(p.row)};
        const double y = forY ? p.Y : p.X;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) a[j][k] += row[j] * row[k];
            b[j] += row[j] * y;
        }
    }
    SolveFullPivot3(a, b);
    for (int j = 0; j < 3; ++j) out[j] = b[j];
}

// floor or ceil of v as a 32-bit value; false when v has none. A value within the fit's rounding noise of a
// whole number is that number: the noise may not add or drop a unit of the bounds.
bool toInt32(double v, bool up, std::int32_t& out)
{
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) <= 1e-9 * std::max(1.0, std::fabs(v))) v = nearest;
    const double r = up ? std::ceil(v) : std::floor(v);
    if (!std::isfinite(r) || r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        return false;
    out = std::int32_t(r);
    return true;
}
}  // namespace

AffineCoefficients FitAffine(const std::vector<RegisteredPoint>& points)
{
    AffineCoefficients c;
    fitOne(points, false, c.x);
    fitOne(points, true, c.y);
    return c;
}

ResamplePlan PlanResample(const AffineCoefficients& c, std::int64_t width, std::int64_t height, bool modifyMode)
{
    ResamplePlan plan;
    plan.message = kWrongParametersMessage;
    const double W = double(width), H = double(height);
    auto X = [&](double col, double row) {
        return c.x[0] + c.x[1] * col + c.x[2] * row;
    };
    auto Y = [&](double col, double row) {
        return c.y[0] + c.y[1] * col + c.y[2] * row;
    };
    // Corners (0, H), (0, 0), (W, 0), (W, H): X floored at column 0 and ceiled at column W, Y floored at row 0
    // and ceiled at row H.
    std::int32_t cx[4], cy[4];
    if (!toInt32(X(0, H), false, cx[0]) || !toInt32(Y(0, H), true, cy[0]) || !toInt32(X(0, 0), false, cx[1]) ||
        !toInt32(Y(0, 0), false, cy[1]) || !toInt32(X(W, 0), true, cx[2]) || !toInt32(Y(W, 0), false, cy[2]) ||
        !toInt32(X(W, H), true, cx[3]) || !toInt32(Y(W, H), true, cy[3]))
        return plan;
    std::int32_t maxX = -100000000, maxY = -100000000, minX = 100000000, minY = 100000000;
    for (int i = 0; i < 4; ++i) {
        maxX = std::max(maxX, cx[i]);
        minX = std::min(minX, cx[i]);
        maxY = std::max(maxY, cy[i]);
        minY = std::min(minY, cy[i]);
    }
    const float cell = modifyMode ? 1.0f : float((std::fabs(c.x[1]) + std::fabs(c.y[2])) * 0.5);
    if (!(cell != 0.0f) || std::isnan(cell) || maxX == minX || maxY == minY) return plan;
    // The integer spans divided by the single-precision cell.
    const float w = std::ceil(float(std::int64_t(maxX) - minX) / cell);
    const float h = std::ceil(float(std::int64_t(maxY) - minY) / cell);
    if (!std::isfinite(w) || !std::isfinite(h) || double(w) * double(h) > double(kMaxResamplePixels)) {
        plan.message = kTooBigMessage;
        return plan;
    }
    plan.ok = true;
    plan.message.clear();
    plan.minX = minX;
    plan.minY = minY;
    plan.maxX = maxX;
    plan.maxY = maxY;
    plan.cell = cell;
    plan.width = std::int64_t(w);
    plan.height = std::int64_t(h);
    return plan;
}

double RoundHalfUp(double v)
{
    const double f = std::floor(v);
    return v - f < 0.5 ? f : std::ceil(v);
}

void MapPixels(const AffineCoefficients& c, const ResamplePlan& plan, const std::uint32_t* source, std::int64_t width,
               std::int64_t height, std::uint32_t* target, const std::function<void(std::int64_t row)>& progress)
{
    const double cell = plan.cell;
    const double minX = plan.minX, maxY = plan.maxY;
    const double a0 = c.x[0], a1 = c.x[1], a2 = c.x[2], b0 = c.y[0], b1 = c.y[1], b2 = c.y[2];
    const double tw = double(plan.width), th = double(plan.height);
    for (std::int64_t r = 0; r < height; ++r) {
        const std::uint32_t* in = source + r * width;
        const double rr = double(r);
        for (std::int64_t col = 0; col < width; ++col) {
            const double cc = double(col);
            const double X = a1 * cc + a2 * rr + a0;
            const double Y = b1 * cc + b2 * rr + b0;
            const double tx = RoundHalfUp(std::fabs(X - minX) / cell);
            const double ty = RoundHalfUp(std::fabs(maxY - Y) / cell);
            if (!(tx < tw) || !(ty < th)) continue;
            target[std::int64_t(ty) * plan.width + std::int64_t(tx)] = in[col];
        }
        if (progress) progress(r);
    }
}

PointExtent EstimateExtent(const std::vector<RegisteredPoint>& points, int width, int height)
{
    PointExtent e;
    if (points.size() < 2) return e;
    float xmin = 1e20f, xmax = -1e20f, ymin = 1e20f, ymax = -1e20f;
    std::size_t ixmin = 0, ixmax = 0, iymin = 0, iymax = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RegisteredPoint& p = points[i];
        if (p.X < xmin + kExtremeSlack) {
            xmin = float(p.X);
            ixmin = i;
        }
        if (p.X > xmax + kExtremeSlack) {
            xmax = float(p.X);
            ixmax = i;
        }
        if (p.Y < ymin + kExtremeSlack) {
            ymin = float(p.Y);
            iymin = i;
        }
        if (p.Y > ymax + kExtremeSlack) {
            ymax = float(p.Y);
            iymax = i;
        }
    }
    // An axis whose extreme points share a pixel column (row) has no scale: its values stay 0.
    const double dc = std::fabs(double(points[ixmax].column) - double(points[ixmin].column));
    const double dr = std::fabs(double(points[iymax].row) - double(points[iymin].row));
    bool haveX = false, haveY = false;
    if (dc > 0) {
        const double scaleX = std::fabs(double(xmax) - double(xmin)) / dc;
        e.minX = float(xmin - points[ixmin].column * scaleX);
        e.maxX = float(e.minX + width * scaleX);
        haveX = std::isfinite(e.minX) && std::isfinite(e.maxX);
        if (!haveX) e.minX = e.maxX = 0;
    }
    if (dr > 0) {
        const double scaleY = std::fabs(double(ymax) - double(ymin)) / dr;
        e.maxY = float(ymax + points[iymax].row * scaleY);
        e.minY = float(e.maxY - height * scaleY);
        haveY = std::isfinite(e.minY) && std::isfinite(e.maxY);
        if (!haveY) e.minY = e.maxY = 0;
    }
    e.georeferenced = haveX && haveY && e.maxX - e.minX > 1 && e.maxY - e.minY > 1;
    return e;
}

float MaxZoomFor(int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    return std::min(float(32767.0 / width), float(32767.0 / height));
}
