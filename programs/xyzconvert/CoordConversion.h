#pragma once
// The coordinate conversion tool's work without its dialog: a pair of columns converted between longitude and
// latitude and UTM (or polar stereographic) or Lambert conformal conic coordinates on one of the 26 built-in
// ellipsoids, the results added as two new columns after the source columns or put in their place.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "XyzOutput.h"
#include "XyzTextReader.h"

namespace xyz {

// The ellipsoids in list order; the projection library's code of each is its position + 1.
extern const std::array<const char*, 26> kEllipsoidNames;
inline constexpr int kWgs84Position = 21;

// The six parameters of a Lambert conformal conic projection, angles in signed degrees (negative south or
// west), parallel 1 the northern, parallel 2 the southern standard parallel.
struct LambertParameters {
    double falseEasting = 0.0, falseNorthing = 0.0;
    double originLatitude = 0.0, originLongitude = 0.0;
    double parallel1 = 0.0, parallel2 = 0.0;
};
// Whether the parameters can be converted with: angles in range and the two parallels different.
bool LambertParametersUsable(const LambertParameters& p);

struct ConversionSettings {
    int direction = 0;  // 0 longitude/latitude to projected, 1 projected to longitude/latitude
    int projection = 0;  // 0 UTM, 1 Lambert conformal conic
    int zone = 17, centralMeridian = 279;
    bool polar = false;
    int south = 0;  // 1: the southern hemisphere
    int eastWest = 1;  // -1: west
    int ellipsoid = kWgs84Position + 1;  // the library's code
    LambertParameters lambert;
    bool replace = false;  // put the results in place of the source columns
    std::int64_t first = 0;  // longitude or X column
    std::int64_t second = 1;  // latitude or Y column
    std::int64_t columnCount = 0;
};

// The names of the two result columns: "Lat"/"Lon" back to geographic, else "UTM_X"/"UTM_Y" or "X"/"Y".
std::pair<std::string, std::string> NewColumnNames(const ConversionSettings& s);
// The column after which Add puts the results: the larger of the two source columns.
std::int64_t InsertionColumn(const ConversionSettings& s);

// One point to projected coordinates (easting, northing) or back (latitude, longitude). UTM takes the
// magnitudes with the hemisphere flags; a negative latitude is southern and a negative longitude western
// whatever the flags say. False when the library cannot convert the point.
bool ConvertPoint(const ConversionSettings& s, double latitude, double longitude, double& a, double& b);
bool ConvertPointInverse(const ConversionSettings& s, double x, double y, double& a, double& b);

// The two result texts of a pair of source texts ("%f"), both "*" when either source is no number, a latitude
// lies beyond 90 or a longitude beyond 360 degrees, or the point cannot be converted.
std::pair<std::string, std::string> ConvertTexts(const ConversionSettings& s, const std::string& first,
                                                 const std::string& second);
// A data record with the results added or put in place, every field followed by a tab.
// converted, when given, hears whether the results are numbers.
std::string ConvertRecord(const ConversionSettings& s, std::string_view record, bool* converted = nullptr);
// The label line: "/" and every label followed by a tab, the result names added or put in place.
std::string RewriteHeaderLine(const ConversionSettings& s, std::string_view line);

struct ConversionResult : PassOutcome {
    std::int64_t records = 0;
    std::int64_t unconverted = 0;  // records whose results are "*"
};

// Writes the converted file of the reader's file to out, which is open; the line of file line number labelLine
// (-1: none) is rewritten as the labels. Committed only when the pass went through.
ConversionResult WriteConversion(CXyzTextReader& reader, XyzOutput& out, const ConversionSettings& s,
                                 std::int64_t labelLine, const std::function<void(int)>& progress = {});

}  // namespace xyz
