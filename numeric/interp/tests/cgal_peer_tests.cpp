// The tessellation and the natural-neighbour interpolants against CGAL's Delaunay triangulation, natural-neighbour
// coordinates and Sibson interpolation, at points whose tiles touch no window side.
#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Interpolation_traits_2.h>
#include <CGAL/interpolation_functions.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "tile4_fixture.h"

using namespace tile4;
using t4test::OwnedStore;

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Point = K::Point_2;
using ValueMap = std::map<Point, K::FT, K::Less_xy_2>;
using GradMap = std::map<Point, K::Vector_2, K::Less_xy_2>;

// Builds each point set twice, as a TILE4 store and as a CGAL triangulation, and compares the two.
// One test compares neighbour sets point by point; the other runs seeded query positions through
// both and compares linear and smooth values, with errors relative to the range of the data. CGAL
// knows no window, so points and queries with a window side among their neighbours are left out,
// and both tests demand that enough remain. Coordinates are stored as x, y pairs.
struct DataSet {
    const char* name;
    std::vector<float> xy;
    float lo, hi;  // window
};

float Franke(float x, float y)
{
    // Coordinates 0..100 are scaled to the unit square, and the sum is formed in double so that
    // only the final rounding is to float.
    const double a = x / 100.0, b = y / 100.0;
    return float(0.75 * std::exp(-(std::pow(9 * a - 2, 2) + std::pow(9 * b - 2, 2)) / 4) +
                 0.75 * std::exp(-std::pow(9 * a + 1, 2) / 49 - (9 * b + 1) / 10) +
                 0.5 * std::exp(-(std::pow(9 * a - 7, 2) + std::pow(9 * b - 3, 2)) / 4) -
                 0.2 * std::exp(-std::pow(9 * a - 4, 2) - std::pow(9 * b - 7, 2)));
}

std::vector<DataSet> Corpus()
{
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(1.0f, 99.0f);
    std::normal_distribution<float> jitter(0.0f, 0.4f);
    DataSet random{"random", {}, 0, 100}, lines{"survey lines", {}, 0, 100};
    for (int k = 0; k < 900; ++k) random.xy.push_back(u(rng)), random.xy.push_back(u(rng));
    for (int line = 0; line < 16; ++line)
        for (int k = 0; k < 60; ++k) {
            // Points lie 1.55 apart along a line but lines lie 6 apart, which gives long thin
            // tiles. The jitter breaks up the regular pattern, where four points on one circle
            // would leave the Delaunay neighbours ambiguous.
            lines.xy.push_back(4.0f + 1.55f * k + jitter(rng));
            lines.xy.push_back(3.0f + 6.0f * line + 0.02f * k + jitter(rng));
        }
    return {random, lines};
}

std::vector<float> Quantile(std::vector<float> v, double q)
{
    std::sort(v.begin(), v.end());
    return {v[std::size_t(q * double(v.size() - 1))]};
}
}  // namespace

TEST(Tile4VersusCgal, NeighboursAreTheDelaunayNeighbours)
{
    for (const DataSet& d : Corpus()) {
        const int n = int(d.xy.size() / 2);
        OwnedStore o(d.lo, d.hi, d.lo, d.hi, d.xy, 10 * n);
        ASSERT_EQ(o.Build(), kOk) << d.name;
        DT dt;
        std::map<std::pair<float, float>, int> index;
        std::vector<DT::Vertex_handle> vh(std::size_t(n) + 1);
        for (int i = 1; i <= n; ++i) {
            vh[std::size_t(i)] = dt.insert(Point(d.xy[2 * (i - 1)], d.xy[2 * (i - 1) + 1]));
            index[{d.xy[2 * (i - 1)], d.xy[2 * (i - 1) + 1]}] = i;
        }
        int compared = 0;
        for (int i = 1; i <= n; ++i) {
            const auto list = o.List(i);
            if (std::any_of(list.begin(), list.end(), [](int c) { return c < 0; })) continue;
            std::set<int> ours(list.begin(), list.end()), theirs;
            auto c = dt.incident_vertices(vh[std::size_t(i)]), done = c;
            do {
                // The infinite vertex closes the fan of a hull point and has no counterpart in the
                // store. Converting back to float is exact, as the coordinates came from floats,
                // so the lookup finds the point.
                if (!dt.is_infinite(c)) theirs.insert(index[{float(c->point().x()), float(c->point().y())}]);
            } while (++c != done);
            EXPECT_EQ(ours, theirs) << d.name << " point " << i;
            ++compared;
        }
        // Guards against a test that passes by skipping nearly everything: of 900 random points,
        // more than 720 must have been compared.
        EXPECT_GT(compared, n * 8 / 10) << d.name;
    }
}

TEST(Tile4VersusCgal, LinearAndSmoothInterpolantsAgree)
{
    for (const DataSet& d : Corpus()) {
        const int n = int(d.xy.size() / 2);
        OwnedStore o(d.lo, d.hi, d.lo, d.hi, d.xy, 10 * n);
        ASSERT_EQ(o.Build(), kOk) << d.name;
        std::vector<float> val(static_cast<std::size_t>(n));
        DT dt;
        ValueMap values;
        GradMap grads;
        float vmin = 1e30f, vmax = -1e30f;
        for (int i = 0; i < n; ++i) {
            val[std::size_t(i)] = Franke(d.xy[2 * i], d.xy[2 * i + 1]);
            const Point p(d.xy[2 * i], d.xy[2 * i + 1]);
            dt.insert(p);
            values[p] = val[std::size_t(i)];
            // Tile4Interp is given no gradients here, so CGAL's smooth interpolant gets zero ones
            // to match.
            grads[p] = K::Vector_2(0, 0);
            vmin = std::min(vmin, val[std::size_t(i)]), vmax = std::max(vmax, val[std::size_t(i)]);
        }
        const float range = vmax - vmin;

        std::vector<float> sarea(200), dsarea(400), dxy(400), dz(200);
        NeighbourWork w;
        // NW counts neighbours, and DSAREA and DXY hold two values for each, hence their double
        // size.
        w.SAREA = sarea.data(), w.DSAREA = dsarea.data(), w.DXY = dxy.data(), w.DZ = dz.data(), w.NW = 200;
        std::mt19937 rng(99);
        // Queries keep 8 units away from the window, so that few of them have a side as neighbour.
        std::uniform_real_distribution<float> u(8.0f, 92.0f);
        std::vector<float> linErr, c1Err;
        int start = o.s.NSTART;
        for (int q = 0; q < 700; ++q) {
            const float x = u(rng), y = u(rng);
            Interpolants r;
            int near = 0;
            ASSERT_EQ(Tile4Interp(o.s, start, x, y, near, w, val.data(), r), kOk);
            // Updated before the skip below, so that each walk starts at the nearest point of the
            // query before it.
            start = near;
            if (w.KSIDE) continue;
            std::vector<std::pair<Point, K::FT>> coords;
            const Point p(x, y);
            auto res = CGAL::natural_neighbor_coordinates_2(dt, p, std::back_inserter(coords));
            ASSERT_TRUE(res.third);
            const K::FT lin = CGAL::linear_interpolation(coords.begin(), coords.end(), res.second,
                                                         CGAL::Data_access<ValueMap>(values));
            const auto c1 = CGAL::sibson_c1_interpolation(coords.begin(), coords.end(), res.second, p,
                                                          CGAL::Data_access<ValueMap>(values),
                                                          CGAL::Data_access<GradMap>(grads),
                                                          CGAL::Interpolation_traits_2<K>());
            ASSERT_TRUE(c1.second);
            EXPECT_EQ(int(coords.size()), w.NNB);
            linErr.push_back(float(std::fabs(r.ZLIN - lin) / range));
            c1Err.push_back(float(std::fabs(r.ZC1 - c1.first) / range));
        }
        ASSERT_GT(linErr.size(), 500u) << d.name;
        // The median holds typical queries to 1e-5 of the data range, while the maximum leaves
        // single badly conditioned ones ten times as much.
        EXPECT_LE(Quantile(linErr, 0.5)[0], 1e-5f) << d.name;
        EXPECT_LE(Quantile(linErr, 1.0)[0], 1e-4f) << d.name;
        EXPECT_LE(Quantile(c1Err, 0.5)[0], 1e-5f) << d.name;
        EXPECT_LE(Quantile(c1Err, 1.0)[0], 1e-4f) << d.name;
    }
}
