// libFuzzer target: records of any bytes through the column tools' record builders, in memory: the run
// filler of the interpolation gathering one column line by line, the shift of a record, and the conversion of
// a record and of a label line, with settings taken from the first bytes.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ColumnInterpolation.h"
#include "CoordConversion.h"
#include "ShiftColumn.h"
#include "XyzText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    const std::uint8_t* s = data;
    const std::int64_t columns = 1 + s[0] % 12;
    const std::int64_t column = s[1] % (columns + 1);  // one past the last: the field is empty
    xyz::ConversionSettings conversion;
    conversion.direction = s[2] & 1;
    conversion.projection = (s[2] >> 1) & 1;
    conversion.polar = (s[2] >> 2) & 1;
    conversion.south = (s[2] >> 3) & 1;
    conversion.eastWest = (s[2] >> 4) & 1 ? -1 : 1;
    conversion.replace = (s[2] >> 5) & 1;
    conversion.zone = 1 + s[3] % 60;
    conversion.ellipsoid = s[4] % 30;  // codes beyond the table too
    conversion.first = s[5] % columns;
    conversion.second = s[6] % columns;
    conversion.columnCount = columns;
    conversion.lambert = {static_cast<double>(s[7]) * 1000.0, 0.0, 23.0, -96.0, 45.0, (s[7] & 1) ? 33.0 : -33.0};
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

    std::vector<double> values;
    xyz::RunFiller filler([&](double v) { values.push_back(v); });
    std::vector<std::string> fields;
    std::vector<xyz::ShiftSetting> shifts;
    std::size_t records = 0, at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        at = end + 1;
        xyz::UpperCase(line);
        if (xyz::Classify(line) != xyz::LineKind::Record) {
            filler.Close();
            (void)xyz::RewriteHeaderLine(conversion, line);
            // A header's first field becomes a shift setting of its own.
            xyz::SplitLine(line, 1, fields);
            shifts.push_back({static_cast<std::int64_t>(shifts.size()) % (columns + 2) - 1,
                              xyz::LeadingNumber(fields[0]), static_cast<int>(shifts.size() % 4)});
            (void)xyz::DefaultShift(fields[0], static_cast<int>(shifts.size() % 3));
            continue;
        }
        ++records;
        xyz::SplitLine(line, columns, fields);
        filler.Field(column < columns ? std::string_view(fields[static_cast<std::size_t>(column)])
                                      : std::string_view{});
        (void)xyz::ShiftRecord(line, shifts, columns);
        (void)xyz::ConvertRecord(conversion, line);
    }
    filler.Close();
    // Every record gave exactly one value.
    if (values.size() != records) __builtin_trap();
    return 0;
}
