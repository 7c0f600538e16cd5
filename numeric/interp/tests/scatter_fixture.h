#pragma once
// Fixtures of the ScatterFit tests: the status texts the library sends, a plane gridded through the front end, and
// Franke's test function.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kv/interp/scatter_fit.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace scatterfit_test {

// Catches the status texts. The library keeps the last window it was given, so the target must outlive every later
// call: use the one of StatusTarget.
struct Recorder : kvtest::RecordingTarget {
    Recorder() { TextParams(UM_TEXT, false, true); }
    // The texts in order, without the blanks that pad each line.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& m : Messages(UM_TEXT)) {
            std::string s = m.lText;
            while (!s.empty() && s.back() == ' ') s.pop_back();
            t.push_back(s);
        }
        return t;
    }
};

// The process's target, emptied.
inline Recorder& StatusTarget()
{
    static Recorder r;
    r.Clear();
    return r;
}

// Grids n points of a plane (values spanning about 50) with the method onto a grid turned by 30 degrees, checks every
// node against the plane within 1e-5 of that span and that status stays untouched; returns the status texts.
inline std::vector<std::string> ExpectPlaneOnTurnedGrid(int method, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(1000.0f, 2000.0f);
    auto plane = [](double px, double py) {
        return 50.0 + 0.02 * px - 0.03 * py;
    };
    std::vector<float> x, y, z, v;
    for (int i = 0; i < n; ++i) {
        x.push_back(d(rng)), y.push_back(d(rng)), z.push_back(0.0f);
        v.push_back(float(plane(x.back(), y.back())));
    }
    OutputGrid g{-600, 600, -500, 500, 1500, 1500, 30, 13, 11};
    std::vector<float> out(13 * 11, -7.0f);
    float level = 0;
    int status = -99;
    Recorder& r = StatusTarget();
    Interp_2D_3D_no_grad(n, x.data(), y.data(), z.data(), v.data(), method, &g, &level, out.data(), &status, &r);
    EXPECT_EQ(-99, status) << "method " << method;
    const double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 13; ++i) {
            const double u = -600 + 100.0 * i, w = -500 + 100.0 * j;
            const double px = 1500 + u * c - w * s, py = 1500 + u * s + w * c;
            EXPECT_NEAR(plane(px, py), out[i + 13 * j], 1e-5 * 50) << "method " << method << " node " << i << " " << j;
        }
    return r.Texts();
}

inline double Franke(double x, double y)
{
    return 0.75 * std::exp(-(std::pow(9 * x - 2, 2) + std::pow(9 * y - 2, 2)) / 4) +
           0.75 * std::exp(-std::pow(9 * x + 1, 2) / 49 - (9 * y + 1) / 10) +
           0.5 * std::exp(-(std::pow(9 * x - 7, 2) + std::pow(9 * y - 3, 2)) / 4) -
           0.2 * std::exp(-std::pow(9 * x - 4, 2) - std::pow(9 * y - 7, 2));
}

}  // namespace scatterfit_test
