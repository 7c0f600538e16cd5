#pragma once
// The rules of the filter dialog's views that need no window: the column letters and cell texts of the line
// grid, the ranges, ticks and labels of the profile and spectrum plots, the mapping of values to pixels and
// the zoom box. The views draw with these and the tests check them in tables.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/missing.h"
#include "kv/sys/types.h"

namespace kvfilter {

// The spreadsheet's column letters of column c >= 1: "A" .. "Z", "AA" .. "ZZ", "AAA" ...; "" below 1.
std::string ColumnLetters(int column);
// The text of one data cell of the line grid: "*" for a number within 1e-4 of 1e30, "%f" for float and double,
// "%d" for the integer types, the text itself for a text channel.
std::string CellText(DataType type, float f, double d, int i, std::int32_t l, const std::string& s);

// A value is missing when it lies within 1e-4 of 1e30.
inline bool IsMissing(double v)
{
    return v - kv::kMissing < kv::kMissingTolerance && kv::kMissing - v < kv::kMissingTolerance;
}

// The rows a profile plot shows (0-based, inclusive; none when first > last).
struct ShownRows {
    long first = 0, last = -1;
    bool Empty() const { return first > last; }
};
// With pages: rows page * pageSize + firstRow .. that + pageSize - 1, no further than lastRow; a page below 0 or
// a page size below 1 shows nothing. Otherwise the whole selection.
ShownRows RowsShown(long firstRow, long lastRow, bool paged, int page, long pageSize);

// One axis as drawn: its ends, its step and the number of intervals.
struct AxisRange {
    double min = 0, max = 1, step = 0.2;
    int intervals = 5;
};

// The profile plot's ranges before the tick adjustment: x in 1-based row numbers, the page's x maximum one row
// past the page; equal ends widened by 1 each way.
struct ProfileXRange {
    long min = 0, max = 0;
};
ProfileXRange ProfileFullX(long firstRow, long lastRow, bool paged, int page, long pageSize);
// The x axis: intervals 10 (2 for a one-row selection); the span raised until the intervals divide it.
AxisRange ProfileXAxis(long min, long max, bool oneRow);
// The y axis: intervals 5 (2 for a one-row selection).
AxisRange ProfileYAxis(double min, double max, bool oneRow);

// The plot rectangle and the mapping of axis values to pixels.
struct PlotFrame {
    int left = 0, top = 0, right = 0, bottom = 0;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    int X(double x) const;
    int Y(double y) const;
    // Back from pixels to axis values.
    double XOf(int px) const;
    double YOf(int py) const;
    bool operator==(const PlotFrame& o) const;
    bool Inside(int px, int py) const { return px >= left && px <= right && py >= top && py <= bottom; }
};

// Breaks a curve into runs of joined points: a missing value, or a point outside the ranges, ends a run.
// xs and values go together; the result holds each run's pixels.
std::vector<std::vector<POINT>> CurveRuns(const PlotFrame& frame, const std::vector<double>& xs,
                                          const std::vector<double>& values);

// The zoom box's new ranges from its corners (client pixels, any order): nothing when it is under 10 pixels in
// both directions; the new minima are held at the old ones, and a maximum not above its minimum becomes the
// minimum + 1.
struct ZoomRanges {
    double xMin, xMax, yMin, yMax;
};
bool ZoomFromBox(const PlotFrame& frame, POINT a, POINT b, ZoomRanges& out);

// A logarithmic axis from min to max (log10 values): d = ceil(max) - floor(min) decades; d <= k: d intervals;
// else the largest of k .. 2 that divides d, or a decade added below and the largest dividing d + 1.
AxisRange LogAxis(double min, double max, int most);
// The tick label of a logarithmic axis at exponent v: a whole decade gives "1" and v zeros, or 10^v with -v
// decimals below 1; between decades "%g" of 10^v.
std::string LogLabel(double v);
// "%f" of a value.
std::string FixedLabel(double v);

// The spectrum plot's full ranges from a segment: frequencies f(i) and the amplitudes of the transform (and of
// the filtered transform when there is one) for i = i0 .. N / 2.
struct SpectrumRanges {
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};
SpectrumRanges SpectrumFull(const std::vector<double>& frequencies, const std::vector<double>& amplitudes,
                            const std::vector<double>& filtered, bool logFrequency, bool logAmplitude);
// The amplitude sqrt(re^2 + im^2); missing when either part is.
double Amplitude(double re, double im);
// The cursor readout at a pixel: "  X = %f     Y = %f" (10^value on a log axis), or "" outside the plot.
std::string Readout(const PlotFrame& frame, int px, int py, bool logFrequency, bool logAmplitude);

}  // namespace kvfilter
