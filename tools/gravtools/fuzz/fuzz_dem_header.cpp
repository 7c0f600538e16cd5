// The elevation model reader on any bytes: a header (up to the first NUL byte), a region (the next 32 bytes, four
// doubles) and the samples (the rest). A header that passes gives a window inside the model, and the extraction
// of that window writes exactly the window's points.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "DemRegion.h"
#include "kv/core/KVFileUtil.h"

namespace {

std::string tempPath(const char* ext)
{
    return "/tmp/kvfuzz-dem-" + std::to_string(::getpid()) + ext;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const std::size_t headerSize = nul ? static_cast<const char*>(nul) - bytes : size;
    std::istringstream header(std::string(bytes, headerSize));
    const kvgrav::DemHeader h = kvgrav::ParseDemHeader(header);
    const kvgrav::DemModel model = kvgrav::ModelFromHeader(h);
    std::size_t at = headerSize + (nul ? 1 : 0);
    double corners[4] = {0, 0, 0, 0};
    if (size - at >= sizeof corners) {
        std::memcpy(corners, bytes + at, sizeof corners);
        at += sizeof corners;
    }
    const kvgrav::GeoRegion region{corners[0], corners[1], corners[2], corners[3]};
    kvgrav::DemWindow w;
    if (!h.layoutOk || !kvgrav::ModelUsable(model) || !kvgrav::CutWindow(model, region, w)) return 0;
    if (w.row0 < 0 || w.col0 < 0 || w.nLat < 1 || w.nLon < 1 || w.row0 + w.nLat > model.rows ||
        w.col0 + w.nLon > model.cols)
        __builtin_trap();
    if (w.Total() > 20000) return 0;
    const std::string dem = tempPath(".dem"), out = tempPath(".kvt");
    std::ofstream(dem, std::ios::binary).write(bytes + at, static_cast<std::streamsize>(size - at));
    kvgrav::DemExtractSettings s;
    s.demPath = dem;
    s.outputPath = out;
    s.model = model;
    s.region = region;
    if (kvgrav::ExtractDemRegion(s).status == KVToolStatus::Done) {
        CKVFileUtil f;
        if (!f.SetFileName(out, SVY_READ_ONLY, nullptr) || f.GetTotalLocationNum(0) != w.Total()) __builtin_trap();
        f.CloseCurFile();
    }
    ::unlink(dem.c_str());
    ::unlink(out.c_str());
    return 0;
}
