// The IPR_12 reader on any bytes: the header check, the header pass and the record rows.
#include <cstdint>
#include <sstream>

#include "kv/exchange/ipr_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::string message;
    const int result = CIpr12DumpReader().Convert(in, out, message);
    if (result == message.empty() ? 0 : 1) __builtin_trap();
    return 0;
}
