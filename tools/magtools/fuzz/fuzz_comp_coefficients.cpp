// The coefficient file of the magnetic compensation on any bytes: every heading the store keeps came from a
// header taken, and every stored coefficient is a finite number.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "CompCoefficients.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kvmag::CompCoefficients c = kvmag::ParseCompCoefficients(
        std::string_view(reinterpret_cast<const char*>(data), size));
    int used = 0;
    for (int set = 0; set < kMagSets; ++set) used += c.headings[set] != -1 ? 1 : 0;
    if (c.setsRead < used) __builtin_trap();
    for (double v : c.values)
        if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
