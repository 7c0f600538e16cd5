#pragma once
// The coefficient file of the magnetic compensation, read into the coefficient store of MagCorrect.
//
// Tokens are separated by blanks, commas and tabs; lines may be of any length. A header line is any line holding
// "Ang": a word, the set number (0..5), a word, the number of coefficient columns c (one per sensor, 1..10), a
// word and the heading of the set in whole degrees. The line after a header holds one integer, which must not be
// 0 for the set's data lines to be taken. A data line is c numbers (sensor 1..c) and a term name (XS, YS, ZS, Z2,
// XY, XZ, Y2, YZ, DZZ, DXY, DXZ, DYX, DYY, DYZ, DZX, DZY, X2, DXX, in any case). Empty lines and lines with an
// unknown or no term are skipped; a line with fewer than c finite numbers, a line before the first header and a 0
// after a header end the reading. A header without its six items, or with a set or a column count outside the
// store, is skipped with its data lines. A set seen twice overwrites.
#include <string>
#include <string_view>

#include "kv/magnetics/mag_correct.h"

namespace kvmag {

struct CompCoefficients {
    double values[kMagSensors * kMagSets * kMagTerms] = {};  // [sensor][set][term]
    int headings[kMagSets] = {-1, -1, -1, -1, -1, -1};  // -1: the set is unused
    int setsRead = 0;  // headers taken into the store

    double& at(int sensor, int set, int term) { return values[(sensor * kMagSets + set) * kMagTerms + term]; }
    double at(int sensor, int set, int term) const { return values[(sensor * kMagSets + set) * kMagTerms + term]; }
};

CompCoefficients ParseCompCoefficients(std::string_view text);

// The term number of a name (any case); -1 for an unknown one.
int CompTermNumber(std::string_view name);

}  // namespace kvmag
