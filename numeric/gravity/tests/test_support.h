#pragma once
// Helpers shared by the GravReduce tests: an independent closed form of the rectangular prism and a channel
// window that keeps the texts it receives.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kv/numeric/status_channel.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace gravtest {

// The gravitational factor the library uses, a single-precision constant.
// Tolerance of the exact geometric checks, and pi.
inline constexpr double kTol = 1e-10;
inline const double kPi = std::acos(-1.0);

inline const double kG = static_cast<double>(6.67e-6f);

// Vertical attraction (mGal, positive towards mass above) at the origin of the box [x1, x2] x [y1, y2] x
// [z1, z2] of density rho (kg/m3), z up: the eight-corner closed form of the volume integral of z / r^3.
inline double BoxAttraction(double x1, double x2, double y1, double y2, double z1, double z2, double rho)
{
    auto f = [](double x, double y, double z) {
        const double r = std::sqrt(x * x + y * y + z * z);
        double v = 0;
        if (x != 0 && y + r != 0) v += x * std::log(y + r);
        if (y != 0 && x + r != 0) v += y * std::log(x + r);
        if (z != 0) v -= z * std::atan(x * y / (z * r));
        return -v;
    };
    double sum = 0;
    const double xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const double sign = ((i + j + k) % 2 == 1) ? 1.0 : -1.0;
                sum += sign * f(xs[i], ys[j], zs[k]);
            }
    return kG * rho * sum;
}

// Registers a recording window with this library's status channel for the lifetime of the object.
class ChannelWindow {
public:
    ChannelWindow()
    {
        m_target.TextParams(UM_TEXT, false, true);
        kvstatus::Init(&m_target, "");
    }
    ~ChannelWindow() { kvstatus::Init(&Sink(), ""); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : m_target.Messages(UM_TEXT)) out.push_back(m.lText);
        return out;
    }
    void Clear() { m_target.Clear(); }

private:
    // Takes the texts sent after this window is gone.
    struct Discard : KVMessageTarget {
        LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
        bool Post(UINT, WPARAM, LPARAM) override { return true; }
    };
    static Discard& Sink()
    {
        static Discard sink;
        return sink;
    }
    kvtest::RecordingTarget m_target;
};

}  // namespace gravtest
