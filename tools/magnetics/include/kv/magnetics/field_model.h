#pragma once
// FieldModel: the main geomagnetic field of the International Geomagnetic Reference Field at a location,
// height and date. The Gauss coefficients (Schmidt semi-normalised, to degree 13) are read at the first call
// from the coefficient table "IGRF14.SHC" in the program's data folder, share/kavrel/igrf beside the folder
// that holds this library; they are interpolated linearly between the epochs of the table, whose last
// column carries the secular variation of the last model.
#include "kv/export.h"

// The result record. Every field is 1e30 when the location, height or date is outside the model's range or
// the coefficients could not be read.
struct BFieldBlock {
    float totalIntensity;  // F, nT
    float declination;  // D, degrees east of north
    float inclination;  // I, degrees below the horizontal
    float horizontal;  // H, nT
    float north;  // X, nT
    float east;  // Y, nT
    float down;  // Z, nT
};

// Answers of FieldModelStatus.
constexpr int kFieldModelLoaded = 1;  // the coefficient table was read
constexpr int kFieldModelMissing = 0;  // no readable file at the path
constexpr int kFieldModelInvalid = -1;  // the file is not a coefficient table

extern "C" {
// frame 1: geodetic (WGS84) colatitude and height above mean sea level, taken as the ellipsoid; the
// components are given in the geodetic frame. frame 2: geocentric colatitude and altitude above the sphere
// of 6371.2 km. colatitude 0..180 and longitude (east positive, -360..360) in degrees, altitude -1..1000 km,
// the date as year, month and day (1900-01-01 .. 2030-01-01). The fifth argument is not used.
KV_EXPORT void IncDecUpdated(int frame, int year, int month, int day, int unused, float colatitude, float longitude,
                             float altitude, BFieldBlock* result);
// Whether the coefficient table was found (one of the answers above, reading it first when needed); path, when
// not null, receives the file looked for (truncated to size - 1 characters and terminated).
KV_EXPORT int FieldModelStatus(char* path, int size);
}
