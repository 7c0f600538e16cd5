/*
 * Subtracts constants from chosen columns of a text file. WriteShift runs the lines through
 * WritePass; a data record goes through ShiftRecord and ShiftedText, and another kind of line is
 * written as it came.
 */
#include "ShiftColumn.h"

#include <cmath>
#include <cstdint>

#include "FileCutter.h"

namespace xyz {

double DefaultShift(const std::string& firstValue, int accuracy)
{
    const std::string integer = firstValue.substr(0, firstValue.find('.'));
    // For "654321.78" and accuracy 0, two of six digits are kept, so n is 4: 654321 becomes
    // 65.4321, is cut to 65 and grows back to 650000. With n at zero or below the loops do not
    // run, so a short number such as "5" is proposed whole.
    const int kept = accuracy == 0 ? 2 : accuracy == 1 ? 1 : 0;
    const std::int64_t n = static_cast<std::int64_t>(integer.size()) - kept;
    double x = LeadingNumber(integer);
    // A value that is no finite number proposes no shift.
    if (!std::isfinite(x)) return 0.0;
    for (std::int64_t i = 0; i < n; ++i) x *= 0.1;
    // Toward zero; within 64 bits that is the integer cut, beyond them the value is an integer already.
    x = std::fabs(x) < 9.2e18 ? static_cast<double>(static_cast<std::int64_t>(x)) : std::trunc(x);
    for (std::int64_t i = 0; i < n; ++i) x *= 10.0;
    return x;
}

std::string ShiftedText(const std::string& value, double shift, int accuracy)
{
    if (value.empty() || value == "*") return value;
    if (accuracy < 0 || accuracy > 2) return {};
    // The accuracy codes 0, 1 and 2 give 2, 1 and 0 decimals.
    return FormatFixed(LeadingNumber(value) - shift, 2 - accuracy);
}

std::string ShiftRecord(std::string_view record, const std::vector<ShiftSetting>& settings, std::int64_t columnCount)
{
    std::vector<std::string> fields;
    SplitLine(record, columnCount, fields);
    // Settings for columns outside the record are skipped; two for the same column would both
    // apply, one after the other.
    for (const ShiftSetting& s : settings)
        if (s.column >= 0 && s.column < columnCount) {
            auto& field = fields[static_cast<std::size_t>(s.column)];
            field = ShiftedText(field, s.shift, s.accuracy);
        }
    std::string out;
    AppendTabbed(out, fields);
    return out;
}

ShiftResult WriteShift(CXyzTextReader& reader, XyzOutput& out, const std::vector<ShiftSetting>& settings,
                       std::int64_t columnCount, const std::function<void(int)>& progress)
{
    return WritePass(reader, out, progress, [&](const std::string& line, std::int64_t) {
        if (Classify(line) == LineKind::Record)
            out.WriteLine(ShiftRecord(line, settings, columnCount));
        else
            out.WriteLine(line);
        return true;
    });
}

}  // namespace xyz
