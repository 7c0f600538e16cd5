#pragma once
// Elevation models in the GTOPO30 layout for the tests: samples written as signed 16-bit big-endian integers,
// rows from the north, with the header beside them that the model's readers (ours and GDAL's) take.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "kv/testing/temp_dir.h"

namespace demtest {

struct Tile {
    int rows = 60, cols = 80;
    double ulx = 10.004166666666667, uly = 49.995833333333333, dim = 0.0083333333333333;
};

// The model file (sample (r, c) is value(r, c)) and its header; returns the model's path.
inline std::string WriteTile(const std::string& name, const Tile& t, const std::function<int(int, int)>& value,
                             const std::string& extraHeader = {})
{
    std::string samples;
    samples.reserve(static_cast<std::size_t>(2) * t.rows * t.cols);
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value(r, c)));
            samples += static_cast<char>(v >> 8);
            samples += static_cast<char>(v & 0xff);
        }
    const std::string path = kvtest::TestPath(name + ".dem");
    kvtest::WriteBytes(path, samples);
    char header[512];
    std::snprintf(header, sizeof header,
                  "BYTEORDER      M\nLAYOUT       BIL\nNROWS         %d\nNCOLS         %d\nNBANDS        1\n"
                  "NBITS         16\nBANDROWBYTES  %d\nTOTALROWBYTES %d\nBANDGAPBYTES  0\nNODATA        -9999\n"
                  "PIXELTYPE     SIGNEDINT\nULXMAP        %.15g\nULYMAP        %.15g\nXDIM          %.15g\n"
                  "YDIM          %.15g\n",
                  t.rows, t.cols, 2 * t.cols, 2 * t.cols, t.ulx, t.uly, t.dim, t.dim);
    kvtest::WriteBytes(kvtest::TestPath(name + ".hdr"), header + extraHeader);
    return path;
}

}  // namespace demtest
