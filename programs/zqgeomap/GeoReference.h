#pragma once
// The georeferencing arithmetic of the map viewer, over plain values: the affine fit of control points, the
// sizing and the forward pixel mapping of a north-up resampling, and the provisional extent derived from the
// points. The document calls these; the tests call them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A control point: a pixel of the raster (row 0 at the top) and the map coordinates given for it.
struct RegisteredPoint {
    std::int32_t column = 0;
    std::int32_t row = 0;
    double X = 0;
    double Y = 0;
    bool operator==(const RegisteredPoint&) const = default;
};

// map X = x[0] + x[1] column + x[2] row; map Y = y[0] + y[1] column + y[2] row.
struct AffineCoefficients {
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
};

// Solves the 3 x 3 system a s = b by Gauss-Jordan elimination with full pivoting; b receives s. A singular
// system gives values that are not finite.
void SolveFullPivot3(const double a[3][3], double b[3]);

// The least-squares fit of map X and map Y as affine functions of the pixel position (through the normal
// equations); exact for three points in general position.
AffineCoefficients FitAffine(const std::vector<RegisteredPoint>& points);

// What a resampling makes: the whole-unit bounds of the mapped raster, the cell size and the new size.
struct ResamplePlan {
    bool ok = false;
    std::string message;  // the refusal shown to the user when !ok
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    float cell = 0;
    std::int64_t width = 0, height = 0;
};

// The largest raster a resampling makes.
constexpr std::int64_t kMaxResamplePixels = 100000000;

constexpr const char* kWrongParametersMessage = "Wrong convertion parameters were determined";
constexpr const char* kTooBigMessage =
    "The size of new file is too big.\nIt cannot be created.\nPlease save the image data.\nThank you.";

// The plan for a source of width x height pixels; modifyMode takes a cell of 1 map unit. Refuses (with the
// message to show) coefficients that map a corner to no finite 32-bit value, a cell that is 0 or not a number,
// an empty range along either axis, and more than kMaxResamplePixels.
ResamplePlan PlanResample(const AffineCoefficients& c, std::int64_t width, std::int64_t height, bool modifyMode);

// half-up rounding: floor(v) when the fraction is below 0.5, else ceil(v).
double RoundHalfUp(double v);

// Paints every source pixel (rows of 0x00RRGGBB, top down, source width x height) at its mapped target pixel of
// a target of plan.width x plan.height, which the caller has filled; the last painter wins and targets outside
// are skipped. progress, when set, hears each source row.
void MapPixels(const AffineCoefficients& c, const ResamplePlan& plan, const std::uint32_t* source, std::int64_t width,
               std::int64_t height, std::uint32_t* target, const std::function<void(std::int64_t row)>& progress = {});

// The provisional georeference of a width x height raster from its points.
struct PointExtent {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool georeferenced = false;
};
PointExtent EstimateExtent(const std::vector<RegisteredPoint>& points, int width, int height);

// The largest zoom for a raster: no zoomed coordinate beyond 32767.
float MaxZoomFor(int width, int height);
