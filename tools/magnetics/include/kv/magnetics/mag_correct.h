#pragma once
// MagCorrect: heading-dependent compensation of magnetometer (sensor) readings from the direction of the field
// measured by a three-component fluxgate, the heading of a survey line from its coordinates, and the end
// points of a straight-line trend. Every call works on its own arguments alone (no state is kept between
// calls), so calls may run on several threads at once.
#include "kv/export.h"

// The coefficient block handed to the compensation: [sensor][heading set][term], laid out as
// coefficients[(sensor * kMagSets + set) * kMagTerms + term].
constexpr int kMagSensors = 10;
constexpr int kMagSets = 6;
constexpr int kMagTerms = 24;

// Term numbers within a set.
enum MagTerm {
    MagXS = 0,
    MagYS = 1,
    MagZS = 2,
    MagZ2 = 3,
    MagXY = 4,
    MagXZ = 5,
    MagY2 = 6,
    MagYZ = 7,
    MagDZZ = 8,
    MagDXY = 9,
    MagDXZ = 10,
    MagDYX = 11,
    MagDYY = 12,
    MagDYZ = 13,
    MagDZX = 14,
    MagDZY = 15,
    MagX2 = 16,
    MagDXX = 17
};

extern "C" {
// Compensates n locations of sensorCount sensors (at most 10) flown with one heading (degrees). The set whose
// heading (setHeadings[0..5], negative = unused) is nearest to it, with 360-degree wrap and the lower set on
// a tie, gives the coefficients (set 0 when no set is used). Each location takes the direction cosines of its
// fluxgate vector; a location with zero field keeps the direction of the location before it. Results are
// 1e30 for missing sensor values, for every location when the heading lies outside 0..359, and for the
// locations before the first non-zero fluxgate vector of the call. Mode 1 adds back to each sensor the mean
// of its removed correction (keeps its level). Nothing happens for n <= 0.
KV_EXPORT void Export_MagneticCompCorrection_KV_Tool(int mode, double* X, double* Y, double* Z, double** sensors, int n,
                                                     int sensorCount, double* coefficients, int* setHeadings,
                                                     int heading, double** results);
// The bearing (degrees clockwise from +y) of the mean unit step between consecutive valid points; angle is
// left as it was for fewer than two points or no direction.
KV_EXPORT void Export_Angle_Remove_Linear_Trend(double* x, double* y, int n, double* angle);
// The first and last point of the least-squares line y = c0 + c1 x through the valid pairs (repeated x values
// counted by their mean y); with fewer than two distinct x values the line is level at the mean y.
// Nothing is written when no pair is valid.
KV_EXPORT void Export_Remove_Linear_Trend(double* x, double* y, int n, double* x0, double* y0, double* x1, double* y1);
}
