// Grid geometry from survey lines: line fits, the dominant direction, rotation, bounds and centre; cell sizes,
// node counts and editing; corners, clipping of the lines and assignment. One body serves both precisions;
// the rules in which they differ are the Rules<P> below.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "kv/gridding/grid_layout.h"
#include "kv/linalg/lsqline.h"

namespace kvgrid {

namespace {

// Multiplied by pi it turns degrees into radians; the angles are held in radians, while the line
// fits work in degrees until the end of CalculateProfileInfo.
constexpr double kPerDegree = 0.005555555555555556;  // 1/180

// The marker for a value that does not exist, such as a coordinate of a missing line or a crossing
// that was not found.
template <class T>
constexpr T Blank()
{
    return static_cast<T>(1e30);
}

// True only for a finite size above zero; a NaN fails as well, so callers can divide by what
// passes.
template <class T>
bool Usable(T d)
{
    return std::isfinite(d) && d > 0;
}

// A size above 1 to the nearest quarter.
template <class T>
T ToQuarter(T d)
{
    // The limits lie halfway between the quarters and a tie goes up: 12.6 gives 12.5, 12.9 gives
    // 13 and 12.125 gives 12.25.
    const T w = std::trunc(d);
    const T f = std::fabs(d - w);
    if (f >= static_cast<T>(0.875)) return w + 1;
    if (f >= static_cast<T>(0.625)) return w + static_cast<T>(0.75);
    if (f >= static_cast<T>(0.375)) return w + static_cast<T>(0.5);
    if (f >= static_cast<T>(0.125)) return w + static_cast<T>(0.25);
    return w;
}

// A size up to 1 cut to its first significant digit (0.37 gives 0.3, 0.052 gives 0.05).
template <class T>
T ToFirstDigit(T d)
{
    // p is the decimal place of the first nonzero digit. For 0.037 the logarithm gives 1.43, so p
    // is 2, s is 100, and 3.7 is cut to 3, which gives 0.03.
    int p = static_cast<int>(std::ceil(-std::log10(d)));
    T s = static_cast<T>(std::pow(T(10), p));
    T r = std::trunc(d * s) / s;
    // A logarithm rounded onto a whole number can leave d s just below 1.
    if (r <= 0) {
        // One place further always shows a digit: a size just below 0.01 that gave 0.99 and was
        // cut to 0 now gives 9.9, cut to 9, hence 0.009.
        s = static_cast<T>(std::pow(T(10), p + 1));
        r = std::trunc(d * s) / s;
    }
    return r;
}

// Has no general body, so a precision without its own rules below does not compile.
template <class P>
struct Rules;

template <>
struct Rules<DoublePrecision> {
    using Real = double;
    // The centre sits on the whole number at (or just toward zero of) the middle of the range.
    static Real Centre(Real lo, Real hi) { return std::trunc((lo + hi) / 2); }
    // Read by SetGridMinMaxAuto: the automatic bounds are widened to round numbers.
    static constexpr bool kRoundBoundsOutward = true;
    // Read by AutoCalculGridCell: the lower bound stays fixed and only the upper bound is fitted
    // to the cells.
    static constexpr bool kApplySizesThroughSetDelta = false;
    // Both values are floats, so a small difference is allowed where the single precision rule
    // asks for equality.
    static bool InterceptAtMean(float b0, float meanY)
    {
        return std::fabs(static_cast<double>(b0) - static_cast<double>(meanY)) < 0.001;
    }
    static Real RoundSmall(Real d) { return ToFirstDigit(d); }
};

template <>
struct Rules<SinglePrecision> {
    using Real = float;
    // The plain middle, without cutting: a range of 0 to 5 gives 2.5 here and 2 in double
    // precision.
    static Real Centre(Real lo, Real hi) { return (lo + hi) / 2; }
    static constexpr bool kRoundBoundsOutward = false;
    static constexpr bool kApplySizesThroughSetDelta = true;
    static bool InterceptAtMean(float b0, float meanY) { return b0 == meanY; }
    // To the nearest hundredth, half a hundredth going up; sizes that would come out as 0 (below 0.005, as in
    // surveys measured in degrees) keep their first significant digit instead.
    static Real RoundSmall(Real d)
    {
        // 0.237 becomes 23.7, then 24, and gives 0.24; 0.004 becomes 0.4, then 0, and falls back
        // to its first digit, 0.004.
        const Real h = d * 100.0f;
        const Real w = std::trunc(h);
        const Real r = (w + (h - w >= 0.5f ? 1.0f : 0.0f)) / 100.0f;
        return r > 0 ? r : ToFirstDigit(d);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction, records, rotation

template <class P>
GridGeometry<P>::GridGeometry(Store* lineStore, int endCount) : lines(lineStore), fitEndCount(endCount)
{
}

// Frees the fit records, which this class owns; the line store was handed in by the caller and is
// left alone.
template <class P>
GridGeometry<P>::~GridGeometry()
{
    InitProfileInfoArray();
}

// The records are held as plain pointers, so they have to be deleted before the list is cleared.
// Every rebuild or copy of the list starts here.
template <class P>
void GridGeometry<P>::InitProfileInfoArray()
{
    for (Fit* r : profInfo) delete r;
    profInfo.clear();
}

// A line without locations still has a record, so that record i belongs to line i. Its end points
// mean nothing, so the loops over bounds and directions ask here first.
template <class P>
bool GridGeometry<P>::HasLocations(int line) const
{
    return lines && lines->GetNumLocations(line) > 0;
}

template <class P>
void GridGeometry<P>::SetCoordinates(int xCoord, int yCoord)
{
    // Only coordinates 0, 1 and 2 exist.
    if (xCoord < 0 || xCoord > 2 || yCoord < 0 || yCoord > 2) return;
    xIndex = xCoord;
    yIndex = yCoord;
}

// A coordinate outside 0 to 2 leaves the value as it was, and a missing line gives the blank
// marker. Callers therefore set the value before the call.
template <class P>
void GridGeometry<P>::GetLocInfo(int coord, int line, int loc, Real& value) const
{
    if (coord < 0 || coord > 2) return;
    const auto* r = lines ? lines->GetProfile(line) : nullptr;
    value = r ? r->Get(coord, loc) : Blank<Real>();
}

// Turns a point into the grid axes, about the origin of X and Y and not about the grid's centre.
// With an angle of 90 degrees the point (0, 5) becomes u = 5, v = 0.
template <class P>
void GridGeometry<P>::CalcRotation(Real x, Real y, Real& u, Real& v) const
{
    const double c = std::cos(angle), s = std::sin(angle);
    u = static_cast<Real>(x * c + y * s);
    v = static_cast<Real>(y * c - x * s);
}

// The inverse of CalcRotation; the two results come first in the argument list.
template <class P>
void GridGeometry<P>::CalcDeRotation(Real& x, Real& y, Real u, Real v) const
{
    const double c = std::cos(angle), s = std::sin(angle);
    x = static_cast<Real>(u * c - v * s);
    y = static_cast<Real>(u * s + v * c);
}

// The U, V ends of the fits are derived from their X, Y ends and the angle, so they have to be
// renewed after each change of the angle and before the bounds are taken from them.
template <class P>
void GridGeometry<P>::ReCalculateUVEnd()
{
    for (Fit* r : profInfo) {
        CalcRotation(r->xStart, r->yStart, r->uStart, r->vStart);
        CalcRotation(r->xEnd, r->yEnd, r->uEnd, r->vEnd);
    }
}

template <class P>
void GridGeometry<P>::ReCalculateUVCenter()
{
    CalcRotation(xCenter, yCenter, uCenter, vCenter);
}

// Compares each value with its neighbour and not with the first, so steps of up to 0.01 may add up
// along the line and still count as equal. Fewer than two values are equal by definition, even
// with a null pointer.
template <class P>
int GridGeometry<P>::IsXEqual(int n, Real* x) const
{
    if (n < 2) return 1;
    if (!x) return 0;
    for (int i = 1; i < n; ++i)
        if (std::fabs(x[i] - x[i - 1]) > static_cast<Real>(0.01)) return 0;
    return 1;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::RoundOff(Real x) const
{
    const Real a = std::fabs(x);
    Real w = std::trunc(a);
    if (a - w >= static_cast<Real>(0.5)) w += 1;
    return x < 0 ? -w : w;
}

template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::GetAngle(int inDegrees) const
{
    return static_cast<Real>(inDegrees ? angle * 180.0 / P::kPi : angle);
}

template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::GetProfAngle(int line, int inDegrees) const
{
    if (line < 0 || line >= static_cast<int>(profInfo.size())) return Blank<Real>();
    const double a = profInfo[static_cast<std::size_t>(line)]->angle;
    return static_cast<Real>(inDegrees ? a * 180.0 / P::kPi : a);
}

// ---------------------------------------------------------------------------------------------------------
// The automatic geometry

template <class P>
void GridGeometry<P>::Initialize(int xCoord, int yCoord)
{
    // The order of the steps matters: the line fits set the angle and the first bounds,
    // AutoSizeGridBounds can only widen bounds that exist, and the centre is turned into U and V
    // with the final angle. Cell sizes are not chosen here.
    keepingDeltaXConst = 0;
    keepingDeltaYConst = 0;
    for (int c = 0; c < 3; ++c) {
        if (lines) {
            lines->GetMinMaxCoord(c, coordMin[c], coordMax[c]);
        } else {
            // An inverted range, which the next lines turn into a range of 1.
            coordMin[c] = Blank<Real>();
            coordMax[c] = -Blank<Real>();
        }
        const Real d = coordMax[c] - coordMin[c];
        coordRange[c] = d < static_cast<Real>(0.0001) ? Real(1) : d;
    }
    CalculateProfileInfo(fitEndCount);
    SetCoordinates(xCoord, yCoord);
    AutoSizeGridBounds();
    ReCalculateCenter(1);
}

// Fits a line through each survey line and folds its direction into 0 to 90 degrees, noting
// whether it runs along U or V. The directions are averaged into the grid angle, the lines along V
// are counted, and only then are the angles turned into radians and the ends and bounds computed.
template <class P>
void GridGeometry<P>::CalculateProfileInfo(int k)
{
    InitProfileInfoArray();
    angle = 0.0;
    const int nl = lines ? lines->GetNumProfiles() : 0;
    float stat[12];

    // No fit is needed and the angle stays 0. The ends come from coordMin and coordMax, so these
    // must be filled before.
    if (nl == 1) {
        // One line spans the data's bounding box corner to corner.
        auto* r = new Fit;
        r->xStart = coordMin[0];
        r->yStart = coordMin[1];
        r->xEnd = coordMax[0];
        r->yEnd = coordMax[1];
        profInfo.push_back(r);
    } else if (nl > 1) {
        // What one line brings to the mean: its folded direction in degrees, its fitted length,
        // its number of locations and whether it runs along V. A line without locations keeps
        // zeros and so has no weight.
        struct Vote {
            double d = 0, length = 0, count = 0;
            bool alongV = false;
        };
        std::vector<Vote> votes(static_cast<std::size_t>(nl));
        std::vector<float> fx, fy;
        std::vector<Real> fxr;
        double totalLength = 0;
        double totalCount = 0;
        for (int line = 0; line < nl; ++line) {
            const int n = lines->GetNumLocations(line);
            auto* r = new Fit;
            profInfo.push_back(r);
            if (n < 1) continue;  // nothing to fit; the record takes no part in the geometry

            // The fit points: every location, or the first k and the last k.
            const bool all = k < 1 || 2 * static_cast<long long>(k) > n;
            // With k = 5 a line of 20 locations uses 0 to 4 and 15 to 19, while a line of 8 uses
            // them all, since two groups of five would overlap.
            const int m = all ? n : 2 * k;
            fx.resize(static_cast<std::size_t>(m));
            fy.resize(static_cast<std::size_t>(m));
            float sumY = 0.0f;
            for (int p = 0; p < m; ++p) {
                const int loc = (all || p < k) ? p : n - 2 * k + p;
                Real x = 0, y = 0;
                GetLocInfo(xIndex, line, loc, x);
                GetLocInfo(yIndex, line, loc, y);
                // The fit works on floats, so the fit points are narrowed in both precisions.
                fx[p] = static_cast<float>(x);
                fy[p] = static_cast<float>(y);
                sumY += fy[p];
            }
            const float meanY = sumY / static_cast<float>(m);
            int mm = m;
            float b0 = 0.0f, b1 = 0.0f;
            LeastSqFit(&mm, fx.data(), fy.data(), &b0, &b1, stat);

            r->xStart = fx.front();
            r->xEnd = fx.back();
            // Whole degrees, brought into 0 to 180: a slope of -30 degrees becomes 330 and then
            // 150.
            Real d = RoundOff(static_cast<Real>(std::atan2(static_cast<double>(b1), 1.0) * 180.0 / P::kPi));
            if (d < 0) d += 360;
            if (d > 180) d -= 180;
            // Kept because the fold below loses the difference between 88 and 178 degrees.
            const Real unfolded = d;
            // A slope of exactly 0 with the intercept at the mean is the fit's answer for a line whose X
            // values are all the same: such a line runs along V. A truly horizontal line gives the same
            // slope and intercept, and runs along U.
            bool sameX = true;
            for (int p = 1; p < m && sameX; ++p) sameX = fx[p] == fx[0];
            // A line at 150 degrees is folded to 60, and in a grid turned by 60 degrees it runs
            // along V, while a line at 60 runs along U. Lines from 86 to 90 degrees are set to 0
            // further down, which makes them lines along V as well.
            bool alongV = (d > 85 && d < 180) || (b1 == 0.0f && sameX && Rules<P>::InterceptAtMean(b0, meanY));
            if (d > 90) d -= 90;
            fxr.assign(fx.begin(), fx.end());
            const bool nearY = std::fabs(d - 90) < 5;
            if (nearY && unfolded > 90 && !IsXEqual(m, fxr.data())) {
                // Within 5 degrees of the X axis on the far side of the fold (175 to 180 degrees): the line
                // is turned onto the X axis, where it runs along U, and keeps its fitted end points.
                alongV = false;
                d = 0;
                r->yStart = static_cast<Real>(b1 * static_cast<double>(r->xStart) + b0);
                r->yEnd = static_cast<Real>(b1 * static_cast<double>(r->xEnd) + b0);
            } else if (nearY || IsXEqual(m, fxr.data())) {
                // Parallel to the Y axis.
                r->yStart = std::min(fy.front(), fy.back());
                r->yEnd = std::max(fy.front(), fy.back());
                d = 0;
            } else {
                r->yStart = static_cast<Real>(b1 * static_cast<double>(r->xStart) + b0);
                r->yEnd = static_cast<Real>(b1 * static_cast<double>(r->xEnd) + b0);
            }
            // Still in degrees; the conversion comes after the mean has been formed.
            r->angle = static_cast<double>(d);
            const double dx = static_cast<double>(r->xEnd) - r->xStart;
            const double dy = static_cast<double>(r->yEnd) - r->yStart;
            Vote& vote = votes[static_cast<std::size_t>(line)];
            vote.d = static_cast<double>(d);
            vote.length = std::sqrt(dx * dx + dy * dy);
            vote.count = n;
            vote.alongV = alongV;
            totalLength += vote.length;
            totalCount += n;
        }

        // The mean direction, weighted by length and location count. Directions live on a fold (a grid
        // turned by 90 degrees is the same grid), so before averaging every direction is brought to the side
        // of the fold where the weighted majority lies: one more than 45 degrees from it moves by 90 degrees
        // towards it. Each such move, and folding the mean back into 0 to 90, swaps U and V for the lines
        // concerned.
        bool flipAll = false;
        std::vector<char> moved(static_cast<std::size_t>(nl), 0);
        if (totalLength > 0) {
            std::vector<double> w(static_cast<std::size_t>(nl));
            double sumW = 0, c4 = 0, s4 = 0;
            for (int i = 0; i < nl; ++i) {
                const Vote& vote = votes[static_cast<std::size_t>(i)];
                // The product of two shares, so a line counts only if it has both length and
                // locations. The count total cannot be 0 here, because a length comes only from a
                // line with locations.
                w[i] = (vote.length / totalLength) * (vote.count / totalCount);
                sumW += w[i];
                // Four times the angle makes the 90 degree fold a full circle. Directions of 2 and
                // 88 degrees become 8 and 352 and meet at 0, where a plain average would give 45.
                const double q = 4.0 * vote.d * P::kPi * kPerDegree;
                c4 += w[i] * std::cos(q);
                s4 += w[i] * std::sin(q);
            }
            if (sumW > 0) {
                double majority = -1;
                // Directions that cancel out, such as equal weights at 0 and 45 degrees, have no
                // majority; then nothing is moved and the plain mean stands.
                if (std::hypot(c4, s4) > 1e-9 * sumW) {
                    majority = std::atan2(s4, c4) / 4.0 * 180.0 / P::kPi;
                    if (majority < 0) majority += 90;
                }
                double sum = 0;
                for (int i = 0; i < nl; ++i) {
                    double d = votes[static_cast<std::size_t>(i)].d;
                    if (majority >= 0 && d - majority > 45) {
                        // With the majority at 10 degrees a line at 80 becomes -10. It is marked
                        // as moved because it lies nearer to V than to U in such a grid.
                        d -= 90;
                        moved[i] = 1;
                    } else if (majority >= 0 && majority - d > 45) {
                        d += 90;
                        moved[i] = 1;
                    }
                    sum += d * w[i];
                }
                double mean = sum / sumW;
                // The moves can push the mean outside 0 to 90: a mean of -1 has -1 turns and
                // becomes 89. An odd number of quarter turns exchanges U and V for all lines.
                const double turns = std::floor(mean / 90.0);
                if (turns != 0) {
                    mean -= 90.0 * turns;
                    if (mean >= 90.0) mean -= 90.0;
                    flipAll = std::fmod(std::fabs(turns), 2.0) == 1.0;
                }
                angle = mean;
            }
        }

        int countedAlongV = 0;
        // Each quarter turn exchanges the axes once, so two of them cancel; the chained
        // comparisons work as an exclusive or of the line's own flag, its move and the common
        // flip.
        for (int i = 0; i < nl; ++i)
            if (HasLocations(i) && (votes[static_cast<std::size_t>(i)].alongV != (moved[i] != 0)) != flipAll)
                ++countedAlongV;
        // More than half of all lines is needed, and lines without locations count in that total.
        if (2 * countedAlongV > nl) linesAlongV = 1;

        for (Fit* r : profInfo) r->angle = r->angle * P::kPi * kPerDegree;
        angle = angle * P::kPi * kPerDegree;
    }

    // The ends have to be turned with the new angle before the bounds are taken from them.
    ReCalculateUVEnd();
    SetGridMinMaxAuto();
}

// Takes the bounds from the U, V ends of the fitted lines. Single locations may lie outside;
// AutoSizeGridBounds brings those in. Without any usable line all four bounds are 0.
template <class P>
void GridGeometry<P>::SetGridMinMaxAuto()
{
    bool any = false;
    for (std::size_t i = 0; i < profInfo.size(); ++i) {
        if (!HasLocations(static_cast<int>(i))) continue;
        const Fit* r = profInfo[i];
        const Real ulo = std::min(r->uStart, r->uEnd), uhi = std::max(r->uStart, r->uEnd);
        const Real vlo = std::min(r->vStart, r->vEnd), vhi = std::max(r->vStart, r->vEnd);
        if (!any) {
            uMin = ulo, uMax = uhi, vMin = vlo, vMax = vhi;
            any = true;
        } else {
            uMin = std::min(uMin, ulo), uMax = std::max(uMax, uhi);
            vMin = std::min(vMin, vlo), vMax = std::max(vMax, vhi);
        }
    }
    if (!any) uMin = uMax = vMin = vMax = 0;
    if constexpr (Rules<P>::kRoundBoundsOutward) {
        AutoAdjustExtremes(uMin, uMax);
        AutoAdjustExtremes(vMin, vMax);
    }
}

template <class P>
void GridGeometry<P>::AutoAdjustExtremes(Real& lo, Real& hi) const
{
    const Real span = std::fabs(hi - lo);
    if (!(span >= static_cast<Real>(1e-6))) return;
    if (std::log10(span) > 0) {
        lo = std::floor(lo);
        hi = std::ceil(hi);
        return;
    }
    const int p = static_cast<int>(std::ceil(-std::log10(span)));
    const Real s = static_cast<Real>(std::pow(Real(10), p));
    lo = std::floor(lo * s) / s;
    hi = std::ceil(hi * s) / s;
}

// Widens the bounds until every location lies within them and never narrows them, so it needs
// bounds and an angle that are already set.
template <class P>
void GridGeometry<P>::AutoSizeGridBounds()
{
    if (!lines) return;
    for (const auto* line : lines->profiles)
        for (int i = 0; i < line->count; ++i) {
            Real u = 0, v = 0;
            CalcRotation(line->locations[i][xIndex], line->locations[i][yIndex], u, v);
            uMin = std::min(uMin, u), uMax = std::max(uMax, u);
            vMin = std::min(vMin, v), vMax = std::max(vMax, v);
        }
}

// Takes the middle of the data's range, or, when fromData is 0, of the box around the four grid
// corners. The U, V centre is renewed with it, since the local bounds are measured from there.
template <class P>
void GridGeometry<P>::ReCalculateCenter(int fromData)
{
    Real xLo, xHi, yLo, yHi;
    if (fromData) {
        xLo = coordMin[xIndex], xHi = coordMax[xIndex];
        yLo = coordMin[yIndex], yHi = coordMax[yIndex];
    } else {
        CalculateRealGridBound();
        xLo = xHi = corners[0][0];
        yLo = yHi = corners[0][1];
        for (int k = 1; k < 4; ++k) {
            xLo = std::min(xLo, corners[k][0]), xHi = std::max(xHi, corners[k][0]);
            yLo = std::min(yLo, corners[k][1]), yHi = std::max(yHi, corners[k][1]);
        }
    }
    xCenter = Rules<P>::Centre(xLo, xHi);
    yCenter = Rules<P>::Centre(yLo, yHi);
    ReCalculateUVCenter();
}

// ---------------------------------------------------------------------------------------------------------
// Cell sizes and node counts

template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::CalculateGeneralAngle(int*& order, int& count)
{
    // Set before anything else, so that the early return for no usable lines also reports none.
    count = 0;
    std::vector<double> dir;  // degrees, 0..90; only the lines that have locations take part
    std::vector<int> index;
    for (std::size_t i = 0; i < profInfo.size(); ++i) {
        if (!HasLocations(static_cast<int>(i))) continue;
        const Fit* r = profInfo[i];
        double a;
        // A line with almost no extent in X counts as 90 degrees, which avoids dividing by nearly
        // nothing.
        if (std::fabs(r->xEnd - r->xStart) < static_cast<Real>(0.001))
            a = P::kPi / 2;
        else
            a = std::atan(std::fabs(static_cast<double>((r->yEnd - r->yStart) / (r->xEnd - r->xStart))));
        dir.push_back(a * 180.0 / P::kPi);
        index.push_back(static_cast<int>(i));
    }
    if (dir.empty()) return 0;

    struct Bin {
        double angle;
        int count;
    };
    std::vector<Bin> bins;
    // The width of a bin in degrees. It grows by 5 until the fullest bin holds three lines:
    // directions 10, 17 and 24 need a width of 15.
    double t = 5;
    std::size_t winner = 0;
    for (;;) {
        bins.clear();
        for (double d : dir) {
            // A direction joins the first bin that is near enough, and the bin keeps the direction
            // that opened it, so the outcome depends on the order of the lines.
            auto it = std::find_if(bins.begin(), bins.end(), [&](const Bin& b) { return std::fabs(b.angle - d) < t; });
            if (it != bins.end())
                ++it->count;
            else
                bins.push_back({d, 1});
        }
        winner = 0;
        // On a tie the bin opened first wins.
        for (std::size_t b = 1; b < bins.size(); ++b)
            if (bins[b].count > bins[winner].count) winner = b;
        // Directions that are not numbers never join a bin; the widening stops above 90 degrees regardless.
        if (bins[winner].count < 3 && dir.size() >= 3 && t <= 90) {
            t += 5;
            continue;
        }
        break;
    }
    // Lists the lines near the winning direction, in line order, and stops at the size of the bin:
    // a line counted in an earlier bin may also lie within the width. The caller's array needs
    // room for every line.
    for (std::size_t i = 0; i < dir.size() && count < bins[winner].count; ++i)
        if (std::fabs(dir[i] - bins[winner].angle) <= t) {
            if (order) order[count] = index[i];
            ++count;
        }
    return static_cast<Real>(bins[winner].angle);
}

// The distance to the endless line through the two points; the foot may lie beyond either of them.
// Coinciding points are caught by the first test, so the division below never meets a length of 0.
template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::GetDistanceFrmPointToLine(Real x1, Real y1, Real x2, Real y2, Real px,
                                                                          Real py) const
{
    if (std::fabs(x1 - x2) < static_cast<Real>(0.01)) return std::fabs(x1 - px);
    if (std::fabs(y1 - y2) < static_cast<Real>(0.01)) return std::fabs(y1 - py);
    const Real dx = x2 - x1, dy = y2 - y1;
    const Real t = ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy);
    const Real fx = x1 + t * dx, fy = y1 + t * dy;
    return std::sqrt((px - fx) * (px - fx) + (py - fy) * (py - fy));
}

// The mean distance of line j's two ends from the line through i. Exchanging i and j can give
// another value when the lines are not parallel. A bad index gives 0.
template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::CalculDistBtwLines(int i, int j) const
{
    const int n = static_cast<int>(profInfo.size());
    if (i < 0 || j < 0 || i >= n || j >= n) return 0;
    const Fit& a = *profInfo[static_cast<std::size_t>(i)];
    const Fit& b = *profInfo[static_cast<std::size_t>(j)];
    const Real ds = GetDistanceFrmPointToLine(a.xStart, a.yStart, a.xEnd, a.yEnd, b.xStart, b.yStart);
    const Real de = GetDistanceFrmPointToLine(a.xStart, a.yStart, a.xEnd, a.yEnd, b.xEnd, b.yEnd);
    return (ds + de) / 2;
}

// 12.3 gives 12.25 in both precisions, while 0.37 gives 0.3 in double and 0.37 in single. Unusable
// sizes come back unchanged, and so do those below 1e-30, for which the power of ten would
// approach the limit of a float.
template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::RoundDelta(Real d) const
{
    if (!Usable(d) || d < static_cast<Real>(1e-30)) return d;
    return d > 1 ? ToQuarter(d) : Rules<P>::RoundSmall(d);
}

// Derives the cell sizes from the spacing of locations along the lines and the spacing between the
// lines, then fits bounds and node counts to them. It needs the fits and bounds of
// CalculateProfileInfo.
template <class P>
void GridGeometry<P>::AutoCalculGridCell()
{
    const int nl = static_cast<int>(profInfo.size());
    std::vector<int> selected(static_cast<std::size_t>(std::max(nl, 1)));
    // CalculateGeneralAngle takes the pointer by reference, so it has to be a variable of its own.
    int* order = selected.data();
    int n = 0;
    CalculateGeneralAngle(order, n);

    // Mean location spacing of the selected lines that have one (a line of one location, or of repeated
    // readings at one spot, has none), and mean distance between consecutive selected lines.
    Real locSum = 0;
    int locCount = 0;
    averDistBtwLines = 0;
    for (int k = 0; k < n; ++k) {
        const Real s = lines ? lines->CalculAverDistBtwLocations(order[k]) : Real(0);
        if (Usable(s)) {
            locSum += s;
            ++locCount;
        }
        if (k > 0) averDistBtwLines += CalculDistBtwLines(order[k - 1], order[k]);
    }
    averDistBtwLocs = locCount > 0 ? locSum / static_cast<Real>(locCount) : Real(0);
    if (n > 1)
        averDistBtwLines /= static_cast<Real>(n - 1);
    else
        averDistBtwLines = averDistBtwLocs;

    // a is the size along U and b along V. Lines that run along V lie side by side along U, so
    // there the line spacing belongs to U.
    Real a = linesAlongV ? averDistBtwLines : averDistBtwLocs;
    Real b = linesAlongV ? averDistBtwLocs : averDistBtwLines;
    // A spacing that cannot be measured takes the other one; with neither, the longer side of the grid gets
    // the default 100 nodes.
    if (!Usable(a) && Usable(b)) {
        a = b;
    } else if (Usable(a) && !Usable(b)) {
        b = a;
    } else if (!Usable(a) && !Usable(b)) {
        const Real extent = std::max(uMax - uMin, vMax - vMin) / 99;
        a = b = Usable(extent) ? extent : Real(1);
    }

    const Real a0 = a, b0 = b;
    // A spacing is halved unless the other is at least eight times as large. 10 and 40 give 5 and
    // 20; 10 and 100 give 10 and 50, and the next step lifts the 10 to 12.5 so that no cell is
    // longer than four times its width.
    if (!(8 * a0 <= b0)) a = a0 / 2;
    if (!(8 * b0 <= a0)) b = b0 / 2;
    if (a > 4 * b)
        b = a / 4;
    else if (b > 4 * a)
        a = b / 4;
    a = RoundDelta(a);
    b = RoundDelta(b);

    if constexpr (Rules<P>::kApplySizesThroughSetDelta) {
        SetDeltaX(a);
        SetDeltaY(b);
    } else {
        // The lower bound stays; the grid ends at the node within half a cell of the old upper bound.
        const auto grow = [](Real lo, Real& hi, Real size, int& count, Real& delta) {
            delta = size;
            const Real oldHi = hi;
            hi = lo + size;
            count = 2;
            // From 0 to 10 with a size of 4 the grid ends at 8 with 3 nodes, since the remaining 2
            // is not more than half a cell; from 0 to 11 it ends at 12 with 4.
            while (oldHi - hi > size / 2) {
                const Real next = hi + size;
                // A size too small to change the bound in floating point would otherwise keep the
                // loop running forever.
                if (next == hi) break;
                hi = next;
                ++count;
            }
        };
        grow(uMin, uMax, a, nU, deltaX);
        grow(vMin, vMax, b, nV, deltaY);
    }
    // Sizes found automatically are not held fixed: a later change of the bounds keeps the node
    // counts instead. This has to follow SetDeltaX and SetDeltaY, which set both flags.
    keepingDeltaXConst = 0;
    keepingDeltaYConst = 0;
}

namespace {
// Fixes the cell size of one axis: whole cells of size d, the surplus taken off both ends alike; a size
// wider than the extent becomes the extent. Refuses a size that is not positive.
template <class Real>
bool KeepCellSize(Real d, Real& lo, Real& hi, Real& delta, int& count)
{
    if (!Usable(d)) return false;
    const Real w = hi - lo;
    const double cells = std::trunc(static_cast<double>(w) / static_cast<double>(d));
    // Refuses a node count that would not fit an int, and an extent that is not a number, before
    // anything has been changed.
    if (!(cells < static_cast<double>(INT_MAX - 1))) return false;
    delta = d;
    count = static_cast<int>(cells) + 1;
    if (!(w > 0)) {
        // No extent to divide: one cell of the asked size above the lower bound, not a cell of size 0.
        hi = lo + d;
        count = 2;
    } else if (count <= 1) {
        delta = w;
        count = 2;
    } else {
        // An extent of 10 with a size of 3 holds 3 cells and leaves 1, so each end moves in by 0.5
        // and the middle stays where it was.
        const Real surplus = w - static_cast<Real>(count - 1) * d;
        lo += surplus / 2;
        hi -= surplus / 2;
    }
    return true;
}
}  // namespace

template <class P>
void GridGeometry<P>::SetDeltaX(Real d)
{
    // A refused size leaves the old size, bounds and flag as they were.
    if (!KeepCellSize(d, uMin, uMax, deltaX, nU)) return;
    keepingDeltaXConst = 1;
    ReCalculateUVCenter();
}

template <class P>
void GridGeometry<P>::SetDeltaY(Real d)
{
    if (!KeepCellSize(d, vMin, vMax, deltaY, nV)) return;
    keepingDeltaYConst = 1;
    ReCalculateUVCenter();
}

// Each axis is fitted by itself, so an axis shorter than d gets its own extent as cell size and
// the two may still differ.
template <class P>
void GridGeometry<P>::SetUniGrid(Real d)
{
    SetDeltaX(d);
    SetDeltaY(d);
}

// Fixes the node count and lets the size follow: the flag is cleared, so later changes of the
// bounds keep this count.
template <class P>
void GridGeometry<P>::SetNU(int n)
{
    if (n < 2) return;
    nU = n;
    keepingDeltaXConst = 0;
    CalculateDeltaU();
}

template <class P>
void GridGeometry<P>::SetNV(int n)
{
    if (n < 2) return;
    nV = n;
    keepingDeltaYConst = 0;
    CalculateDeltaV();
}

// n nodes enclose n - 1 cells, hence the need for at least two.
template <class P>
void GridGeometry<P>::CalculateDeltaU()
{
    if (nU >= 2) deltaX = (uMax - uMin) / static_cast<Real>(nU - 1);
}

template <class P>
void GridGeometry<P>::CalculateDeltaV()
{
    if (nV >= 2) deltaY = (vMax - vMin) / static_cast<Real>(nV - 1);
}

template <class P>
void GridGeometry<P>::GetLocalGridBounds(Real& uLow, Real& uHigh, Real& vLow, Real& vHigh) const
{
    uLow = uMin - uCenter;
    uHigh = uMax - uCenter;
    vLow = vMin - vCenter;
    vHigh = vMax - vCenter;
}

// Takes bounds measured from the centre, so the U, V centre has to be current. Each axis then
// keeps either its cell size or its node count, as its flag says; keeping the size can trim the
// bounds just set.
template <class P>
void GridGeometry<P>::SetLocalGridBounds(Real uLow, Real uHigh, Real vLow, Real vHigh)
{
    uMin = uLow + uCenter;
    uMax = uHigh + uCenter;
    vMin = vLow + vCenter;
    vMax = vHigh + vCenter;
    // An axis whose kept size has collapsed to nothing keeps its node count instead.
    if (keepingDeltaXConst && Usable(deltaX))
        SetDeltaX(deltaX);
    else
        CalculateDeltaU();
    if (keepingDeltaYConst && Usable(deltaY))
        SetDeltaY(deltaY);
    else
        CalculateDeltaV();
}

template <class P>
void GridGeometry<P>::SetAngle(Real a, int inDegrees)
{
    Real uLow, uHigh, vLow, vHigh;
    // Read before the angle changes, because the U, V centre they are measured from changes with
    // it.
    GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
    angle = inDegrees ? static_cast<double>(a) * P::kPi * kPerDegree : static_cast<double>(a);
    ReCalculateUVEnd();
    SetGridMinMaxAuto();
    // The centre returns to the middle of the data, also when SetCenter had moved it. The
    // automatic bounds from the step before are then replaced by the saved local ones, so the grid
    // keeps its extent and only turns.
    ReCalculateCenter(1);
    SetLocalGridBounds(uLow, uHigh, vLow, vHigh);
}

// Moves the grid without turning it: the bounds relative to the centre are saved, the centre is
// changed, and the bounds are put back around it.
template <class P>
void GridGeometry<P>::SetCenter(Real x, Real y)
{
    Real uLow, uHigh, vLow, vHigh;
    GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
    xCenter = x;
    yCenter = y;
    ReCalculateUVCenter();
    SetLocalGridBounds(uLow, uHigh, vLow, vHigh);
}

// The bounds go out relative to the centre and everything is narrowed to float. The angle's unit
// follows inDegrees, so the record has to be read back with the same flag.
template <class P>
void GridGeometry<P>::GetGridInOutputStruct(OutputGrid* grid, int inDegrees) const
{
    if (!grid) return;
    Real uLow, uHigh, vLow, vHigh;
    GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
    grid->uMin = static_cast<float>(uLow);
    grid->uMax = static_cast<float>(uHigh);
    grid->vMin = static_cast<float>(vLow);
    grid->vMax = static_cast<float>(vHigh);
    grid->xCenter = static_cast<float>(xCenter);
    grid->yCenter = static_cast<float>(yCenter);
    grid->angle = static_cast<float>(GetAngle(inDegrees));
    grid->nU = nU;
    grid->nV = nV;
}

template <class P>
void GridGeometry<P>::GetGridFromOutputStruct(OutputGrid* grid, int inDegrees)
{
    // A record with fewer than two nodes along an axis describes no grid.
    if (!grid || grid->nU < 2 || grid->nV < 2) return;
    const double a = grid->angle;
    // Angle and centre come first: the record's bounds are relative to the centre, and its U, V
    // position depends on the angle.
    angle = inDegrees ? a * P::kPi * kPerDegree : a;
    xCenter = static_cast<Real>(grid->xCenter);
    yCenter = static_cast<Real>(grid->yCenter);
    ReCalculateUVCenter();
    nU = grid->nU;
    nV = grid->nV;
    uMin = static_cast<Real>(grid->uMin) + uCenter;
    uMax = static_cast<Real>(grid->uMax) + uCenter;
    vMin = static_cast<Real>(grid->vMin) + vCenter;
    vMax = static_cast<Real>(grid->vMax) + vCenter;
    CalculateDeltaU();
    CalculateDeltaV();
}

// ---------------------------------------------------------------------------------------------------------
// Corners, clipping, assignment

template <class P>
void GridGeometry<P>::Corner(int k, Real& x, Real& y) const
{
    // The corners run around the grid: 0 is lower U and lower V, 1 lower U and upper V, 2 upper U
    // and upper V, 3 upper U and lower V. The edge from corner k to the next is therefore uMin,
    // vMax, uMax and vMin for k = 0 to 3.
    const Real u = (k == 0 || k == 1) ? uMin : uMax;
    const Real v = (k == 0 || k == 3) ? vMin : vMax;
    CalcDeRotation(x, y, u, v);
}

// Stores the corners in X and Y. Later changes of bounds or angle do not renew them, so whoever
// reads the stored corners calls this first.
template <class P>
void GridGeometry<P>::CalculateRealGridBound()
{
    for (int k = 0; k < 4; ++k) Corner(k, corners[k][0], corners[k][1]);
}

template <class P>
void GridGeometry<P>::GetXYGridExtreme(Real& xMin, Real& xMax, Real& yMin, Real& yMax) const
{
    for (int k = 0; k < 4; ++k) {
        Real x, y;
        Corner(k, x, y);
        if (k == 0 || x < xMin) xMin = x;
        if (k == 0 || x > xMax) xMax = x;
        if (k == 0 || y < yMin) yMin = y;
        if (k == 0 || y > yMax) yMax = y;
    }
}

// On a tie the lowest corner number wins: in a grid that is not turned, corners 0 and 1 share the
// smallest X and 0 is reported.
template <class P>
void GridGeometry<P>::GetMinMaxPointIndex(int& iMinX, int& iMaxX, int& iMinY, int& iMaxY) const
{
    Real c[4][2];
    for (int k = 0; k < 4; ++k) Corner(k, c[k][0], c[k][1]);
    iMinX = iMaxX = iMinY = iMaxY = 0;
    for (int k = 1; k < 4; ++k) {
        if (c[k][0] < c[iMinX][0]) iMinX = k;
        if (c[k][0] > c[iMaxX][0]) iMaxX = k;
        if (c[k][1] < c[iMinY][1]) iMinY = k;
        if (c[k][1] > c[iMaxY][1]) iMaxY = k;
    }
}

// which selects the smallest X, largest X, smallest Y or largest Y, as 0 to 3. The corner holding
// that extreme is moved to the value, and the two grid sides that meet there follow it, while the
// opposite corner stays unless a kept cell size trims the bounds.
template <class P>
void GridGeometry<P>::SetXYGridExtreme(Real value, int which)
{
    if (which < 0 || which > 3) return;
    int idx[4];
    GetMinMaxPointIndex(idx[0], idx[1], idx[2], idx[3]);
    Real local[4];  // lower U, upper U, lower V, upper V
    GetLocalGridBounds(local[0], local[1], local[2], local[3]);
    CalculateRealGridBound();
    const int c = idx[which];
    Real x = corners[c][0], y = corners[c][1];
    if (which < 2)
        x = value;
    else
        y = value;
    Real u, v;
    CalcRotation(x, y, u, v);
    // Tells which two of the four bounds meet in this corner; the other two are passed back
    // unchanged.
    const bool lowU = c == 0 || c == 1, lowV = c == 0 || c == 3;
    local[lowU ? 0 : 1] = u - uCenter;
    local[lowV ? 2 : 3] = v - vCenter;
    SetLocalGridBounds(local[0], local[1], local[2], local[3]);
}

template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::GetRealDistance(int c1, int c2) const
{
    if (c1 < 0 || c1 > 3 || c2 < 0 || c2 > 3 || c1 == c2) return 0;
    Real x1, y1, x2, y2;
    Corner(c1, x1, y1);
    Corner(c2, x2, y2);
    return GetDistance(x1, x2, y1, y2);
}

template <class P>
typename GridGeometry<P>::Real GridGeometry<P>::GetDistance(Real x1, Real x2, Real y1, Real y2) const
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// Finds where two segments cross, by slope and intercept, with near-vertical segments handled
// apart. For (0,0)-(4,4) and (0,4)-(4,0) the slopes are 1 and -1 and the intercepts 0 and 4, so x
// = 4 / 2 = 2 and y = 2. Parallel segments count as not crossing, even where they overlap.
template <class P>
void GridGeometry<P>::Find_Intersection(Real x1, Real y1, Real x2, Real y2, Real x3, Real y3, Real x4, Real y4,
                                        int& found, Real& xi, Real& yi) const
{
    const Real tol = static_cast<Real>(0.001);
    found = 0;
    xi = yi = Blank<Real>();
    Real px, py;
    if (std::fabs(x1 - x2) < tol) {
        if (std::fabs(x3 - x4) < tol) return;
        const Real m2 = (y4 - y3) / (x4 - x3);
        px = x1;
        py = m2 * x1 + (y3 - m2 * x3);
    } else if (std::fabs(x3 - x4) < tol) {
        const Real m1 = (y2 - y1) / (x2 - x1);
        px = x3;
        py = m1 * x3 + (y1 - m1 * x1);
    } else {
        const Real m1 = (y2 - y1) / (x2 - x1), m2 = (y4 - y3) / (x4 - x3);
        const Real b1 = y1 - m1 * x1, b2 = y3 - m2 * x3;
        if (std::fabs(m1 - m2) < tol) return;
        px = (b2 - b1) / (m1 - m2);
        py = m1 * px + b1;
    }
    const auto within = [](Real p, Real a, Real b) {
        return p >= std::min(a, b) && p <= std::max(a, b);
    };
    // The point lies on both endless lines; it counts only if it is also within the extent of both
    // segments, ends included.
    if (within(px, x1, x2) && within(px, x3, x4) && within(py, y1, y2) && within(py, y3, y4)) {
        found = 1;
        xi = px;
        yi = py;
    }
}

// Tests each fitted line, not its single locations, against the four edges. The stored corners
// have to be current.
template <class P>
void GridGeometry<P>::FindProfilesAndGridIntersections()
{
    for (Fit* r : profInfo)
        for (int k = 0; k < 4; ++k) {
            const int e = (k + 1) % 4;
            Find_Intersection(corners[k][0], corners[k][1], corners[e][0], corners[e][1], r->xStart, r->yStart, r->xEnd,
                              r->yEnd, r->edgeCrossed[k], r->crossing[k][0], r->crossing[k][1]);
        }
}

// Sorts every line into inside, outside or partly inside the grid. The corners must be renewed
// before the crossings are sought, and the crossings decide which of the two methods sets the
// status.
template <class P>
void GridGeometry<P>::AdjustProfileToGrid()
{
    CalculateRealGridBound();
    FindProfilesAndGridIntersections();
    for (std::size_t i = 0; i < profInfo.size(); ++i) {
        Fit* r = profInfo[i];
        if (r->edgeCrossed[0] || r->edgeCrossed[1] || r->edgeCrossed[2] || r->edgeCrossed[3])
            TakePartOfProfile(static_cast<int>(i), r);
        else
            TakeWholeProfile(r);
    }
}

template <class P>
void GridGeometry<P>::TakeWholeProfile(Fit* r)
{
    if (!r) return;
    Real us, vs, ue, ve;
    CalcRotation(r->xStart, r->yStart, us, vs);
    CalcRotation(r->xEnd, r->yEnd, ue, ve);
    const auto inside = [&](Real u, Real v) {
        return u >= uMin && u <= uMax && v >= vMin && v <= vMax;
    };
    // No edge is crossed, so the line is wholly inside (1) or outside (0). The location numbers
    // stay at -1, because there is no part to mark.
    r->segmentStatus = inside(us, vs) && inside(ue, ve) ? 1 : 0;
    r->firstLoc = r->lastLoc = -1;
}

template <class P>
void GridGeometry<P>::TakePartOfProfile(int line, Fit* r)
{
    const auto* store = lines ? lines->GetProfile(line) : nullptr;
    if (!r || !store) return;
    const int n = store->count;
    Real u = 0, v = 0, x = 0, y = 0;
    GetLocInfo(xIndex, line, 0, x);
    GetLocInfo(yIndex, line, 0, y);
    CalcRotation(x, y, u, v);
    // The side on which the first location lies tells whether the line enters or leaves across an
    // edge, and so whether that edge sets the first or the last location.
    const bool belowUMin = u < uMin, belowVMin = v < vMin, belowUMax = u < uMax, belowVMax = v < vMax;
    r->firstLoc = 0;
    r->lastLoc = n - 1;
    for (int j = 0; j < n; ++j) {
        GetLocInfo(xIndex, line, j, x);
        GetLocInfo(yIndex, line, j, y);
        CalcRotation(x, y, u, v);
        // Edges in the order uMin, uMax, vMin, vMax.
        if (r->edgeCrossed[0]) {
            // Each match overwrites the one before, so the last location still outside remains:
            // for u = -2, -1, 1, 2 and uMin = 0 the first location is number 1. On leaving, the
            // last location inside is taken, so 2, 1, -1 ends at number 1.
            if (belowUMin && u < uMin) r->firstLoc = j;
            if (!belowUMin && u > uMin) r->lastLoc = j;
        }
        if (r->edgeCrossed[2]) {
            if (belowUMax && u < uMax) r->lastLoc = j;
            if (!belowUMax && u > uMax) r->firstLoc = j;
        }
        if (r->edgeCrossed[3]) {
            if (belowVMin && v < vMin) r->firstLoc = j;
            if (!belowVMin && v > vMin) r->lastLoc = j;
        }
        if (r->edgeCrossed[1]) {
            if (belowVMax && v < vMax) r->lastLoc = j;
            if (!belowVMax && v > vMax) r->firstLoc = j;
        }
    }
    r->segmentStatus = 2;
}

// Gives -1 for an unknown line, otherwise 0 for outside, 1 for inside and 2 for partly inside. The
// values are those of the last AdjustProfileToGrid, so that has to run first.
template <class P>
int GridGeometry<P>::GetProfileSegmentInfo(int line, int& first, int& last) const
{
    if (line < 0 || line >= static_cast<int>(profInfo.size())) {
        first = last = -1;
        return -1;
    }
    const Fit& r = *profInfo[static_cast<std::size_t>(line)];
    first = r.firstLoc;
    last = r.lastLoc;
    return r.segmentStatus;
}

template <class P>
void GridGeometry<P>::CopyFrom(const GridGeometry& o)
{
    // Copying onto itself would delete the records below before they could be read.
    if (this == &o) return;
    std::copy(std::begin(o.coordMin), std::end(o.coordMin), coordMin);
    std::copy(std::begin(o.coordMax), std::end(o.coordMax), coordMax);
    std::copy(std::begin(o.coordRange), std::end(o.coordRange), coordRange);
    xIndex = o.xIndex;
    yIndex = o.yIndex;
    fitEndCount = o.fitEndCount;
    InitProfileInfoArray();
    // Each record is copied into a new one, because both objects delete their own. The pointer to
    // the line store is not taken over; the target keeps the store it was built with.
    for (const Fit* r : o.profInfo) profInfo.push_back(new Fit(*r));
    keepingDeltaXConst = o.keepingDeltaXConst;
    keepingDeltaYConst = o.keepingDeltaYConst;
    averDistBtwLocs = o.averDistBtwLocs;
    averDistBtwLines = o.averDistBtwLines;
    uMin = o.uMin, uMax = o.uMax, vMin = o.vMin, vMax = o.vMax;
    nU = o.nU, nV = o.nV;
    deltaX = o.deltaX, deltaY = o.deltaY;
    xCenter = o.xCenter, yCenter = o.yCenter;
    uCenter = o.uCenter, vCenter = o.vCenter;
    angle = o.angle;
    for (int k = 0; k < 4; ++k) corners[k][0] = o.corners[k][0], corners[k][1] = o.corners[k][1];
    linesAlongV = o.linesAlongV;
}

// The bodies of the template live in this file, so other files can link only the precisions named
// here.
template class GridGeometry<DoublePrecision>;
template class GridGeometry<SinglePrecision>;

}  // namespace kvgrid

CDataGridding_dbl::CDataGridding_dbl(CProfileGeometry_dbl* lineStore, int endCount) : GridGeometry(lineStore, endCount)
{
}

CDataGridding_dbl::~CDataGridding_dbl() = default;

const CDataGridding_dbl& CDataGridding_dbl::operator=(const CDataGridding_dbl& other)
{
    // The base class does the whole copy, including the guard against copying onto itself.
    CopyFrom(other);
    return *this;
}

CDataGridding::CDataGridding(CProfileGeometry* lineStore, int endCount) : GridGeometry(lineStore, endCount)
{
}

CDataGridding::~CDataGridding() = default;

const CDataGridding& CDataGridding::operator=(const CDataGridding& other)
{
    CopyFrom(other);
    return *this;
}
