#pragma once
// Elevation models in the GTOPO30 layout: a ".dem" raster of signed 16-bit big-endian samples, rows from the
// north, west to east within a row, with a ".hdr" text header beside it. The region of a model that covers a
// geographic region is cut out, snapped outward to model nodes, and written as one line of points (longitude,
// latitude, elevation) into a survey file, a new one or an existing one the line is appended to.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "kv/tool_run.h"

namespace kvgrav {

// What a header says. Fields it does not hold stay 0; layoutOk is false when it names another layout than
// big-endian (BYTEORDER M), 16 bits (NBITS 16) and one band (NBANDS 1).
struct DemHeader {
    std::int64_t rows = 0, cols = 0;
    double ulx = 0, uly = 0, xdim = 0, ydim = 0;
    bool layoutOk = true;
};
// Reads a header: each line upper-cased and split at blanks and tabs; a line whose first part is exactly a
// keyword and that has a value sets that field.
DemHeader ParseDemHeader(std::istream& in);
// The header beside a model file: its extension replaced by ".hdr", or ".hdr" appended when it has none.
std::string DemHeaderPath(const std::string& demPath);

// The model's size and the extents of its nodes (decimal degrees).
struct DemModel {
    std::int64_t rows = 0, cols = 0;
    double minLon = 0, maxLon = 0, minLat = 0, maxLat = 0;
};
DemModel ModelFromHeader(const DemHeader& header);
// At least 2 rows and columns (and no more than 2^31 - 1 of either), extents that are numbers and spans of at
// least 0.0001 degrees.
bool ModelUsable(const DemModel& model);

struct GeoRegion {
    double minLon = 0, maxLon = 0, minLat = 0, maxLat = 0;
};
bool Overlaps(const DemModel& model, const GeoRegion& region);

// The nodes cut out: rows row0 .. row0 + nLat - 1 from the top, columns col0 .. col0 + nLon - 1 from the west;
// point (r, c) lies at longitude left + c dLon, latitude top - r dLat.
struct DemWindow {
    std::int64_t row0 = 0, col0 = 0, nLat = 0, nLon = 0;
    double top = 0, left = 0, dLat = 0, dLon = 0;
    std::int64_t Total() const { return nLat * nLon; }
    double Longitude(std::int64_t c) const { return left + static_cast<double>(c) * dLon; }
    double Latitude(std::int64_t r) const { return top - static_cast<double>(r) * dLat; }
};
// The window over the region, snapped outward to model nodes and clipped to the model; false when they do not
// overlap. The same integers place the window's edges and its first row and column.
bool CutWindow(const DemModel& model, const GeoRegion& region, DemWindow& window);

// The most points one extraction writes: a whole model tile of 4800 x 6000 nodes fits, a header of absurd size
// over a small file does not run until the disk is full.
constexpr std::int64_t kMaxDemPoints = 30000000;

struct DemExtractSettings {
    std::string demPath, outputPath;
    bool append = false;
    DemModel model;
    GeoRegion region;
    std::string refusedOutput;  // the open session's own file, never written here
};
struct DemExtractResult {
    KVToolStatus status = KVToolStatus::Refused;
    // The file channels of Longitude, Latitude and Elevation in the file written.
    int lonChannel = -1, latChannel = -1, elevChannel = -1;
    DemWindow window;
};
// Cuts the window out and writes it, with the messages of each refusal. The output is written beside itself
// and renamed over it only once complete; a model that cannot be read, a write that fails (its message names the
// file and the cause) or a stop through progress (Cancelled) leaves the output as it was. A window of more than
// kMaxDemPoints points is refused before anything is written.
// stage, when given, hears the status text of each channel written ("Export Longitude", "Export Latitude", "Read
// DEM and dump data").
DemExtractResult ExtractDemRegion(const DemExtractSettings& settings, const KVToolProgress& progress = {},
                                  const std::function<void(const std::string&)>& stage = {});

}  // namespace kvgrav
