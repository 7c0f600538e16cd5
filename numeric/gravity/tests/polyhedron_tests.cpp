// Closed-form attraction of triangular prisms and face lists.
#include <gtest/gtest.h>

#include <random>

#include "kv/gravity/grav_reduce.h"
#include "polyhedron.h"
#include "test_support.h"

using namespace kvgrav;

namespace {

// Checks closed-form gravity by computing the same attraction in independent ways and comparing
// the results, mostly with limits relative to the expected size. The two helpers turn corner lists
// into calls of the exported prism routine, and a box is observed as the sum of two prisms. The
// prism tests set that routine against a box formula, a point mass, a sum over tetrahedra and a
// sum over end faces, including flat and touching geometry. The last two tests turn to face lists
// and to whole bodies built of primitives. Each test makes its own data, and the random ones use
// fixed seeds, so a failing trial number can be repeated.
struct PrismResult {
    double g = 0;
    // Starts at a value that is neither 0 nor -1, the two statuses the tests expect, so a call
    // that never sets it cannot pass for a success or a refusal.
    int err = 99;
};

// A, B, C are one end and D, E, F the other, with D paired to A, E to B and F to C. The corners
// come by value because the routine takes non-const pointers.
PrismResult Prism(Vec3 p, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 e, Vec3 f, double rho, bool alt = false)
{
    double dens[6] = {rho, rho, rho, rho, rho, rho};
    PrismResult r;
    (alt ? TRIPRISM_GRAV_ALT : TRIPRISM_GRAV)(p.data(), dens, a.data(), b.data(), c.data(), d.data(), e.data(),
                                              f.data(), r.g, r.err);
    return r;
}

// The box as two vertical triangular prisms, observed at p.
double BoxFromPrisms(double x1, double x2, double y1, double y2, double z1, double z2, double rho, Vec3 p)
{
    // The box is cut along the diagonal from (x1, y1) to (x2, y2). This half holds the corner (x2,
    // y1) and the next one (x1, y2), so they share only the cut face and their sum counts no
    // volume twice.
    const PrismResult first = Prism(p, {x1, y1, z1}, {x2, y1, z1}, {x2, y2, z1}, {x1, y1, z2}, {x2, y1, z2},
                                    {x2, y2, z2}, rho);
    const PrismResult second = Prism(p, {x1, y1, z1}, {x2, y2, z1}, {x1, y2, z1}, {x1, y1, z2}, {x2, y2, z2},
                                     {x1, y2, z2}, rho);
    // Non-fatal checks are needed here, since a fatal gtest assertion can only be used in a
    // function returning void.
    EXPECT_EQ(first.err, 0);
    EXPECT_EQ(second.err, 0);
    return first.g + second.g;
}

TEST(PrismGravity, BoxAgreesWithTheRectangularPrismFormula)
{
    struct Case {
        const char* where;
        Vec3 p;
    };
    const Case cases[] = {
        {"below the centre", {5, 10, -20}},    {"above", {2, 3, 100}},           {"beside", {60, -7, 12}},
        {"at a corner's level", {-30, 40, 0}}, {"far below", {-500, 800, -900}}, {"inside the footprint", {3, 3, -0.5}},
    };
    const double x1 = 0, x2 = 10, y1 = 0, y2 = 20, z1 = 0, z2 = 15, rho = 2670;
    for (const Case& c : cases) {
        // The formula takes bounds relative to the observation point: for (5, 10, -20) they are
        // -5..5, -10..10 and 20..35.
        const double expected = gravtest::BoxAttraction(x1 - c.p[0], x2 - c.p[0], y1 - c.p[1], y2 - c.p[1], z1 - c.p[2],
                                                        z2 - c.p[2], rho);
        const double g = BoxFromPrisms(x1, x2, y1, y2, z1, z2, rho, c.p);
        EXPECT_NEAR(g, expected, 1e-9 * std::fabs(expected)) << c.where;
    }
    // The sign: towards the mass.
    EXPECT_GT(BoxFromPrisms(x1, x2, y1, y2, z1, z2, rho, {5, 10, -1}), 0);
    // At z = 16 the box spans -16 to -1 relative to the point, so the mass lies at smaller z and
    // the result must be negative.
    EXPECT_LT(BoxFromPrisms(x1, x2, y1, y2, z1, z2, rho, {5, 10, 16}), 0);
}

TEST(PrismGravity, FarFieldIsAPointMass)
{
    const double rho = 2000;
    const Vec3 p = {3000, -4000, 12000};
    const double g = BoxFromPrisms(-5, 5, -5, 5, -5, 5, rho, p);
    // The distance is sqrt(3000² + 4000² + 12000²) = 13000, against a cube of side 10 centred on
    // the origin, whose volume gives the 1000 below.
    const double r = Length(p);
    const double expected = gravtest::kG * rho * 1000.0 * (0 - p[2]) / (r * r * r);
    EXPECT_NEAR(g, expected, 1e-5 * std::fabs(expected));
}

TEST(PrismGravity, CornerOrderAndDensitiesDoNotMatter)
{
    const Vec3 p = {1, 2, -3};
    const Vec3 a = {0, 0, 0}, b = {7, 1, 0}, c = {2, 6, 0}, d = {0, 0, 4}, e = {7, 1, 5}, f = {2, 6, 3};
    const PrismResult abc = Prism(p, a, b, c, d, e, f, 2500);
    // B and C are swapped together with E and F, so the vertical pairs stay intact and only the
    // turning sense of the triangle reverses. The sign of g must not follow it.
    const PrismResult acb = Prism(p, a, c, b, d, f, e, 2500);
    ASSERT_EQ(abc.err, 0);
    ASSERT_EQ(acb.err, 0);
    EXPECT_NEAR(abc.g, acb.g, 1e-12 * std::fabs(abc.g));

    // The six values add up to 15000, so their mean is 2500, the uniform density used for abc.
    double dens[6] = {1000, 2000, 3000, 2500, 1500, 5000};
    PrismResult mixed;
    TRIPRISM_GRAV(const_cast<double*>(p.data()), dens, const_cast<double*>(a.data()), const_cast<double*>(b.data()),
                  const_cast<double*>(c.data()), const_cast<double*>(d.data()), const_cast<double*>(e.data()),
                  const_cast<double*>(f.data()), mixed.g, mixed.err);
    EXPECT_NEAR(mixed.g, abc.g, 1e-12 * std::fabs(abc.g));
}

TEST(PrismGravity, FlatTetrahedronFailsTheExportedPrism)
{
    // Opened before the first call so that the text of the refusal is caught.
    gravtest::ChannelWindow window;
    const Vec3 p = {0, 0, 0};
    const Vec3 a = {1, 1, 0}, b = {3, 1, 0}, c = {1, 3, 0};
    // D coincides with A, so a tetrahedron of the split that has both as corners is flat. The end
    // heights over A, B, C are 0, 2 and 1.
    const PrismResult flat = Prism(p, a, b, c, {1, 1, 0}, {3, 1, 2}, {1, 3, 1}, 2670);
    EXPECT_EQ(flat.err, -1);
    ASSERT_FALSE(window.Texts().empty());
    EXPECT_EQ(window.Texts()[0], "INPUT ERROR---TrianPoly");
    // Without this the earlier text would still be there when the lifted prism is checked for
    // silence.
    window.Clear();
    const PrismResult lifted = Prism(p, a, b, c, {1, 1, 1e-4}, {3, 1, 2}, {1, 3, 1}, 2670);
    EXPECT_EQ(lifted.err, 0);
    EXPECT_TRUE(window.Texts().empty());

    // The alternative split fills the solid whose corner D lies on A.
    const PrismResult alt = Prism(p, a, b, c, {1, 1, 0}, {3, 1, 2}, {1, 3, 1}, 2670, true);
    EXPECT_EQ(alt.err, 0);
    // The observation point is the origin, so the corner coordinates serve unchanged as offsets,
    // and h holds the heights of D, E, F over the base.
    const double x[3] = {1, 3, 1}, y[3] = {1, 1, 3}, h[3] = {0, 2, 1};
    EXPECT_NEAR(alt.g, VerticalPrismZ(x, y, h, 2670), 1e-12 * std::fabs(alt.g));
    // Lifting D by 1e-4 adds 2 * 1e-4 / 3 to a volume of 2, a relative change of about 3.3e-5,
    // which fits within the 1e-4 allowed.
    EXPECT_NEAR(lifted.g, alt.g, 1e-4 * std::fabs(alt.g));
}

TEST(PrismGravity, EndFaceFormMatchesTheTetrahedraOnRandomPrisms)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-300, 300), height(1, 150);
    for (int trial = 0; trial < 200; ++trial) {
        double x[3], y[3], h[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = pos(rng);
            y[k] = pos(rng);
            // Odd trials put all three heights below the base plane. Since no height is smaller
            // than 1 in size, no corner meets its partner.
            h[k] = height(rng) * (trial % 2 ? -1 : 1);
        }
        const Vec3 corners[6] = {{x[0], y[0], 0},    {x[1], y[1], 0},    {x[2], y[2], 0},
                                 {x[0], y[0], h[0]}, {x[1], y[1], h[1]}, {x[2], y[2], h[2]}};
        bool ok = false;
        const double split = TriPrismZ({0, 0, 0}, 2670, corners, false, false, ok);
        ASSERT_TRUE(ok) << trial;
        const double faces = VerticalPrismZ(x, y, h, 2670);
        // The small absolute term keeps the limit usable when the attraction itself is close to
        // zero.
        EXPECT_NEAR(faces, split, 1e-10 * std::fabs(split) + 1e-18) << trial;
    }
}

// The exported prism sums a vertical prism over its end faces: at any end heights about the observation point
// (ends tilted, above, below or about its level, the point beside or under the footprint) it agrees with the
// three tetrahedra, and it fails, with the text, on exactly the prisms whose split has a flat tetrahedron.
TEST(PrismGravity, ExportedVerticalPrismMatchesTheTetrahedra)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> pos(-300, 300), level(-200, 200), thick(0.5, 150);
    for (int trial = 0; trial < 300; ++trial) {
        Vec3 corners[6];
        const double sign = trial % 3 == 0 ? -1 : 1;  // D E F below A B C on every third prism
        for (int k = 0; k < 3; ++k) {
            const double x = pos(rng), y = pos(rng), z = level(rng);
            corners[k] = {x, y, z};
            // The three offsets share one sign and are at least 0.5 in size, so the ends never
            // cross in this loop; crossing ends are left to the table below.
            corners[k + 3] = {x, y, z + sign * thick(rng)};
        }
        // The factor 0.3 keeps the point within 90 of the axis while corners reach 300, so it can
        // fall under the footprint as well as beside it.
        const Vec3 p = {pos(rng) * 0.3, pos(rng) * 0.3, level(rng)};
        bool ok = false;
        const double split = TriPrismZ(p, 2500, corners, false, false, ok);
        ASSERT_TRUE(ok) << trial;
        const PrismResult exported = Prism(p, corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                                           2500);
        ASSERT_EQ(exported.err, 0) << trial;
        EXPECT_NEAR(exported.g, split, 1e-9 * std::fabs(split) + 1e-15) << trial;
    }

    struct Case {
        const char* name;
        double dz[3];  // heights of D, E, F above A, B, C
        Vec3 p;
        int fails;  // 1: a tetrahedron of the split is flat
    };
    // On this base with legs of 2, a single gap of 1e-7 is accepted and one of 1e-13 refused,
    // while gaps of 1e-9 at all three corners are refused too.
    const Case cases[] = {
        {"one corner at height 0", {0, 2, 1}, {0, 0, 0}, 1},
        {"one corner 1e-7 above its partner", {1e-7, 2, 1}, {0, 0, 0}, 0},
        {"one corner 1e-4 above its partner", {1e-4, 2, 1}, {0, 0, 0}, 0},
        {"every corner 1e-9 above", {1e-9, 1e-9, 1e-9}, {2, 2, 5}, 1},
        {"one corner 1e-13 above its partner", {1e-13, 2, 1}, {0, 0, 0}, 1},
        {"ends crossing", {1, -2, 3}, {0.5, 0.5, -1}, 0},
        {"ends crossing, a corner at height 0", {0, -2, 3}, {0.5, 0.5, -1}, 1},
        {"the point on the lower end", {3, 4, 5}, {1.5, 1.5, 0}, 0},
    };
    for (const Case& c : cases) {
        const Vec3 corners[6] = {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}, {1, 1, c.dz[0]}, {3, 1, c.dz[1]}, {1, 3, c.dz[2]}};
        gravtest::ChannelWindow window;
        bool ok = false;
        const double split = TriPrismZ(c.p, 2670, corners, false, false, ok);
        // Copied before the window is cleared, so that the exported routine's texts can be
        // compared with those of the split alone.
        const std::vector<std::string> splitTexts = window.Texts();
        window.Clear();
        const PrismResult exported = Prism(c.p, corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                                           2670);
        EXPECT_EQ(exported.err, ok ? 0 : -1) << c.name;
        EXPECT_EQ(ok, c.fails == 0) << c.name;
        EXPECT_EQ(window.Texts(), splitTexts) << c.name;
        // After a refusal there is no attraction to compare, only the status and the texts.
        if (ok) {
            EXPECT_NEAR(exported.g, split, 1e-9 * std::fabs(split) + 1e-15) << c.name;
        }
    }
}

TEST(PrismGravity, PointInAFacePlaneOrOnAnEdgeIsFinite)
{
    // The station level is the plane of the bottom face; the station lies on the bottom edge AB.
    const Vec3 a = {-5, 0, 0}, b = {5, 0, 0}, c = {0, 8, 0};
    // The same prism as offsets from the origin, which is the midpoint of edge AB, at distance
    // zero from that edge.
    const double x[3] = {-5, 5, 0}, y[3] = {0, 0, 8}, h[3] = {3, 4, 5};
    const double onEdge = VerticalPrismZ(x, y, h, 2670);
    // Moved 1e-7 off the edge, outside the footprint, to show that the value on the edge continues
    // the values around it.
    const double beside = Prism({0, -1e-7, 0}, a, b, c, {-5, 0, 3}, {5, 0, 4}, {0, 8, 5}, 2670).g;
    EXPECT_TRUE(std::isfinite(onEdge));
    EXPECT_NEAR(onEdge, beside, 1e-6 * std::fabs(beside));
    const PrismResult exported = Prism({0, 0, 0}, a, b, c, {-5, 0, 3}, {5, 0, 4}, {0, 8, 5}, 2670);
    EXPECT_EQ(exported.err, 0);
    EXPECT_NEAR(exported.g, onEdge, 1e-9 * std::fabs(onEdge));
    // On a vertex of the face.
    const double atVertex = Prism({-5, 0, 0}, a, b, c, {-5, 0, 3}, {5, 0, 4}, {0, 8, 5}, 2670).g;
    const double nearVertex = Prism({-5 - 1e-7, -1e-7, 0}, a, b, c, {-5, 0, 3}, {5, 0, 4}, {0, 8, 5}, 2670).g;
    EXPECT_TRUE(std::isfinite(atVertex));
    EXPECT_NEAR(atVertex, nearVertex, 1e-5 * std::fabs(nearVertex));
}

TEST(FaceLists, BuildersAndComponents)
{
    auto build = [](std::array<double, 9> t, std::array<double, 9> b, int& nface, std::array<int, 6>& counts) {
        // Room for six faces of up to four corners with three coordinates each: 6 * 4 * 3 = 72.
        std::array<double, 72> coords{};
        int err = -1;
        double tol = 1e-10;
        TRIANPOLY(t.data(), b.data(), nface, counts.data(), coords.data(), err, tol);
        return err;
    };
    int nface = 0;
    std::array<int, 6> counts{};
    // All three top corners are one point, so the solid is a tetrahedron with four faces.
    EXPECT_EQ(build({1, 1, 5, 1, 1, 5, 1, 1, 5}, {0, 0, 0, 4, 0, 0, 0, 4, 0}, nface, counts), 0);
    EXPECT_EQ(nface, 4);
    EXPECT_EQ(build({0, 0, 3, 4, 0, 3, 0, 4, 3}, {0, 0, 0, 4, 0, 0, 0, 4, 0}, nface, counts), 0);
    EXPECT_EQ(nface, 5);
    EXPECT_EQ(counts, (std::array<int, 6>{3, 3, 4, 4, 4, 0}));
    // The first top corner equals the first bottom corner. The two sides meeting there shrink to
    // triangles and the opposite side stays a quadrilateral.
    EXPECT_EQ(build({0, 0, 0, 4, 0, 3, 0, 4, 3}, {0, 0, 0, 4, 0, 0, 0, 4, 0}, nface, counts), 0);
    EXPECT_EQ(nface, 5);
    int triangles = 0, quads = 0;
    // Entries 0 and 1 are the two ends, so the sides start at 2.
    for (int k = 2; k < 5; ++k) (counts[k] == 3 ? triangles : quads)++;
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(quads, 1);

    // A vertical face adds nothing to the vertical component, a horizontal one nothing across.
    const Vec3 vertical[3] = {{0, 0, 0}, {0, 0, 5}, {4, 0, 5}};
    const Vec3 horizontal[3] = {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
    const Vec3 p = {1, -3, -1};
    // Compared exactly, without a tolerance: the component must vanish entirely and not merely be
    // small.
    EXPECT_EQ(FaceAttraction(vertical, 3, p, 2, kFaceTolerance), 0);
    EXPECT_EQ(FaceAttraction(horizontal, 3, p, 0, kFaceTolerance), 0);
    EXPECT_EQ(FaceAttraction(horizontal, 3, p, 1, kFaceTolerance), 0);
    // Shows that the zeros above come from the direction asked for and not from a face that yields
    // nothing at all.
    EXPECT_NE(FaceAttraction(horizontal, 3, p, 2, kFaceTolerance), 0);
}

TEST(BodyModel, VectorsOfABoxPointTowardsIt)
{
    Primitive first{{Vec3{0, 0, 10}, Vec3{10, 0, 10}, Vec3{10, 10, 10}},
                    {Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{10, 10, 0}}};
    Primitive second{{Vec3{0, 0, 10}, Vec3{10, 10, 10}, Vec3{0, 10, 10}},
                     {Vec3{0, 0, 0}, Vec3{10, 10, 0}, Vec3{0, 10, 0}}};
    // The leading 2 matches the two primitives passed with this body, as the 1 does for the single
    // flat primitive at the end.
    const std::vector<Body> bodies = {{2, 2670, kBodyTolerance}};
    const std::vector<Vec3> points = {{5, 5, -3}, {30, 5, 5}};
    std::vector<Vec3> out;
    // Fatal on failure, because the lines below index into out.
    ASSERT_TRUE(ModelGravity(points, bodies, {first, second}, out));
    // The point lies on the box's vertical axis, so the sideways pulls of the two halves cancel
    // only in their sum.
    EXPECT_NEAR(out[0][0], 0, 1e-12);
    EXPECT_NEAR(out[0][1], 0, 1e-12);
    EXPECT_NEAR(out[0][2], gravtest::BoxAttraction(-5, 5, -5, 5, 3, 13, 2670), 1e-9 * std::fabs(out[0][2]));
    EXPECT_LT(out[1][0], 0);  // the box lies towards -x of the second point
    // The second point is at mid-height, z = 5, so the vertical pull cancels. The limit is scaled
    // by the x component because the expected value is zero.
    EXPECT_NEAR(out[1][2], 0, 1e-9 * std::fabs(out[1][0]));
    // A primitive whose faces cannot be built fails the model.
    Primitive flat{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}, {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}};
    gravtest::ChannelWindow window;
    EXPECT_FALSE(ModelGravity(points, {{1, 2670, kBodyTolerance}}, {flat}, out));
}

}  // namespace
