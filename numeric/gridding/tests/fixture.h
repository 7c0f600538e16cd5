#pragma once
// Survey lines for the geometry tests, in both precisions.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kv/gridding/grid_layout.h"

namespace gridtest {

// The line store and geometry class of one precision.
template <class G>
struct Kit;
template <>
struct Kit<CDataGridding_dbl> {
    using Real = double;
    using Store = CProfileGeometry_dbl;
};
template <>
struct Kit<CDataGridding> {
    using Real = float;
    using Store = CProfileGeometry;
};

// Adds one line of (x, y) locations, z = 0, allocated the way the callers allocate them.
template <class Store, class Real>
void AddLine(Store& store, const std::vector<std::pair<double, double>>& xy, const std::string& name = "L")
{
    auto** locations = new Real*[xy.size()];
    for (std::size_t i = 0; i < xy.size(); ++i)
        locations[i] = new Real[3]{static_cast<Real>(xy[i].first), static_cast<Real>(xy[i].second), Real(0)};
    store.SetProfile(locations, static_cast<int>(xy.size()), name);
}

// n locations from (x0, y0), `step` apart, in the direction of `degrees` from the X axis.
inline std::vector<std::pair<double, double>> Straight(double x0, double y0, double degrees, double step, int n)
{
    const double a = degrees * M_PI / 180.0;
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < n; ++i) xy.emplace_back(x0 + i * step * std::cos(a), y0 + i * step * std::sin(a));
    return xy;
}

// A survey of `lines` parallel lines in the direction `degrees`, `lineSpacing` apart across it, each of
// `count` locations `step` apart.
template <class Store, class Real>
void AddSurvey(Store& store, double degrees, int lines, double lineSpacing, int count, double step)
{
    const double a = degrees * M_PI / 180.0;
    for (int k = 0; k < lines; ++k) {
        const double ox = -std::sin(a) * k * lineSpacing, oy = std::cos(a) * k * lineSpacing;
        AddLine<Store, Real>(store, Straight(ox, oy, degrees, step, count), "L" + std::to_string(k));
    }
}

// A line store and a geometry over it (Grid may be a test subclass of G).
template <class G, class Grid = G>
class SurveyTest : public ::testing::Test {
protected:
    using Real = typename Kit<G>::Real;
    using Store = typename Kit<G>::Store;
    Store store;
    Grid grid{&store, 20};
    void Line(const std::vector<std::pair<double, double>>& xy) { AddLine<Store, Real>(store, xy); }
    void Survey(double degrees, int lines, double spacing, int count, double step)
    {
        AddSurvey<Store, Real>(store, degrees, lines, spacing, count, step);
    }
};

using Geometries = ::testing::Types<CDataGridding_dbl, CDataGridding>;

}  // namespace gridtest
