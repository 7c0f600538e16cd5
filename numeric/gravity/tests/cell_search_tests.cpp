// Cell points of a primitive file, their count under the 800-point ceiling, and the cell-size search.
#include <gtest/gtest.h>

#include <cmath>

#include "cells.h"
#include "kv/gravity/grav_reduce.h"
#include "test_support.h"
#include "toolkit_support.h"

using namespace toolkit;

namespace {

using gravtest::kTol;

// Two prisms and a tetrahedron, about 10 x 6 x 4 units; with paired, the bottom of each in the order of its top.
std::vector<Prim> Model(bool paired = false)
{
    const Tri a = {V3{0, 0, 0}, V3{4, 0, 0}, V3{1, 3, 0}};
    const Tri b = {V3{4, 0, 0}, V3{10, 0, 0}, V3{7, 6, 0}};
    auto lift = [](Tri t, double h) {
        for (auto& v : t) v[2] += h;
        return t;
    };
    const V3 apex = {5, 1, -3};
    return {{lift(a, 4), a}, {lift(b, 3), paired ? b : Tri{b[1], b[2], b[0]}}, {{apex, apex, apex}, a}};
}

struct PointRun {
    int npts = -1, fits = -1, err = -1;
    std::vector<double> pts;
};

PointRun FilePoints(const std::string& path, double d, int nmax, float xo = 0, float yo = 0, float zo = 0)
{
    Field f(path);
    PointRun r;
    r.pts.assign(3 * static_cast<std::size_t>(nmax), 1e300);
    double D[3] = {d, d, d}, tol = kTol;
    POLYFILE_POINT_XX(f.data(), f.length, xo, yo, zo, D, nmax, r.npts, r.pts.data(), r.fits, r.err, nullptr, tol);
    return r;
}

int CountOf(const Prim& p, double d)
{
    std::vector<kvgrav::Vec3> pts;
    EXPECT_EQ(kvgrav::PrismPoints(p.t, p.b, {d, d, d}, {100000, 100000}, kTol, pts), kvgrav::CellStatus::Ok);
    return static_cast<int>(pts.size());
}

TEST(FilePoints, PointsOfEveryPrimitiveInFileOrder)
{
    const auto model = Model();
    const std::string path = WritePrimitives("model.pol", model);
    const double d = 1.3;
    const int n0 = CountOf(model[0], d), n1 = CountOf(model[1], d), n2 = CountOf(model[2], d);
    const PointRun all = FilePoints(path, d, 5000);
    EXPECT_EQ(all.err, 0);
    EXPECT_EQ(all.fits, 1);
    EXPECT_EQ(all.npts, n0 + n1 + n2);
    const auto paired = Model(true);
    for (int i = 0; i < all.npts; ++i) {
        const V3 p = {all.pts[3 * i], all.pts[3 * i + 1], all.pts[3 * i + 2]};
        const Prim& owner = paired[i < n0 ? 0 : (i < n0 + n1 ? 1 : 2)];
        EXPECT_TRUE(Inside(owner.t, owner.b, p, 1e-9)) << i;
    }
    EXPECT_EQ(all.pts[3 * all.npts], 1e300);

    // Offsets move the points and nothing else.
    const PointRun moved = FilePoints(path, d, 5000, 1000.5f, -250.25f, 12.0f);
    ASSERT_EQ(moved.npts, all.npts);
    for (int i = 0; i < all.npts; ++i) {
        EXPECT_NEAR(moved.pts[3 * i], all.pts[3 * i] + 1000.5, 1e-9);
        EXPECT_NEAR(moved.pts[3 * i + 1], all.pts[3 * i + 1] - 250.25, 1e-9);
        EXPECT_NEAR(moved.pts[3 * i + 2], all.pts[3 * i + 2] + 12, 1e-9);
    }

    // A primitive that does not fit is left out and ends the run, even the first.
    const PointRun none = FilePoints(path, d, n0 - 1);
    EXPECT_EQ(none.npts, 0);
    EXPECT_EQ(none.fits, 0);
    EXPECT_EQ(none.err, 0);
    EXPECT_EQ(none.pts[0], 1e300);
    const PointRun some = FilePoints(path, d, n0 + n1 - 1);
    EXPECT_EQ(some.npts, n0);
    EXPECT_EQ(some.fits, 0);
    const PointRun exact = FilePoints(path, d, n0 + n1 + n2);
    EXPECT_EQ(exact.fits, 1);
    EXPECT_EQ(exact.npts, n0 + n1 + n2);
}

TEST(FilePoints, CountsStayUnderTheCeiling)
{
    const auto model = Model();
    Field f(WritePrimitives("model.pol", model));
    float o = 0;
    double tol = kTol;
    int n = 0, err = -1;
    // A size that fits at once is kept.
    double d = 1.3;
    ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(d, 1.3);
    EXPECT_EQ(n, CountOf(model[0], d) + CountOf(model[1], d) + CountOf(model[2], d));

    // A size that gives more than 800 points is enlarged by a power of 1.1 until they fit.
    const double start = 0.3;
    d = start;
    ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
    EXPECT_EQ(err, 0);
    EXPECT_LE(n, 800);
    EXPECT_GT(d, start);
    const double power = std::log(d / start) / std::log(1.1);
    EXPECT_NEAR(power, std::round(power), 1e-9);
    const double smaller = d / 1.1;
    EXPECT_GT(CountOf(model[0], smaller) + CountOf(model[1], smaller) + CountOf(model[2], smaller), 800);

    // Twenty enlargements that never fit leave the count of the last attempt.
    d = 1e-3;
    ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(d, 1e-3 * std::pow(1.1, 20), 1e-12);
    EXPECT_LE(n, 800);
}

TEST(CellSize, SearchNearTheTarget)
{
    const auto model = Model();
    Field f(WritePrimitives("model.pol", model));
    double tol = kTol;
    auto search = [&](int target, float xo = 0, float yo = 0, float zo = 0) {
        int err = -1;
        const double d = DIM_GRID(f.data(), f.length, xo, yo, zo, target, err, nullptr, tol);
        EXPECT_EQ(err, 0) << target;
        return d;
    };
    for (int target : {60, 200, 500}) {
        const double d = search(target);
        ASSERT_GT(d, 0);
        const int n = CountOf(model[0], d) + CountOf(model[1], d) + CountOf(model[2], d);
        EXPECT_LT(std::fabs(n - target), 0.25 * target) << target << " " << d << " " << n;
        // The same model elsewhere gives the same size.
        EXPECT_NEAR(search(target, 5000.5f, -3000.25f, 100.0f), d, 1e-9 * d) << target;
    }
    // A target below the number of primitives counts as that number.
    EXPECT_EQ(search(1), search(3));
    EXPECT_EQ(search(-5), search(3));
    // A target above the ceiling cannot be met: the search still ends, on a size whose count fits.
    const double d = search(5000);
    EXPECT_GT(d, 0);
    EXPECT_LE(CountOf(model[0], d) + CountOf(model[1], d) + CountOf(model[2], d), 800);
}

TEST(CellSize, ModelsThatCannotBeCut)
{
    const Tri base = {V3{0, 0, 0}, V3{4, 0, 0}, V3{1, 3, 0}};
    const Tri turned = {V3{2, -1, 3}, V3{3, 3, 3}, V3{-1, 2, 3}};
    struct Case {
        const char* what;
        std::vector<Prim> prims;
    };
    const Case cases[] = {
        {"ends that cannot be paired", {Model()[0], {turned, base}}},
        {"no primitives", {}},
        {"no volume", {{{V3{1, 1, 0}, V3{2, 1, 0}, V3{1, 2, 0}}, base}}},
    };
    for (const Case& c : cases) {
        Field f(WritePrimitives("bad.pol", c.prims));
        float o = 0;
        double tol = kTol, d = 1;
        int target = 50, err = 0, n = 0;
        EXPECT_EQ(DIM_GRID(f.data(), f.length, o, o, o, target, err, nullptr, tol), -1) << c.what;
        EXPECT_EQ(err, 1) << c.what;
        if (c.prims.size() < 2) continue;
        ITERGRID_DIM(f.data(), f.length, o, o, o, d, n, err, nullptr, tol);
        EXPECT_EQ(err, 1) << c.what;
        const PointRun r = FilePoints(kvtest::TestPath("bad.pol"), 1, 1000);
        EXPECT_EQ(r.err, 1) << c.what;
        EXPECT_EQ(r.npts, CountOf(c.prims[0], 1)) << c.what;  // the points so far stay
    }
}

}  // namespace
