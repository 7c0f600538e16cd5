#pragma once
// The Shift Column Data tool's work without its dialog: a constant subtracted from chosen columns (large map
// coordinates, typically) and the rest written with the decimals of the chosen accuracy, every other field
// copied.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "XyzOutput.h"
#include "XyzTextReader.h"

namespace xyz {

// Accuracies: 0 for 0.01 m, 1 for 0.1 m, 2 for 1 m.
inline const std::vector<std::string> kAccuracyTexts = {"0.01 m", "0.1 m", "1 m"};

struct ShiftSetting {
    std::int64_t column = 0;
    double shift = 0.0;
    int accuracy = 0;
};

// The proposed shift of a column whose first value is firstValue: the leading two digits (0.01 m), one digit
// (0.1 m) or none (1 m) of its integer part kept, the rest zeroed; a minus sign counts as a digit.
double DefaultShift(const std::string& firstValue, int accuracy);
// The shifted value with the accuracy's decimals; an empty text or "*" stays as it is, an accuracy out of
// range gives an empty text.
std::string ShiftedText(const std::string& value, double shift, int accuracy);
// A data record split into columnCount fields, the settings' columns shifted, every field followed by a tab.
std::string ShiftRecord(std::string_view record, const std::vector<ShiftSetting>& settings, std::int64_t columnCount);

using ShiftResult = PassOutcome;

// Writes the shifted file of the reader's file to out, which is open; committed only when the pass went
// through.
ShiftResult WriteShift(CXyzTextReader& reader, XyzOutput& out, const std::vector<ShiftSetting>& settings,
                       std::int64_t columnCount, const std::function<void(int)>& progress = {});

}  // namespace xyz
