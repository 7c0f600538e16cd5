// The Geosoft grid read the document makes, on any bytes given as a file: header checks, the memory worked out,
// the node arrays made and filled from the values. Every node of a grid it reads lies on the map (X and Y finite
// and within the coordinate limit) and holds a value or the blank, and the grid it describes is finite.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("geosoft", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const kvgrid::GeosoftGrid g = kvgrid::ReadGeosoftGrid(path);
    if (g.outcome != kvgrid::GeosoftGrid::Read) {
        if (g.x || g.y || g.z) __builtin_trap();  // nothing is kept of a read that failed
        return 0;
    }
    const kvgrid::GeosoftHeader& h = g.header;
    if (g.count != std::int64_t(h.ne) * h.nv || g.count < 4 || !g.x || !g.y || !g.z) __builtin_trap();
    if (std::int64_t(kvgrid::kGeosoftHeaderSize) + kvgrid::GeosoftValueBytes(h) > std::int64_t(size)) __builtin_trap();
    for (std::int64_t k = 0; k < g.count; ++k) {
        if (!(std::fabs(g.x[k]) < kvgrid::kCoordinateLimit) || !(std::fabs(g.y[k]) < kvgrid::kCoordinateLimit))
            __builtin_trap();
        if (!(std::fabs(g.z[k]) <= kvgrid::kBlank)) __builtin_trap();  // never a value that is not a number
    }
    const kvgrid::GridDescription d = kvgrid::GeosoftDescription(h);
    for (double v : {d.uMin, d.uMax, d.vMin, d.vMax, d.xCenter, d.yCenter, static_cast<double>(d.angle)})
        if (!std::isfinite(v)) __builtin_trap();
    if (!(d.uMax > 0) || !(d.vMax > 0)) __builtin_trap();
    return 0;
}
