// The Geosoft grid reader on any bytes: the header checks, then, for a header that passes, the nodes from the
// values (the file's own length bounds what is made).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GridFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvgrid::GeosoftHeader h;
    if (!kvgrid::ReadGeosoftHeader(data, size, static_cast<std::int64_t>(size), h).empty()) return 0;
    const std::int64_t bytes = kvgrid::GeosoftValueBytes(h);
    if (bytes + static_cast<std::int64_t>(kvgrid::kGeosoftHeaderSize) > static_cast<std::int64_t>(size))
        __builtin_trap();
    const auto count = static_cast<std::size_t>(std::int64_t(h.ne) * h.nv);
    std::vector<double> x(count), y(count), z(count);
    kvgrid::DecodeGeosoftNodes(h, data + kvgrid::kGeosoftHeaderSize, x.data(), y.data(), z.data());
    for (double v : z)
        if (v != v) __builtin_trap();  // never a value that is not a number
    return 0;
}
