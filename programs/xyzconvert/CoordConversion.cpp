/*
 * Converts coordinate pairs between longitude/latitude and a projected plane, either UTM or
 * Lambert, and rewrites whole files with the results. WriteConversion sends each data record
 * through ConvertRecord, which passes its two fields to ConvertTexts and from there to
 * ConvertPoint or ConvertPointInverse, depending on the direction. Results replace the source
 * fields or are inserted behind them, and RewriteHeaderLine does the same to the label line, so
 * headings and data must follow the same placement rule. A pair that cannot be converted becomes
 * "*" in both places, and its record is still written.
 */
#include "CoordConversion.h"

#include <algorithm>
#include <cmath>

#include "FileCutter.h"
#include "kv/projection/map_proj.h"

namespace xyz {

const std::array<const char*, 26> kEllipsoidNames = {
    "AIRY",        "MOD-AIRY",    "AUST-NAT",    "BESSEL-1841", "CLARKE-1866", "CLARKE-1880", "EVEREST",
    "MOD-EVEREST", "FISCHER-MER", "FISCH-ASIA",  "FISCHER-68",  "GEODETIC-67", "GEODETIC-80", "HELMERT-06",
    "HOUGH",       "INTERNAT",    "KRASSOVSKY ", "S-AMER-1969", "WGS-60",      "WGS-66",      "WGS-72",
    "WGS-84",      "NAD-83",      "JAD69",       "Clarke 1880", "PSAD56",
};

bool LambertParametersUsable(const LambertParameters& p)
{
    // Written so that NaN fails, since both comparisons are then false; the limits themselves are
    // allowed.
    auto within = [](double v, double limit) {
        return v >= -limit && v <= limit;
    };
    return within(p.originLatitude, 90.0) && within(p.parallel1, 90.0) && within(p.parallel2, 90.0) &&
           within(p.originLongitude, 180.0) && p.parallel1 != p.parallel2;
}

std::pair<std::string, std::string> NewColumnNames(const ConversionSettings& s)
{
    if (s.direction == 1) return {"Lat", "Lon"};
    if (s.projection == 0) return {"UTM_X", "UTM_Y"};
    return {"X", "Y"};
}

std::int64_t InsertionColumn(const ConversionSettings& s)
{
    // The later of the two source columns, so the new pair follows both: with sources 2 and 5 it
    // becomes columns 6 and 7.
    return std::max(s.first, s.second);
}

namespace {
// What the library writes where it cannot convert, or no finite number at all.
bool usable(int status, double a, double b)
{
    // The bound is half the library's missing value, so the marker is caught without an exact
    // comparison.
    return status != -1 && std::isfinite(a) && std::isfinite(b) && std::fabs(a) < kMapProjMissing * 0.5 &&
           std::fabs(b) < kMapProjMissing * 0.5;
}
}  // namespace

bool ConvertPoint(const ConversionSettings& s, double latitude, double longitude, double& a, double& b)
{
    a = b = 0.0;
    double e = 0.0, n = 0.0;
    int status = 1;
    if (s.projection == 0) {
        // The sign of the point wins over the settings: a negative latitude forces south and a
        // negative longitude forces -1, while the settings apply to zero and positive values. The
        // library then gets absolute values, longitude before latitude.
        const int south = latitude < 0.0 ? 1 : s.south;
        const int eastWest = longitude < 0.0 ? -1 : s.eastWest;
        status = Export_DefenseFromLatLonToMercSpecifiedZone(s.zone, s.polar ? 1 : 0, south, eastWest,
                                                             std::fabs(longitude), std::fabs(latitude), s.ellipsoid, &e,
                                                             &n);
    } else {
        const LambertParameters& p = s.lambert;
        status = Export_FromLatLonToLambert(longitude, latitude, s.ellipsoid, p.parallel1, p.parallel2,
                                            p.originLongitude, p.originLatitude, p.falseEasting, p.falseNorthing, &e,
                                            &n);
    }
    if (!usable(status, e, n)) return false;
    a = e;
    b = n;
    return true;
}

bool ConvertPointInverse(const ConversionSettings& s, double x, double y, double& a, double& b)
{
    a = b = 0.0;
    double latitude = 0.0, longitude = 0.0;
    int status = 1;
    if (s.projection == 0) {
        // Plane coordinates do not show their hemisphere by sign, so s.south is passed on as set.
        status = Export_DefenseFromMercToLatLon(s.polar ? 1 : 0, x, y, s.south, s.ellipsoid, s.zone, &latitude,
                                                &longitude);
    } else {
        const LambertParameters& p = s.lambert;
        status = Export_FromLambertToLatLon(x, y, s.ellipsoid, p.parallel1, p.parallel2, p.originLongitude,
                                            p.originLatitude, p.falseEasting, p.falseNorthing, &latitude, &longitude);
    }
    if (!usable(status, latitude, longitude)) return false;
    a = latitude;
    b = longitude;
    return true;
}

std::pair<std::string, std::string> ConvertTexts(const ConversionSettings& s, const std::string& first,
                                                 const std::string& second)
{
    double u = 0.0, v = 0.0, a = 0.0, b = 0.0;
    // Both texts must be numbers, or neither result is given; a half-converted pair never reaches
    // the output.
    if (!WholeNumber(first, u) || !WholeNumber(second, v)) return {"*", "*"};
    // Longitude and latitude beyond what they can be are no point on the ellipsoid.
    if (s.direction == 0 && (std::fabs(v) > 90.0 || std::fabs(u) > 360.0)) return {"*", "*"};
    // Going to the plane, the first text is the longitude and the second the latitude, so they are
    // swapped for ConvertPoint. Coming back, the results are latitude first, which matches the
    // "Lat", "Lon" order of NewColumnNames.
    const bool done = s.direction == 0 ? ConvertPoint(s, v, u, a, b) : ConvertPointInverse(s, u, v, a, b);
    if (!done) return {"*", "*"};
    return {FormatFixed(a, 6), FormatFixed(b, 6)};
}

std::string ConvertRecord(const ConversionSettings& s, std::string_view record, bool* converted)
{
    std::vector<std::string> fields;
    SplitLine(record, s.columnCount, fields);
    // A column outside the record yields an empty text instead of reading past the fields; the
    // string is static because a reference to it is returned.
    auto field = [&](std::int64_t c) -> const std::string& {
        static const std::string none;
        return c >= 0 && c < static_cast<std::int64_t>(fields.size()) ? fields[static_cast<std::size_t>(c)] : none;
    };
    auto results = ConvertTexts(s, field(s.first), field(s.second));
    if (converted) *converted = results.first != "*";
    std::string out;
    if (s.replace) {
        // Each result takes the place of the source in the same position, so on the way back the
        // first column, which held x, now holds the latitude.
        if (s.first >= 0 && s.first < static_cast<std::int64_t>(fields.size()))
            fields[static_cast<std::size_t>(s.first)] = results.first;
        if (s.second >= 0 && s.second < static_cast<std::int64_t>(fields.size()))
            fields[static_cast<std::size_t>(s.second)] = results.second;
        AppendTabbed(out, fields);
        return out;
    }
    const std::int64_t insertion = InsertionColumn(s);
    bool inserted = false;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        out += fields[c];
        out += '\t';
        // With fields a, b, c and sources 0 and 1 the record becomes a, b, the two results, c,
        // each followed by a tab.
        if (static_cast<std::int64_t>(c) == insertion) {
            out += results.first + '\t' + results.second + '\t';
            inserted = true;
        }
    }
    // The insertion column lies outside this record, so the pair goes to its end and is not lost.
    if (!inserted) out += results.first + '\t' + results.second + '\t';
    return out;
}

std::string RewriteHeaderLine(const ConversionSettings& s, std::string_view line)
{
    std::vector<std::string> fields;
    SplitLine(line, s.columnCount, fields);
    const auto names = NewColumnNames(s);
    const std::int64_t count = static_cast<std::int64_t>(fields.size());
    if (s.replace) {
        if (s.first >= 0 && s.first < count) fields[static_cast<std::size_t>(s.first)] = names.first;
        if (s.second >= 0 && s.second < count) fields[static_cast<std::size_t>(s.second)] = names.second;
    } else {
        // One past the insertion column, as in ConvertRecord, and held to the field count so that
        // the insert position stays valid on a short line.
        const std::int64_t at = std::min(InsertionColumn(s) + 1, count);
        fields.insert(fields.begin() + at, {names.first, names.second});
    }
    std::string out = "/";
    AppendTabbed(out, fields);
    return out;
}

ConversionResult WriteConversion(CXyzTextReader& reader, XyzOutput& out, const ConversionSettings& s,
                                 std::int64_t labelLine, const std::function<void(int)>& progress)
{
    ConversionResult result;
    // Only the PassOutcome part is assigned, so the counts the callback has gathered in result
    // during the pass survive.
    static_cast<PassOutcome&>(result) = WritePass(reader, out, progress,
                                                  [&](const std::string& line, std::int64_t number) {
                                                      // The record test comes before the label test: a
                                                      // data record on labelLine is converted and not
                                                      // rewritten as a heading.
                                                      if (Classify(line) == LineKind::Record) {
                                                          bool converted = false;
                                                          out.WriteLine(ConvertRecord(s, line, &converted));
                                                          ++result.records;
                                                          if (!converted) ++result.unconverted;
                                                      } else if (number == labelLine) {
                                                          out.WriteLine(RewriteHeaderLine(s, line));
                                                      } else {
                                                          out.WriteLine(line);
                                                      }
                                                      return true;
                                                  });
    return result;
}

}  // namespace xyz
