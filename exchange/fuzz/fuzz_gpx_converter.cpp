// The GPX converter on any bytes: the format checks, the point search and the XYZ text.
#include <cstdint>
#include <sstream>

#include "kv/exchange/gpx_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::string message;
    const int result = CGpxConverter().Convert(in, out, message);
    if (result == message.empty() ? 0 : 1) __builtin_trap();
    return 0;
}
