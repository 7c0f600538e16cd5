// Cell decomposition of one primitive: cell levels, nominal cell points, cell volumes and centres of mass.
#include <gtest/gtest.h>

#include <map>

#include "cells.h"
#include "kv/gravity/grav_reduce.h"
#include "test_support.h"
#include "toolkit_support.h"

using namespace toolkit;

namespace {

using gravtest::kTol;

struct Cells {
    int n = -1, err = -1, mismatch = -1;
    std::vector<double> vol;
    std::vector<V3> cm;
};

Cells GridCells(const Tri& t, const Tri& b, const V3& d, int nmax = 5000, int nlev = 5000, double volumeTol = 1e-9)
{
    Cells c;
    auto T = Columns(t), B = Columns(b);
    V3 D = d;
    double tol = kTol;
    c.vol.assign(nmax, 0);
    TRIPRISM_GRID_VOL(T.data(), B.data(), D.data(), c.n, c.vol.data(), nmax, nlev, c.err, c.mismatch, volumeTol, tol);
    if (c.n >= 0) c.vol.resize(c.n);
    std::vector<double> cm(3 * static_cast<std::size_t>(nmax));
    int n = -1, err = -1;
    T = Columns(t);
    B = Columns(b);
    TRIPRISM_GRID_POINT_CM(T.data(), B.data(), D.data(), cm.data(), n, nmax, nlev, err, tol);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(err, c.err);
    for (int i = 0; i < n; ++i) c.cm.push_back({cm[3 * i], cm[3 * i + 1], cm[3 * i + 2]});
    return c;
}

std::vector<V3> Points(const Tri& t, const Tri& b, const V3& d, kvgrav::CellStatus& status, int nmax = 5000)
{
    std::vector<kvgrav::Vec3> pts;
    status = kvgrav::PrismPoints(t, b, d, {nmax, nmax}, kTol, pts);
    return pts;
}

double Sum(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x;
    return s;
}

V3 WeightedCentre(const Cells& c)
{
    V3 s{0, 0, 0};
    double v = 0;
    for (int i = 0; i < c.n; ++i) {
        for (int a = 0; a < 3; ++a) s[a] += c.vol[i] * c.cm[i][a];
        v += c.vol[i];
    }
    for (double& x : s) x /= v;
    return s;
}

TEST(CellLevels, CentresFromBothEnds)
{
    struct Case {
        double a, b, d;
        std::vector<double> levels;
        kvgrav::CellStatus status;
    };
    using S = kvgrav::CellStatus;
    const Case cases[] = {
        {0, 10, 2, {1, 3, 5, 7, 9}, S::Ok},
        {0, 10, 3, {1.5, 4.5, 8.5}, S::Ok},  // 5.5 is only 1 above 4.5
        {0, 1, 3, {0.5}, S::Ok},
        {-3, 3, 2, {-2, 0, 2}, S::Ok},  // the middle level lies on 0
        {0, 10, 4, {2, 8}, S::Ok},  // 6 lies above the middle; 4 does not lie above it
        {0, 0, 1, {}, S::Failed},
        {1, 0, 1, {}, S::Failed},
        {0, 1, 0, {}, S::Failed},
        {0, 1, -1, {}, S::Failed},
        {0, 1, 1e-11, {}, S::Failed},  // a size equal to 0 within the tolerance
        {0, 1e6, 1e-3, {}, S::Overflow},
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        EXPECT_EQ(kvgrav::CellLevels(c.a, c.b, c.d, kTol, 1000, out), c.status) << c.a << " " << c.b << " " << c.d;
        ASSERT_EQ(out.size(), c.status == S::Ok ? c.levels.size() : out.size()) << c.d;
        if (c.status != S::Ok) continue;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], c.levels[i]) << c.d << " " << i;
    }
    // The level capacity is checked as the list grows.
    std::vector<double> out;
    EXPECT_EQ(kvgrav::CellLevels(0, 10, 2, kTol, 5, out), kvgrav::CellStatus::Ok);
    EXPECT_EQ(kvgrav::CellLevels(0, 10, 2, kTol, 4, out), kvgrav::CellStatus::Overflow);
    EXPECT_LE(out.size(), 4u);
}

const Tri kBase = {V3{0, 0, 0}, V3{4, 0, 0}, V3{1, 3, 0}};
Tri Lifted(const Tri& t, double h)
{
    Tri r = t;
    for (auto& v : r) v[2] += h;
    return r;
}

TEST(Cells, SmallPrismIsOneCell)
{
    // Smaller than 1.5 D in every direction.
    const Tri top = Lifted(kBase, 2);
    kvgrav::CellStatus s;
    const auto pts = Points(top, kBase, {3, 3, 3}, s);
    ASSERT_EQ(s, kvgrav::CellStatus::Ok);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0][0], 5.0 / 3, 1e-14);
    EXPECT_NEAR(pts[0][1], 1, 1e-14);
    EXPECT_NEAR(pts[0][2], 1, 1e-14);
    const Cells c = GridCells(top, {kBase[2], kBase[0], kBase[1]}, {3, 3, 3});
    ASSERT_EQ(c.n, 1);
    EXPECT_NEAR(c.vol[0], 12, 1e-12);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.cm[0][a], pts[0][a], 1e-13);

    // A tapered small primitive: its centre of mass lies below the corner mean, towards the larger end.
    const Tri small = {V3{1, 0.5, 2}, V3{2.5, 0.5, 2}, V3{1.375, 1.625, 2}};  // the base scaled by 3/8
    const Cells t = GridCells(small, kBase, {5, 5, 5});
    ASSERT_EQ(t.n, 1);
    const Mass m = SolidOf(small, kBase);
    EXPECT_NEAR(t.vol[0], m.volume, 1e-12);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(t.cm[0][a], m.centroid[a], 1e-12) << a;
    EXPECT_LT(t.cm[0][2], 1 - 0.1);
}

TEST(Cells, RightPrismLayers)
{
    // Parallel horizontal ends: layers with equal numbers of points, each split into two right-triangle parts
    // at the foot of the perpendicular from the corner opposite the longest edge (here the line x = 1).
    const Tri base = {V3{0, 0, 0}, V3{4, 0, 0}, V3{1, 2, 0}};
    const Tri top = Lifted(base, 5);
    kvgrav::CellStatus s;
    const auto pts = Points(top, base, {0.5, 0.5, 1}, s);
    ASSERT_EQ(s, kvgrav::CellStatus::Ok);
    std::map<double, std::vector<V3>> layers;
    for (const auto& p : pts) layers[p[2]].push_back(p);
    ASSERT_EQ(layers.size(), 5u);
    for (const auto& [z, layer] : layers) {
        EXPECT_EQ(layer.size(), layers.begin()->second.size()) << z;
        EXPECT_NEAR(z - std::floor(z), 0.5, 1e-12);
        // Two runs, one on each side of x = 1.
        int changes = 0;
        for (std::size_t i = 1; i < layer.size(); ++i) changes += (layer[i][0] < 1) != (layer[i - 1][0] < 1);
        EXPECT_EQ(changes, 1) << z;
    }
    // Layer after layer (from the end taken as the base: here the top, the ends being equal).
    int steps = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) steps += pts[i][2] != pts[i - 1][2];
    EXPECT_EQ(steps, 4);

    const Cells c = GridCells(top, base, {0.5, 0.5, 1});
    EXPECT_EQ(c.err, 0);
    ASSERT_EQ(c.n, static_cast<int>(pts.size()));
    EXPECT_EQ(c.mismatch, 0);
    EXPECT_NEAR(Sum(c.vol), 20, 1e-10);
    // Each cell is an upright piece of its layer: its centre of mass lies at the layer's middle, where the
    // cell's nominal point lies.
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(c.cm[i][2], pts[i][2], 1e-12) << i;

    // The volume check's flag: with a tolerance no sum can meet, every part is flagged, the cells still given.
    const Cells strict = GridCells(top, base, {0.5, 0.5, 1}, 5000, 5000, -1);
    EXPECT_EQ(strict.mismatch, 1);
    EXPECT_EQ(strict.err, 0);
    EXPECT_EQ(strict.n, c.n);
}

TEST(Cells, TetrahedronEndsInItsApex)
{
    const V3 apex = {1.5, 1, 4};
    const Tri top = {apex, apex, apex};
    kvgrav::CellStatus s;
    const auto pts = Points(top, kBase, {0.7, 0.7, 0.7}, s);
    ASSERT_EQ(s, kvgrav::CellStatus::Ok);
    ASSERT_GT(pts.size(), 20u);
    for (const auto& p : pts) EXPECT_TRUE(Inside(top, kBase, p, 1e-9));

    const Cells c = GridCells(top, kBase, {0.7, 0.7, 0.7});
    EXPECT_EQ(c.err, 0);
    EXPECT_EQ(c.n, static_cast<int>(pts.size()));
    EXPECT_EQ(c.mismatch, 0);
    EXPECT_NEAR(Sum(c.vol), 8, 1e-10);
    const V3 centre = WeightedCentre(c);
    EXPECT_NEAR(centre[0], (0 + 4 + 1 + 1.5) / 4, 1e-10);
    EXPECT_NEAR(centre[1], (0 + 0 + 3 + 1) / 4, 1e-10);
    EXPECT_NEAR(centre[2], 1, 1e-10);
    // The cells of the last layer end in the apex.
    std::vector<kvgrav::CellSolid> solids;
    bool mismatch = true;
    ASSERT_EQ(kvgrav::PrismCells(top, kBase, {0.7, 0.7, 0.7}, {5000, 5000}, kTol, 1e-9, solids, mismatch),
              kvgrav::CellStatus::Ok);
    EXPECT_FALSE(mismatch);
    int apexCells = 0;
    for (const auto& cell : solids) {
        bool all = true;
        for (int k = 0; k < cell.count; ++k)
            for (int a = 0; a < 3; ++a) all = all && std::fabs(cell.upper[k][a] - apex[a]) < 1e-12;
        apexCells += all;
    }
    EXPECT_GT(apexCells, 0);
    EXPECT_LT(apexCells, c.n);

    // The same tetrahedron with its apex given as the bottom.
    const Cells flipped = GridCells(kBase, top, {0.7, 0.7, 0.7});
    EXPECT_EQ(flipped.n, c.n);
    EXPECT_NEAR(Sum(flipped.vol), 8, 1e-10);
}

// The forms with a shared or collapsed corner, upright and tilted: a pyramid over a four-sided base (the apex
// corner 1 of both ends), tetrahedra with the apex above or below the base. Every cell point lies inside, the
// cell volumes add up to the volume from the faces and their centres of mass average to its centroid.
TEST(Cells, PyramidsAndTetrahedraAreTiledExactly)
{
    // Turned about the axis (1, 2, 2) / 3 by `angle`, then moved.
    auto place = [](V3 p, double angle) {
        const V3 k = {1.0 / 3, 2.0 / 3, 2.0 / 3};
        const double c = std::cos(angle), s = std::sin(angle), kp = Dot(k, p);
        const V3 kx = Cross(k, p);
        V3 r;
        for (int a = 0; a < 3; ++a) r[a] = p[a] * c + kx[a] * s + k[a] * kp * (1 - c) + 10 * (a + 1);
        return r;
    };
    const V3 apex = {1.5, 1, 3.5}, a = {0, 0, 0}, b = {4, 0, 0}, d = {5, 3, 0}, c = {-1, 3, 0};
    struct Case {
        const char* what;
        Tri t, b;
        V3 d;
    };
    const Case forms[] = {
        {"pyramid", {apex, a, b}, {apex, c, d}, {0.6, 0.6, 0.6}},
        {"pyramid, coarse cells", {apex, a, b}, {apex, c, d}, {1.7, 1.3, 1.1}},
        {"tetrahedron, apex above", {apex, apex, apex}, {a, b, d}, {0.5, 0.7, 0.6}},
        {"tetrahedron, apex below", {a, b, d}, {V3{2, 1, -3}, V3{2, 1, -3}, V3{2, 1, -3}}, {0.8, 0.8, 0.8}},
    };
    for (const Case& f : forms)
        for (double angle : {0.0, 0.7}) {
            Tri t, bb;
            for (int k = 0; k < 3; ++k) {
                t[k] = place(f.t[k], angle);
                bb[k] = place(f.b[k], angle);
            }
            const Mass m = SolidOf(t, bb);
            const double size = std::cbrt(m.volume), slack = 1e-9 * size;
            kvgrav::CellStatus s;
            const auto pts = Points(t, bb, f.d, s);
            ASSERT_EQ(s, kvgrav::CellStatus::Ok) << f.what << " " << angle;
            ASSERT_GT(pts.size(), 4u) << f.what;
            for (const auto& q : pts) EXPECT_TRUE(Inside(t, bb, q, slack)) << f.what << " " << angle;

            const Cells cells = GridCells(t, bb, f.d);
            ASSERT_EQ(cells.err, 0) << f.what << " " << angle;
            EXPECT_EQ(cells.n, static_cast<int>(pts.size())) << f.what << " " << angle;
            EXPECT_EQ(cells.mismatch, 0) << f.what << " " << angle;
            EXPECT_NEAR(Sum(cells.vol), m.volume, 1e-9 * m.volume) << f.what << " " << angle;
            const V3 centre = WeightedCentre(cells);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], m.centroid[i], slack) << f.what << " " << angle;
            for (const auto& q : cells.cm) EXPECT_TRUE(Inside(t, bb, q, slack)) << f.what << " " << angle;
        }
}

TEST(Cells, RefusedPrimitives)
{
    struct Case {
        const char* what;
        Tri t, b;
        V3 d;
    };
    // A top turned against the base: no plane sides pair the ends.
    const Tri turned = {V3{2, -1, 3}, V3{3, 3, 3}, V3{-1, 2, 3}};
    const Case cases[] = {
        {"ends that cannot be paired", turned, kBase, {1, 1, 1}},
        {"cell size 0", Lifted(kBase, 3), kBase, {1, 0, 1}},
        {"negative cell size", Lifted(kBase, 3), kBase, {1, 1, -1}},
        {"flat tetrahedron", {V3{1, 1, 0}, V3{1, 1, 0}, V3{1, 1, 0}}, kBase, {1, 1, 1}},
        {"a corner not a number", {V3{0, 0, 3}, V3{4, 0, 3}, V3{1, std::nan(""), 3}}, kBase, {1, 1, 1}},
        {"cell size not a number", Lifted(kBase, 3), kBase, {1, std::nan(""), 1}},
    };
    for (const Case& c : cases) {
        const Cells r = GridCells(c.t, c.b, c.d);
        EXPECT_EQ(r.err, 1) << c.what;
        EXPECT_EQ(r.n, 0) << c.what;
        kvgrav::CellStatus s;
        Points(c.t, c.b, c.d, s);
        EXPECT_EQ(s, kvgrav::CellStatus::Failed) << c.what;
    }
}

// Capacities are checked: a primitive that needs more cells or levels is refused, never written past them.
TEST(Cells, CapacitiesAreReported)
{
    const Tri top = Lifted(kBase, 5);
    const Cells full = GridCells(top, kBase, {0.5, 0.5, 1});
    ASSERT_GT(full.n, 10);
    gravtest::ChannelWindow window;
    const Cells exact = GridCells(top, kBase, {0.5, 0.5, 1}, full.n, full.n);
    EXPECT_EQ(exact.err, 0);
    EXPECT_EQ(exact.n, full.n);
    EXPECT_TRUE(window.Texts().empty());
    const Cells over = GridCells(top, kBase, {0.5, 0.5, 1}, full.n - 1, full.n);
    EXPECT_EQ(over.err, 1);
    EXPECT_EQ(over.n, 0);
    const Cells levels = GridCells(top, kBase, {0.5, 0.5, 1}, full.n, 4);  // 5 layers
    EXPECT_EQ(levels.err, 1);
    EXPECT_EQ(window.Texts(), (std::vector<std::string>(4, "Cell capacity exceeded")));
    // A cell size far below the model's size stops at the capacity at once, and so does a capacity below 1.
    const Cells tiny = GridCells(top, kBase, {1e-9, 1e-9, 1e-9}, 100, 100);
    EXPECT_EQ(tiny.err, 1);
    const Cells vast = GridCells(Lifted(kBase, 1e300), kBase, {1, 1, 1}, 100, 100);
    EXPECT_EQ(vast.err, 1);
    const Cells none = GridCells(top, kBase, {10, 10, 10}, 0, 10);
    EXPECT_EQ(none.err, 1);
    EXPECT_EQ(none.n, 0);
}

// Random primitives with plane sides, parallel or tilted ends and the bottom stored from any corner: every point
// lies inside, the cells add up to the volume, and their centres of mass average to the centroid.
TEST(Cells, RandomPrimitivesAreTiledExactly)
{
    std::mt19937 rng(2024);
    int wedges = 0;
    for (int i = 0; i < 24; ++i) {
        const bool parallel = i % 2 == 0, tilted = i % 3 != 0;
        const Prim p = RandomPrimitive(rng, parallel, tilted);
        const Mass m = SolidOf(p.t, p.b);
        const double size = std::cbrt(m.volume);
        const V3 d = {size / 3, size / 2.5, size / 3.5};
        const int shift = i % 3;
        const Tri stored = {p.b[shift], p.b[(shift + 1) % 3], p.b[(shift + 2) % 3]};
        const bool topFirst = i % 4 < 2;
        const Tri& first = topFirst ? p.t : stored;
        const Tri& second = topFirst ? stored : p.t;

        kvgrav::CellStatus s;
        const auto pts = Points(first, second, d, s);
        ASSERT_EQ(s, kvgrav::CellStatus::Ok) << i;
        const double slack = 1e-9 * size;
        for (const auto& q : pts) EXPECT_TRUE(Inside(p.t, p.b, q, slack)) << i;

        const Cells c = GridCells(first, second, d);
        ASSERT_EQ(c.err, 0) << i;
        EXPECT_EQ(c.n, static_cast<int>(pts.size())) << i;
        EXPECT_EQ(c.mismatch, 0) << i;
        EXPECT_NEAR(Sum(c.vol), m.volume, 1e-9 * m.volume) << i;
        const V3 centre = WeightedCentre(c);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(centre[a], m.centroid[a], 1e-9 * size) << i << " " << a;
        for (const auto& q : c.cm) EXPECT_TRUE(Inside(p.t, p.b, q, slack)) << i;
        if (tilted) ++wedges;
    }
    EXPECT_GT(wedges, 12);
}

}  // namespace
