#pragma once
// The georeferencing side files as texts: the one-line ".map" file, world files and MapInfo TAB files, and the
// names of side files beside a raster. Numbers are written with "%f" in the C locale.
#include <cstddef>
#include <string>

#include "kv/imaging/zqimage.h"

namespace kvimaging {

// A path's folder (up to and including the last "/", empty when none), its title (the file name without the
// extension) and its extension (after the last "." of the file name, empty when none).
struct PathParts {
    std::string folder, title, ext;
};
PathParts SplitPath(const std::string& path);
// The file name of a path: after the last "/" (and, for paths read from files, the last "\").
std::string FileNameOf(const std::string& path, bool windowsToo = false);
std::string Lower(std::string text);
std::string Upper(std::string text);
bool IsRegularFile(const std::string& path);

// A side file holds a few lines: a larger one is refused as damaged, unread.
constexpr std::size_t kSideFileLimit = std::size_t(1) << 20;
// Edges from this magnitude up lie off any map (the viewers keep them in single precision).
constexpr double kSideFileCoordinateLimit = 1e15;
// Why an extent read from a side file cannot be a georeference (an edge off any map, the right edge not right of
// the left, the top not above the bottom); null when it can.
const char* ExtentProblem(const MapInfo& info);

std::string FormatMapLine(const MapInfo& info);
// The first line of a ".map" file: seven fields (kind, x0, y0, x1, y1, scale, raster) or five (x0, y0, x1, y1,
// raster; scale 1, kind kept). False and info untouched for anything else.
bool ParseMapText(const std::string& text, MapInfo& info);

// The world file of a raster: jpg gives jgw, tiff tiffw.
std::string WorldFileName(const std::string& raster);
std::string FormatWorldFile(const MapInfo& info, int width, int height);
// A, E, C and F of a world file's first six lines; false unless each of them is one finite number.
bool ParseWorldText(const std::string& text, double& a, double& e, double& c, double& f);

std::string TabFileName(const std::string& raster);
// The CoordSys line of a TAB file for info's projection (info.projection), a non-earth system in metres when it
// is not known.
std::string TabCoordSys(const MapInfo& info);
std::string FormatTab(const MapInfo& info, const std::string& rasterName, int width, int height);
// The raster name and the four edges of a TAB file; false and info untouched without a File line with its name
// in quotes, when the control points do not set all four edges, or when a point's numbers do not read.
bool ParseTabText(const std::string& text, MapInfo& info, std::string& rasterName);

}  // namespace kvimaging
