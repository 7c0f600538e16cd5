// The side-file parsers on any bytes: the first byte picks the ".map" line, the world file or the TAB file, the rest
// is the file's text. What a parser accepts must be what its readers may rely on, and the extent check must agree
// with the extent. The parsers are compiled here with their own source file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "../zqimage/georef_files.cpp"

namespace {
bool finite(const MapInfo& m)
{
    return std::isfinite(m.x0) && std::isfinite(m.y0) && std::isfinite(m.x1) && std::isfinite(m.y1) &&
           std::isfinite(m.scale);
}

void checkExtent(const MapInfo& m)
{
    const bool sound = m.x1 > m.x0 && m.y1 > m.y0 && std::fabs(m.x0) < kvimaging::kSideFileCoordinateLimit &&
                       std::fabs(m.x1) < kvimaging::kSideFileCoordinateLimit &&
                       std::fabs(m.y0) < kvimaging::kSideFileCoordinateLimit &&
                       std::fabs(m.y1) < kvimaging::kSideFileCoordinateLimit;
    if (sound != (kvimaging::ExtentProblem(m) == nullptr)) __builtin_trap();
    // A sound extent has a finite, positive width and height.
    if (sound && !(std::isfinite(m.x1 - m.x0) && m.x1 - m.x0 > 0 && std::isfinite(m.y1 - m.y0) && m.y1 - m.y0 > 0))
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    MapInfo m;
    m.kind = -9;
    m.rasterFile = "marked";
    switch (data[0] % 3) {
    case 0:
        if (kvimaging::ParseMapText(text, m)) {
            if (!finite(m) || m.rasterFile.find(';') != std::string::npos) __builtin_trap();
            checkExtent(m);
        } else if (m.kind != -9 || m.rasterFile != "marked") {
            __builtin_trap();  // a refused line leaves the record as it was
        }
        break;
    case 1: {
        double a = 0, e = 0, c = 0, f = 0;
        if (kvimaging::ParseWorldText(text, a, e, c, f)) {
            if (!std::isfinite(a) || !std::isfinite(e) || !std::isfinite(c) || !std::isfinite(f)) __builtin_trap();
            // The extent the reader makes of them for a raster of 400 x 300 pixels.
            MapInfo w;
            w.x0 = c, w.x1 = c + 400 * a, w.y1 = f, w.y0 = f + 300 * e;
            checkExtent(w);
        }
        break;
    }
    default: {
        std::string name = "kept";
        if (kvimaging::ParseTabText(text, m, name)) {
            if (!finite(m) || m.scale != 1.0) __builtin_trap();
            checkExtent(m);
        } else if (name != "kept" || m.rasterFile != "marked") {
            __builtin_trap();
        }
    }
    }
    return 0;
}
