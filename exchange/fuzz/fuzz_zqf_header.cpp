// The ZQF header parser on any bytes: channel lines, type codes, sample counts and the interpolation count.
#include <cstdint>
#include <string>

#include "kv/exchange/zqf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZqfFileRead reader;
    std::string message;
    const int channels = reader.ParseHeader(std::string_view(reinterpret_cast<const char*>(data), size), message);
    if ((channels > 0) == !message.empty()) __builtin_trap();
    if (channels > 0 && (reader.RecordLength() < 1 || reader.InterpolationCount() < 1 ||
                         reader.InterpolationCount() > CZqfFileRead::kMaxInterpolation))
        __builtin_trap();
    for (int c = 0; c < channels; ++c)
        if (reader.Channels()[static_cast<std::size_t>(c)].width < 1) __builtin_trap();
    return 0;
}
