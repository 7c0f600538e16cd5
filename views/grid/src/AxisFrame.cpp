// The axis frame and map scale of a grid document, and its latitude/longitude lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LatLonSettingsDlg.h"
#include "kv/core/FileSession.h"
#include "kv/core/types.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/grid/KVGridDoc.h"

namespace {

// Equal to CAxesPage::kMaxTicks but defined separately, so a change to one does not reach the
// other.
constexpr int kMaxTicks = 10000;
// Bounds on the work of one rebuild of the lines: the lines of each family, the traced points of each line.
constexpr int kMaxLines = 10000;
// A line is traced with 100 points per spacing of the other family, so this allows 10000 spacings,
// in step with kMaxLines.
constexpr long kMaxTrace = 1000000;

// 1e30 marks a missing value. Doubles of that size lie far more than 1e-6 apart, so only the exact
// double 1e30 matches; GetCellValue therefore turns the markers of the other types into it.
bool present(double v)
{
    return std::isfinite(v) && std::fabs(v - 1e30) >= 1e-6;
}

}  // namespace

int CKVGridDoc::ComputeAxisTicks(double& step, double& min, double& max, double& start, double& end)
{
    const auto fallback = [&] {
        min = 0;
        max = 10;
        step = 1;
        start = 0;
        end = 10;
        return 11;
    };
    if (!std::isfinite(min) || !std::isfinite(max) || max < min) return fallback();
    double range = max - min;
    if (range == 0) {
        // A single value still gets an axis: 7 becomes 7 to 17.
        range = 10;
        max = min + 10;
    }
    if (!std::isfinite(range)) return fallback();
    const double p = std::pow(10.0, std::floor(std::log10(range * 0.1)));
    const double r = range * 0.1 / p;
    const double m = r > 5 ? 10 : r > 2 ? 5 : r > 1 ? 2 : 1;
    step = p * m;
    if (!std::isfinite(step) || step <= 0) return fallback();
    const double q = std::floor(min / step) * step;
    // A limit within a thousandth of the range from a multiple is kept as it is, which avoids
    // adding almost a whole step for a sliver: 0.005 to 10 starts at 0.005, not at 0.
    start = q < min - 0.001 * range ? q : min;
    // The small addition absorbs division error: 0.3 / 0.1 comes out just under 3 and would
    // otherwise be floored to 2.
    const double q2 = std::floor(max / step + 1e-6) * step;
    end = q2 < max - 0.001 * range ? std::ceil(max / step + 1e-5) * step : max;
    // A step lost in the magnitude of the frame would never reach its end.
    if (start + step == start || end - step == end) return fallback();
    int count = 0;
    for (double v = start; v <= end && count < kMaxTicks;) {
        ++count;
        const double next = v + step;
        // Ends the count if adding the step no longer moves v, which would otherwise repeat the
        // same tick up to the cap.
        if (next == v) break;
        v = next;
    }
    return count;
}

// The data limits are passed by reference, so a zero range or the fallback rewrites them too.
// Frame, steps and tick counts set through the Axes page are replaced.
void CKVGridDoc::ComputeAxisFrame()
{
    m_nXTicks = ComputeAxisTicks(m_dXTickStep, m_dXMin, m_dXMax, m_dAxisX0, m_dAxisX1);
    m_nYTicks = ComputeAxisTicks(m_dYTickStep, m_dYMin, m_dYMax, m_dAxisY0, m_dAxisY1);
}

int CKVGridDoc::ScaleForTicks(float xStep, float yStep)
{
    const auto whole = [](float v) {
        // Positive infinity counts as the largest step; NaN and negative infinity count as 0 and
        // so lead to the smallest scale.
        if (!std::isfinite(v)) return v > 0 ? 2147483647L : 0L;
        return static_cast<long>(std::clamp(std::trunc(static_cast<double>(v)), -2147483647.0, 2147483647.0));
    };
    // The finer axis decides, after its fraction is cut off: steps of 500 and 200.9 give 200,
    // hence 5000.
    const long s = std::min(whole(xStep), whole(yStep));
    if (s <= 20) return 1000;
    if (s <= 100) return 2500;
    if (s <= 200) return 5000;
    if (s <= 500) return 10000;
    if (s <= 1000) return 25000;
    if (s <= 5000) return 50000;
    if (s <= 10000) return 250000;
    return 500000;
}

void CKVGridDoc::SetScaleIntervals(int scale)
{
    int seconds = 3600;
    if (scale <= 1000)
        seconds = 5;
    else if (scale <= 5000)
        seconds = 30;
    else if (scale <= 10000)
        seconds = 60;
    else if (scale <= 50000)
        seconds = 300;
    else if (scale <= 250000)
        seconds = 900;
    else if (scale <= 500000)
        seconds = 1800;
    // The interval is in seconds of arc: a scale of 25000 gives 300, or five minutes. Only 5 and
    // 30 are not whole minutes, so only scales up to 5000 make the labels show seconds.
    m_nLineInterval = seconds;
    m_nLabelInterval = seconds;
}

namespace {

// Degrees, minutes and (when the interval is not whole minutes) seconds of a value in seconds of arc, then the
// hemisphere letter; the seconds are rounded first, so that a value reached by additions reads as meant.
std::string formatDegrees(double seconds, int labelInterval, char letter)
{
    double s = std::fabs(seconds);
    // Keeps the casts to long in range; such a value is printed as zero degrees.
    if (!std::isfinite(s) || s > 1e9) s = 0;
    s = std::round(s);
    // 45296.4 is rounded to 45296, giving d = 12, r = 2096, m = 34 and c = 56.
    const long d = static_cast<long>(s * 0.0002777777777777778);
    const double r = s - 3600.0 * d;
    const long m = static_cast<long>(r * 0.016666666666666666);
    const long c = static_cast<long>(r - 60.0 * m);
    // The zero fill ends the string: the pieces are copied without their terminators, and the
    // longest text takes 11 characters.
    char buffer[16] = {};
    char part[16];
    std::snprintf(part, sizeof part, "%3ld", d);
    std::memcpy(buffer, part, 3);
    buffer[3] = static_cast<char>(176);
    std::snprintf(part, sizeof part, "%2ld", m);
    std::memcpy(buffer + 4, part, 2);
    // The width of 2 pads a single digit with a space, which becomes a zero here, so 5 reads as
    // 05.
    if (m < 10) buffer[4] = '0';
    buffer[6] = '\'';
    if (labelInterval % 60 != 0) {
        std::snprintf(part, sizeof part, "%2ld", c);
        std::memcpy(buffer + 7, part, 2);
        if (c < 10) buffer[7] = '0';
        buffer[9] = '"';
        buffer[10] = letter;
    } else {
        buffer[7] = letter;
    }
    return std::string(buffer);
}

}  // namespace

// The letter comes from the document's hemisphere setting, since formatDegrees drops the sign of
// the value.
std::string CKVGridDoc::FormatLatitude(double seconds) const
{
    return formatDegrees(seconds, m_nLabelInterval, m_nHemisphere == 1 ? 'S' : 'N');
}

std::string CKVGridDoc::FormatLongitude(double seconds) const
{
    return formatDegrees(seconds, m_nLabelInterval, m_nEastWest == -1 ? 'W' : 'E');
}

double CKVGridDoc::GetCellValue(int line, int channel, long loc) const
{
    if (!m_pSession || channel < 0) return 1e30;
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    // Starting from text means that a read which leaves the type unset ends in the default case,
    // as missing.
    DataType type = DT_TEXT;
    m_pSession->GetProfileData(line, channel, loc, f, d, i, l, s, type);
    switch (type) {
    // 1e30f widened to double is not equal to 1e30, so the marker is replaced by the exact double
    // that present tests for.
    case DT_FLOAT: return std::fabs(f - 1e30f) < 0.0001f ? 1e30 : static_cast<double>(f);
    case DT_DOUBLE: return d;
    case DT_INT: return i == 2147483647 ? 1e30 : i;
    case DT_LONG: return l == 2147483647 ? 1e30 : l;
    case DT_SHORT: return i == 32767 ? 1e30 : i;
    default: return 1e30;
    }
}

// A negative position means no channel and is stored as -1, which GetCellValue answers with 1e30.
void CKVGridDoc::SetLatLonChannels(int latPosition, int lonPosition)
{
    if (!m_pSession) return;
    m_nLatChannel = latPosition < 0 ? -1 : m_pSession->GetFileChanIndex(latPosition);
    m_nLonChannel = lonPosition < 0 ? -1 : m_pSession->GetFileChanIndex(lonPosition);
}

void CKVGridDoc::ZoneFromLongitude()
{
    const double lon = GetCellValue(0, m_nLonChannel, 0);
    int zone = 0;
    if (present(lon)) ZoneOfLongitude(m_nEastWest, lon, &zone);
    m_nZone = zone >= 1 && zone <= 60 ? zone : 0;
}

// Finds the settings by trial: each combination converts two known locations from map to
// latitude/longitude, and the first that reproduces both is kept. If none fits, or a location is
// lacking, the current settings stay.
void CKVGridDoc::DetectUTMParameters()
{
    if (!m_pSession || m_nLatChannel < 0 || m_nLonChannel < 0 || GetLineCount() <= 0) return;
    struct Location {
        double x, y, lat, lon;
    };
    const auto read = [&](int line, int loc, Location& out) {
        if (IsLocationDeleted(line, loc)) return false;
        out = {GetCellValue(line, m_nXChannel, loc), GetCellValue(line, m_nYChannel, loc),
               GetCellValue(line, m_nLatChannel, loc), GetCellValue(line, m_nLonChannel, loc)};
        return present(out.x) && present(out.y) && present(out.lat) && present(out.lon);
    };
    // The first complete location of line 0 and the last of the last line kept; the search ends at the line's
    // ends (a line without one gives no result).
    Location first{}, last{};
    bool found = false;
    for (int loc = 0; loc < GetLocationCount(0) && !found; ++loc) found = read(0, loc, first);
    if (!found) return;
    const int kept = m_pSession->GetRealProfileNumber();
    if (kept <= 0) return;
    const int lastLine = m_pSession->GetRealProfileIndex(kept - 1);
    if (lastLine < 0 || lastLine >= GetLineCount()) return;
    found = false;
    for (int loc = GetLocationCount(lastLine) - 1; loc >= 0 && !found; --loc) found = read(lastLine, loc, last);
    if (!found) return;
    const auto fits = [](const Location& p, int k, int h, int e, int z) {
        // The start values cannot match a real position, so a conversion that writes nothing
        // counts as no fit.
        double lat = 1e30, lon = 1e30;
        MapToLatLon(k, p.x, p.y, h, e, z, &lat, &lon);
        return std::fabs(lat - p.lat) < 1e-5 && std::fabs(lon - p.lon) < 1e-5;
    };
    // Up to 23 * 60 * 2 * 2 = 5520 combinations are tried. The ellipsoid is the outermost loop, so
    // when several fit, the lowest ellipsoid number wins.
    for (int e = 1; e <= 23; ++e)
        for (int z = 1; z <= 60; ++z)
            for (int h = 0; h <= 1; ++h)
                for (int k = 0; k <= 1; ++k) {
                    if (!fits(first, k, h, e, z) || !fits(last, k, h, e, z)) continue;
                    m_nProjection = k;
                    m_nHemisphere = h;
                    m_nZone = z;
                    m_nEllipsoid = e;
                    // Zones 1 to 30 lie west of Greenwich and 31 to 60 east of it.
                    m_nEastWest = z > 30 ? 1 : -1;
                    return;
                }
}

// Takes the span of the frame's corners in degrees, widens it, and traces each parallel and
// meridian across it. The lists are cleared before the later exits, so a rebuild that cannot
// proceed leaves no lines from older settings.
void CKVGridDoc::BuildLatLonLines()
{
    if ((m_nZone == 0 || m_nEllipsoid == -1) && m_nLatChannel >= 0 && m_nLonChannel >= 0) DetectUTMParameters();
    m_latLines.clear();
    m_lonLines.clear();
    if (m_nZone == 0 || m_nEllipsoid == -1) return;
    double latStep = m_dLatStep, lonStep = m_dLonStep;
    // With both steps unset, the line interval supplies them: 300 seconds gives 0.0833 degrees.
    // The result is stored, so later calls use it instead of the interval.
    if (latStep < 1e-6 && lonStep < 1e-7) {
        latStep = lonStep = m_nLineInterval / 3600.0;
        m_dLatStep = latStep;
        m_dLonStep = lonStep;
    }
    if (!(latStep > 0) || !(lonStep > 0) || !std::isfinite(latStep) || !std::isfinite(lonStep)) return;
    const double cx[4] = {m_dAxisX0, m_dAxisX0, m_dAxisX1, m_dAxisX1};
    const double cy[4] = {m_dAxisY0, m_dAxisY1, m_dAxisY1, m_dAxisY0};
    double A[4], B[4];
    for (int j = 0; j < 4; ++j) {
        A[j] = B[j] = 1e30;
        MapToLatLon(m_nProjection, cx[j], cy[j], m_nHemisphere, m_nEllipsoid, m_nZone, &A[j], &B[j]);
        // A corner that does not convert leaves nothing to trace.
        if (!std::isfinite(A[j]) || !std::isfinite(B[j]) || std::fabs(A[j]) > 90 || std::fabs(B[j]) > 360) return;
        // Longitudes are handled as magnitudes from here on; m_nEastWest gives LatLonToMap the
        // side.
        B[j] = std::fabs(B[j]);
    }
    double latMin = *std::min_element(A, A + 4), latMax = *std::max_element(A, A + 4);
    double lonMin = *std::min_element(B, B + 4), lonMax = *std::max_element(B, B + 4);
    double west, east;
    if (m_nZone <= 30) {
        // These are the lower and upper magnitudes of the zone: zone 17 gives 78 to 84, zone 33
        // gives 12 to 18.
        west = (30 - m_nZone) * 6;
        east = (31 - m_nZone) * 6;
    } else {
        west = 6 * m_nZone - 186;
        east = 6 * m_nZone - 180;
    }
    double latStart = std::trunc(latMin / latStep) * latStep;
    if (latStart < latMin) latStart += latStep;
    for (int j = 1; j <= 3; ++j) {
        // Three passes widen the span by three steps at each end, because parallels and meridians
        // curve on the map and the frame's edges can reach beyond its corners. Corners from 10.2
        // to 11.4 with step 0.5 become 8.7 to 12.9.
        lonMin = std::min(lonMin, B[j]) - lonStep;
        lonMax = std::max(lonMax, B[j]) + lonStep;
    }
    double lonStart = std::trunc(lonMin / lonStep) * lonStep;
    if (lonStart < lonMin) lonStart += lonStep;
    for (int j = 1; j <= 3; ++j) {
        latStart = std::min(latStart, A[j]) - latStep;
        latMax = std::max(latMax, A[j]) + latStep;
    }
    lonStart = std::max(lonStart, west);
    // Stopping just short of the upper edge keeps the lines inside the zone.
    if (lonMax > east) lonMax = east - 0.0001;
    if ((latMax - latStart) / latStep > kMaxLines || (lonMax - lonStart) / lonStep > kMaxLines) return;

    const auto inFrame = [this](double x, double y) {
        return x >= m_dAxisX0 && x <= m_dAxisX1 && y >= m_dAxisY0 && y <= m_dAxisY1;
    };
    // One line traced in single-precision steps of a hundredth of the other family's spacing.
    const auto trace = [&](double fixed, double from, double to, double spacing, bool latitudeLine, KVLatLonLine& out) {
        // Only the first and last points inside the frame are kept, so a line is stored as one
        // straight segment; fewer than two such points make no line.
        int counted = 0;
        const float inc = static_cast<float>(spacing * 0.01);
        long steps = 0;
        for (float t = static_cast<float>(from); t <= to && steps < kMaxTrace; ++steps) {
            double x = 1e30, y = 1e30;
            if (latitudeLine)
                LatLonToMap(m_nProjection, m_nHemisphere, m_nEastWest, t, fixed, m_nEllipsoid, &x, &y);
            else
                LatLonToMap(m_nProjection, m_nHemisphere, m_nEastWest, fixed, t, m_nEllipsoid, &x, &y);
            if (inFrame(x, y)) {
                if (counted == 0) {
                    out.x1 = x;
                    out.y1 = y;
                }
                out.x2 = x;
                out.y2 = y;
                ++counted;
            }
            const float next = t + inc;
            // At large degree values a very small increment is lost in single precision, and the
            // loop would stand still.
            if (next == t) break;
            t = next;
        }
        return counted >= 2;
    };
    for (double lat = latStart; lat <= latMax; lat += latStep) {
        KVLatLonLine line;
        if (!trace(lat, lonStart, lonMax, lonStep, true, line)) continue;
        line.value = lat;
        // The value is kept in degrees, but the formatter takes seconds of arc: 45.5 is passed as
        // 163800.
        line.label = FormatLatitude(lat * 3600);
        m_latLines.push_back(line);
    }
    for (double lon = lonStart; lon <= lonMax; lon += lonStep) {
        KVLatLonLine line;
        if (!trace(lon, latStart, latMax, latStep, false, line)) continue;
        line.value = lon;
        line.label = FormatLongitude(lon * 3600);
        m_lonLines.push_back(line);
    }
}

BOOL CKVGridDoc::EditLatLonSettings()
{
    CLatLonSettingsDlg dialog(m_nLonChannel, m_nLatChannel, this);
    if (dialog.DoModal() != IDOK) return FALSE;
    // The channels must be set before the rebuild, which may need them to detect the zone.
    // Cancelling leaves both untouched.
    SetLatLonChannels(dialog.m_nLatPosition, dialog.m_nLonPosition);
    BuildLatLonLines();
    return TRUE;
}
