#pragma once
// Pieces shared by every routine of the library: 3-vectors, the missing-value mark, the status texts and the
// single-precision literals that several formulas widen to double.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kv/missing.h"
#include "kv/numeric/constants.h"

namespace kvgrav {

using Vec3 = std::array<double, 3>;

using kv::kMissing;
constexpr double kDegToRad = kvnum::kPi / 180.0;

// A single-precision literal used in double arithmetic (the value is the float nearest to the decimal).
constexpr double Widen(float v)
{
    return static_cast<double>(v);
}

inline Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}
inline Vec3 Load(const double* p)
{
    return {p[0], p[1], p[2]};
}

// Sends a text through the library's status channel, or into the capture that the current thread has set.
void Say(const char* text);
inline void Say(const std::string& text)
{
    Say(text.c_str());
}

// While it lives, the texts of the current thread go into a list instead of the channel: the parallel station
// loop collects each station's texts and hands them to the calling thread, which sends them in order.
class TextCapture {
public:
    explicit TextCapture(std::vector<std::string>& sink);
    ~TextCapture();
    TextCapture(const TextCapture&) = delete;
    TextCapture& operator=(const TextCapture&) = delete;

private:
    std::vector<std::string>* m_previous;
};

// Truncation towards zero into a 64-bit index; values beyond any grid (and NaN) give a far negative index
// that every window test refuses.
inline std::int64_t TruncIndex(double v)
{
    if (!(std::fabs(v) < 4e18)) return INT64_MIN / 4;
    return static_cast<std::int64_t>(v);
}

}  // namespace kvgrav
