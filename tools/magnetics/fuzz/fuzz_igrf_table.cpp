// The coefficient table reader of the field model on any bytes. The reader is compiled here with the rest of its
// file, whose table it fills; what it accepts must be a table the synthesis can use.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "../src/field_model.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Table t;
    if (!ReadTable(in, t)) return 0;
    if (t.degree < 1 || t.degree > kMaxDegree || t.epochs.empty() || t.coefficients.size() != t.epochs.size())
        __builtin_trap();
    if (!(t.first <= t.last) || !std::isfinite(t.first) || !std::isfinite(t.last)) __builtin_trap();
    for (std::size_t k = 1; k < t.epochs.size(); ++k)
        if (!(t.epochs[k] > t.epochs[k - 1])) __builtin_trap();
    for (const auto& epoch : t.coefficients)
        for (double v : epoch)
            if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
