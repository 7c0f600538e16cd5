/*
 * Turns row selections, cell values and spectra into what the dialog's views draw: texts, axis
 * ranges, ticks and pixel positions. For a profile, RowsShown picks the rows, and ProfileFullX
 * with ProfileXAxis sets the x range; for a spectrum, SpectrumFull gives the ranges, as exponents
 * on log axes. Those ranges fill a PlotFrame, which maps values to pixels for CurveRuns and pixels
 * back to values for ZoomFromBox and Readout. Nothing here keeps state between calls.
 */
#include "FilterPlots.h"

#include "FilterModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kvfilter {

namespace {

// The pattern must take exactly one double. The buffer holds the longest %f of a double, about 317
// characters.
std::string format(const char* pattern, double v)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, pattern, v);
    return buffer;
}

// A pixel from a fraction of a span, truncated as the plots do, held inside int.
int pixel(double base, double span, double fraction)
{
    // The offset is truncated before the base is added, so rounding goes toward the base edge. The
    // clamp comes before the cast because converting an out-of-range double to int is undefined.
    const double p = std::trunc(span * fraction);
    const double limit = 1e9;
    return static_cast<int>(base + std::clamp(p, -limit, limit));
}

}  // namespace

std::string ColumnLetters(int column)
{
    std::string out;
    // Letters have no zero digit, hence the c - 1 in both places: 28 gives B, then (28 - 1) / 26 =
    // 1 gives A, making "AB", while 26 stays "Z".
    for (int c = column; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
    return out;
}

// Integer cells print their missing markers as plain numbers; only float and double cells turn
// into "*".
std::string CellText(DataType type, float f, double d, int i, std::int32_t l, const std::string& s)
{
    switch (type) {
    // A float channel's missing value is 1e30 as a float.
    case DT_FLOAT:
        return std::fabs(double(f) - double(kv::kMissingFloat)) < kv::kMissingTolerance ? "*" : format("%f", f);
    case DT_DOUBLE: return IsMissing(d) ? "*" : format("%f", d);
    case DT_INT:
    case DT_LONG: return std::to_string(l);
    case DT_SHORT: return std::to_string(i);
    case DT_TEXT: return s;
    default: return {};
    }
}

ShownRows RowsShown(long firstRow, long lastRow, bool paged, int page, long pageSize)
{
    if (!paged) return {std::min(firstRow, lastRow), std::max(firstRow, lastRow)};
    if (page < 0 || pageSize < 1) return {};
    // A page beyond the selection shows nothing (worked out so that no product can overflow).
    if (page > 0 && pageSize > (std::int64_t(lastRow) - firstRow) / page) return {};
    const std::int64_t first = std::int64_t(page) * pageSize + firstRow;
    if (first > lastRow) return {};
    // Compares what remains instead of adding first, so a huge page size cannot overflow. Rows
    // 10..99 at 40 per page give page 2 a first row of 90 and a last row of 99.
    const std::int64_t last = pageSize - 1 > lastRow - first ? lastRow : first + pageSize - 1;
    return {static_cast<long>(first), static_cast<long>(last)};
}

// For rows 10..99 at 40 per page, page 0 runs from 11 to 51 and page 2 from 91 to 100, where the
// selection's end cuts it.
ProfileXRange ProfileFullX(long firstRow, long lastRow, bool paged, int page, long pageSize)
{
    ProfileXRange r;
    if (paged) {
        // Held far below the type's end: a page past any line shows nothing anyway.
        const long double at = static_cast<long double>(std::max(page, 0)) * std::max(pageSize, 0L) + firstRow;
        const std::int64_t start = at > 4e18L ? std::int64_t(4e18) : static_cast<std::int64_t>(at);
        r.min = static_cast<long>(start + 1);
        r.max = static_cast<long>((pageSize > lastRow - start ? lastRow : start + pageSize) + 1);
    } else {
        r.min = std::min(firstRow, lastRow) + 1;
        r.max = std::max(firstRow, lastRow) + 1;
    }
    // Equal ends would make PlotFrame::X divide by zero; a selection of row number 5 alone becomes
    // 4..6.
    if (r.min == r.max) {
        --r.min;
        ++r.max;
    }
    return r;
}

// Raising the span keeps every tick on a whole row number: 1..96 has span 95, which grows to 100,
// so the axis ends at 101 with step 10.
AxisRange ProfileXAxis(long min, long max, bool oneRow)
{
    AxisRange a;
    a.intervals = oneRow ? 2 : 10;
    std::int64_t n = std::max<std::int64_t>(std::int64_t(max) - min, 1);
    while (n % a.intervals != 0) ++n;
    a.min = static_cast<double>(min);
    a.max = static_cast<double>(min + n);
    a.step = static_cast<double>(n / a.intervals);
    return a;
}

AxisRange ProfileYAxis(double min, double max, bool oneRow)
{
    AxisRange a;
    a.intervals = oneRow ? 2 : 5;
    a.min = min;
    a.max = max;
    a.step = (max - min) / a.intervals;
    return a;
}

// xMax must differ from xMin, and likewise yMax from yMin in Y, because the fraction divides by
// the difference.
int PlotFrame::X(double x) const
{
    return pixel(left, right - left, (x - xMin) / (xMax - xMin));
}

int PlotFrame::Y(double y) const
{
    // Pixel rows grow downward, so the span is negative and measured from the bottom: with top 10
    // and bottom 210, a fraction of 0.254 gives 210 - 50 = 160.
    return pixel(bottom, -(bottom - top), (y - yMin) / (yMax - yMin));
}

double PlotFrame::XOf(int px) const
{
    return right == left ? xMin : xMin + (xMax - xMin) * (px - left) / double(right - left);
}

double PlotFrame::YOf(int py) const
{
    return bottom == top ? yMin : yMin + (yMax - yMin) * (bottom - py) / double(bottom - top);
}

// Outside points are dropped, not clipped to the border, so a run stops at its last inside point
// and may hold a single one. The finite checks also keep NaN away from the pixel conversion.
std::vector<std::vector<POINT>> CurveRuns(const PlotFrame& frame, const std::vector<double>& xs,
                                          const std::vector<double>& values)
{
    std::vector<std::vector<POINT>> runs;
    std::vector<POINT> run;
    const std::size_t n = std::min(xs.size(), values.size());
    run.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double x = xs[k], v = values[k];
        const bool inside = !IsMissing(v) && std::isfinite(v) && std::isfinite(x) && x >= frame.xMin &&
                            x <= frame.xMax && v >= frame.yMin && v <= frame.yMax;
        if (!inside) {
            if (!run.empty()) {
                runs.push_back(std::move(run));
                // A moved-from vector has no guaranteed contents, so a fresh one is started with
                // room for the points still to come.
                run = std::vector<POINT>();
                run.reserve(n - k);
            }
            continue;
        }
        run.push_back(POINT{frame.X(x), frame.Y(v)});
    }
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

bool PlotFrame::operator==(const PlotFrame& o) const
{
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom && xMin == o.xMin &&
           xMax == o.xMax && yMin == o.yMin && yMax == o.yMax;
}

// A box thin in one direction only is accepted: 200 by 0 pixels zooms x, and y becomes one unit
// above its minimum. When the result is false, out is untouched.
bool ZoomFromBox(const PlotFrame& frame, POINT a, POINT b, ZoomRanges& out)
{
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right - left < 10 && bottom - top < 10) return false;
    out.xMin = std::max(frame.XOf(left), frame.xMin);
    out.xMax = frame.XOf(right);
    if (!(out.xMax > out.xMin)) out.xMax = out.xMin + 1;
    // The lower edge of the box has the larger pixel value but the smaller axis value.
    out.yMin = std::max(frame.YOf(bottom), frame.yMin);
    out.yMax = frame.YOf(top);
    if (!(out.yMax > out.yMin)) out.yMax = out.yMin + 1;
    return true;
}

// With most at least 2 an interval count is always found, since either d or d + 1 is even. For
// most = 5, 7 decades have no divisor from 5 to 2, so one is added below and 8 split into 4 steps
// of 2.
AxisRange LogAxis(double min, double max, int most)
{
    AxisRange a;
    double lo = std::floor(min), hi = std::ceil(max);
    if (!(hi > lo)) hi = lo + 1;
    const int d = static_cast<int>(std::min(hi - lo, 1e6));
    hi = lo + d;
    int k = 0;
    if (d <= most) {
        k = d;
    } else {
        for (int c = most; c >= 2 && k == 0; --c)
            if (d % c == 0) k = c;
        if (k == 0) {
            lo -= 1;
            for (int c = most; c >= 2 && k == 0; --c)
                if ((d + 1) % c == 0) k = c;
        }
    }
    a.min = lo;
    a.max = hi;
    a.intervals = k;
    a.step = (hi - lo) / k;
    return a;
}

std::string LogLabel(double v)
{
    const double whole = std::round(v);
    // The tolerance absorbs rounding in computed tick positions. An exponent of 3 prints "1000",
    // -2 prints "0.01", and 0.5 falls to %g as 3.16228.
    if (std::fabs(v - whole) > 1e-9) return format("%g", std::pow(10.0, v));
    if (whole >= 0) return "1" + std::string(static_cast<std::size_t>(std::min(whole, 300.0)), '0');
    // The limit of 300 decimals keeps the text within the buffer of format.
    const std::string pattern = "%." + std::to_string(static_cast<int>(std::min(-whole, 300.0))) + "f";
    return format(pattern.c_str(), std::pow(10.0, whole));
}

std::string FixedLabel(double v)
{
    return format("%f", v);
}

double Amplitude(double re, double im)
{
    // Tested first because two missing parts would combine to about 1.41e30, which IsMissing no
    // longer recognises.
    if (IsMissing(re) || IsMissing(im)) return kMissing;
    return std::sqrt(re * re + im * im);
}

SpectrumRanges SpectrumFull(const std::vector<double>& frequencies, const std::vector<double>& amplitudes,
                            const std::vector<double>& filtered, bool logFrequency, bool logAmplitude)
{
    SpectrumRanges r;
    const std::size_t n = frequencies.size();
    // A log axis starts at entry 1, since entry 0 is frequency 0 and has no logarithm.
    const std::size_t half = n / 2, i0 = logFrequency ? 1 : 0;
    // On a linear axis the minimum starts at 0, so the plot's base never rises above zero.
    double max = -1e30, min = logAmplitude ? 1e30 : 0.0;
    for (std::size_t i = i0; i <= half && i < n; ++i) {
        if (i < amplitudes.size() && !IsMissing(amplitudes[i])) {
            max = std::max(max, amplitudes[i]);
            min = std::min(min, amplitudes[i]);
        }
        // The filtered curve can lower the minimum but does not raise the maximum.
        if (i < filtered.size() && !IsMissing(filtered[i])) min = std::min(min, filtered[i]);
    }
    if (logAmplitude) {
        max = max > 0 ? std::log10(max) : -std::numeric_limits<double>::infinity();
        // One decade is left below the smallest value: amplitudes from 0.01 to 100 give -3..2. A
        // zero, or no value at all, has no usable logarithm and takes -10.
        min = (min <= 0 || min >= 1e30) ? -10.0 : std::log10(min) - 1;
    }
    // A constant segment has nothing above its minimum: the axis takes one unit.
    if (!(max > min)) max = min + 1;
    r.yMin = min;
    r.yMax = max;
    if (n > 1) {
        if (logFrequency) {
            r.xMax = std::log10(frequencies[half]);
            r.xMin = std::log10(frequencies[1]) - 1;
        } else {
            r.xMax = frequencies[half];
            r.xMin = 0;
        }
    }
    if (!std::isfinite(r.xMin)) r.xMin = 0;
    if (!(r.xMax > r.xMin)) r.xMax = r.xMin + 1;
    return r;
}

std::string Readout(const PlotFrame& frame, int px, int py, bool logFrequency, bool logAmplitude)
{
    // A frame without width or height is refused as well, as it has no span to read a value from.
    if (!frame.Inside(px, py) || frame.right == frame.left || frame.bottom == frame.top) return {};
    double x = frame.XOf(px), y = frame.YOf(py);
    // Log axes hold exponents, so the position is raised back to the real value before printing.
    if (logFrequency) x = std::pow(10.0, x);
    if (logAmplitude) y = std::pow(10.0, y);
    char buffer[700];
    std::snprintf(buffer, sizeof buffer, "  X = %f     Y = %f", x, y);
    return buffer;
}

}  // namespace kvfilter
