// Tolerant comparisons, predicates, segment crossings, triangle matching and the closed-polyhedron check.
#include <gtest/gtest.h>

#include "geometry.h"
#include "kv/gravity/grav_reduce.h"
#include "test_support.h"

using namespace kvgrav;

namespace {

// Each pair is run through both routines, which must agree. 1000 and 1000.001 differ by 1e-3, or
// 1e-6 of their size, and pass at 1e-5, so the tolerance scales with the values there. 5e-11 and
// 6e-11 differ by about a fifth of their size and still count as equal at 1e-10, so near zero the
// bare difference decides.
TEST(Comparisons, RelativeAwayFromZeroAbsoluteNearIt)
{
    struct Case {
        double a, b, tol;
        int equal;
    };
    const Case cases[] = {
        {0, 1e-11, 1e-10, 1}, {1e-11, 0, 1e-10, 1}, {1000, 1000.001, 1e-10, 0}, {1000, 1000.001, 1e-5, 1},
        {0, 0, 1e-10, 1},     {-2, 2, 1e-3, 0},     {1e-9, 0, 1e-10, 0},        {5e-11, 6e-11, 1e-10, 1},
    };
    for (const Case& c : cases) {
        double a = c.a, b = c.b, tol = c.tol;
        EXPECT_EQ(EQUAL_THREE(a, b, tol), c.equal) << c.a << " " << c.b << " " << c.tol;
        EXPECT_EQ(EQUAL_NEW_NEW(a, b, tol), c.equal);
    }
}

TEST(Predicates, NormalsParallelsPlanesSegments)
{
    const double tol = 1e-10;
    // The three points lie on one line and span no plane; the result must be the exact zero
    // vector, not a division by a zero length.
    const Vec3 zero = UNIT_NORMAL({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, tol);
    EXPECT_EQ(zero, (Vec3{0, 0, 0}));
    int sign = 5;
    // A zero normal counts as parallel to the other vector, so a degenerate face passes this
    // check; sign is not examined for that case.
    EXPECT_TRUE(PARALLEL_CHECK(zero, {3, -1, 2}, sign, tol));
    EXPECT_TRUE(PARALLEL_CHECK({1, 2, 3}, {-2, -4, -6}, sign, tol));
    EXPECT_EQ(sign, -1);
    // A refusal also has to overwrite sign, which still holds -1 from the call before.
    EXPECT_FALSE(PARALLEL_CHECK({1, 0, 0}, {1, 1e-3, 0}, sign, tol));
    EXPECT_EQ(sign, 0);
    // The unit normal follows (P2 - P1) x (P3 - P2).
    const Vec3 n = UNIT_NORMAL({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, tol);
    EXPECT_EQ(n, (Vec3{0, 0, 1}));

    // The check holds only when the fourth point leaves the plane of the first three; a point
    // inside the triangle and a repeated corner both fail.
    EXPECT_FALSE(PYRAMID_CHECK({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 0}, tol));
    EXPECT_FALSE(PYRAMID_CHECK({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, tol));
    EXPECT_TRUE(PYRAMID_CHECK({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1}, tol));

    EXPECT_TRUE(COPLANAR_CHECK({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, -3, 0}, tol));
    // Two of the points coincide, so at most three distinct ones remain, and some plane holds them
    // wherever the fourth lies.
    EXPECT_TRUE(COPLANAR_CHECK({0, 0, 0}, {0, 0, 0}, {1, 1, 7}, {5, -3, 2}, tol));
    EXPECT_FALSE(COPLANAR_CHECK({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, tol));

    EXPECT_TRUE(ON_SEGMENT({0.5, 0.5, 0.5}, {0, 0, 0}, {1, 1, 1}, tol));
    // On the line but past its end. In the next two cases the segment has no length, and only its
    // own point lies on it.
    EXPECT_FALSE(ON_SEGMENT({1.5, 1.5, 1.5}, {0, 0, 0}, {1, 1, 1}, tol));
    EXPECT_FALSE(ON_SEGMENT({0, 0, 1}, {2, 2, 2}, {2, 2, 2}, tol));
    EXPECT_TRUE(ON_SEGMENT({2, 2, 2}, {2, 2, 2}, {2, 2, 2}, tol));

    const int counts[] = {3, 4, 4, 3};
    EXPECT_EQ(FACE_START(1, counts), 0);
    // Faces are numbered from 1 and the result counts the vertices stored before the face: 3 + 4 +
    // 4 = 11 for the fourth.
    EXPECT_EQ(FACE_START(4, counts), 11);
}

TEST(Segments, LineCutLineTable)
{
    // meet speaks of the endless lines, onBoth of the segments between the given ends. Collinear
    // lines count as not meeting, although they share points.
    struct Case {
        const char* name;
        Vec3 a, b, c, d;
        bool meet, onBoth;
        Vec3 x;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true, true, {1, 1, 0}},
        {"lines meet beyond the ends", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {3, 1, 0}, true, false, {3, 3, 0}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, false, {0, 0, 0}},
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false, false, {0, 0, 0}},
        {"shared end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 5, 0}, true, true, {1, 0, 0}},
        {"end on the other segment", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 3, 0}, true, true, {1, 0, 0}},
        {"end on the other line only", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 3, 0}, true, false, {3, 0, 0}},
        {"vertical in the first axis", {0, 0, 0}, {4, 4, 4}, {1, -1, 3}, {1, 5, -3}, true, true, {1, 1, 1}},
        {"skew in space", {0, 0, 0}, {2, 2, 0}, {0, 2, 1}, {2, 0, 1}, true, false, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        const LineCut cut = LineCutLine(c.a, c.b, c.c, c.d, 1e-10);
        // meet alone does not prove a common point in space: the skew row crosses at (1, 1) in
        // plan while the heights are 0 and 1. It still reports meet, with x taken on the first
        // line, and only onBoth turns false.
        EXPECT_EQ(cut.meet, c.meet) << c.name;
        EXPECT_EQ(cut.onBoth, c.onBoth) << c.name;
        // Rows without a meeting hold a mere filler for x, so the point is compared only where one
        // is expected.
        if (c.meet) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(cut.x[k], c.x[k], 1e-12) << c.name;
        }
    }
}

TEST(Segments, LinesMeetingInNoAxisPlaneReportNoCrossing)
{
    // Two parallel lines so long that the parallel test overflows: neither axis plane separates their slopes.
    // The routine says so and reports no crossing, rather than a crossing at a point it never computed.
    gravtest::ChannelWindow window;
    // The squared length of these directions is 1e400, beyond the double range.
    const LineCut cut = LineCutLine({0, 0, 0}, {0, 1e200, 0}, {1, 0, 0}, {1, 1e200, 0}, 1e-10);
    EXPECT_FALSE(cut.meet);
    EXPECT_FALSE(cut.onBoth);
    const auto texts = window.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "*** Algorithm Error ***LineCutLine");
}

TEST(Triangles, MatchPairsEachVertexWithTheOneBelow)
{
    const Triangle top = {Vec3{0, 0, 5}, Vec3{4, 0, 5}, Vec3{1, 3, 5}};
    const double tol = 1e-10;
    // The same triangle 5 below, listed from another vertex on.
    const Triangle bottom = {Vec3{4, 0, 0}, Vec3{1, 3, 0}, Vec3{0, 0, 0}};
    Triangle p;
    ASSERT_TRUE(MATCH_TRIANGLES(top, bottom, p, tol));
    // The bottom arrives as second, third, first corner; p must hold it reordered so that p[k]
    // lies under top[k].
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], (Vec3{top[k][0], top[k][1], 0})) << k;
    // A shared corner.
    const Triangle touching = {Vec3{0, 0, 5}, Vec3{4, 0, 0}, Vec3{1, 3, 0}};
    ASSERT_TRUE(MATCH_TRIANGLES(top, touching, p, tol));
    EXPECT_EQ(p[0], (Vec3{0, 0, 5}));
    EXPECT_EQ(p[1], (Vec3{4, 0, 0}));
    // A bottom twisted against the top cannot be joined by plane sides.
    const Triangle twisted = {Vec3{2, 2, 0}, Vec3{-1, 1, 0}, Vec3{3, -2, 0}};
    EXPECT_FALSE(MATCH_TRIANGLES(top, twisted, p, tol));
}

// The unit cube as six quadrilaterals running clockwise seen from outside.
std::vector<std::vector<Vec3>> Cube()
{
    // Every edge is shared by two faces that run it in opposite directions: the bottom goes from
    // (0,0,0) to (1,0,0), the face y = 0 closes from (1,0,0) to (0,0,0). By the right-hand rule
    // the normals point into the body. A changed vertex order breaks the valid case and the
    // variants built on it.
    return {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},  // bottom
        {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},  // top
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},  // y = 0
        {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},  // y = 1
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},  // x = 0
        {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},  // x = 1
    };
}

TEST(ClosedPolyhedron, CubeVariants)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Vec3>> faces;
        int valid;
        std::string text;
    };
    auto reversed = [](std::vector<Vec3> f) {
        return std::vector<Vec3>(f.rbegin(), f.rend());
    };
    std::vector<Case> cases;
    cases.push_back({"valid", Cube(), 1, ""});
    auto one = Cube();
    // The four edges of this face now run the same way as in its neighbours.
    one[3] = reversed(one[3]);
    cases.push_back({"one face reversed", one, 0, "Input ERROR-vertex numbering inappropriate"});
    auto missing = Cube();
    // Drops the face x = 1, which leaves its four edges with one face each.
    missing.pop_back();
    cases.push_back({"one face missing", missing, 0, "Input ERROR--open polyhedron"});
    auto all = Cube();
    // The edges still pair in opposite directions, so only the orientation of the whole body gives
    // this away.
    for (auto& f : all) f = reversed(f);
    cases.push_back({"every face reversed", all, 0, "ERROR INPUT--vertex numbering in reverse order"});
    auto bent = Cube();
    // The neighbours keep (1, 1, 1), so edges no longer match either, yet the only message
    // expected is the one about the plane.
    bent[1][2] = {1, 1, 1.5};
    cases.push_back({"bent face", bent, 0, "INPUT ERROR--vertices do not form plane"});
    auto repeated = Cube();
    repeated[0].push_back({1, 0, 0});
    cases.push_back({"repeated vertex", repeated, 0, "INPUT ERROR--repeated vertices in facet"});

    for (const Case& c : cases) {
        std::vector<double> coords;
        std::vector<int> counts;
        for (const auto& f : c.faces) {
            counts.push_back(static_cast<int>(f.size()));
            for (const Vec3& v : f) coords.insert(coords.end(), v.begin(), v.end());
        }
        // A fresh window for each case keeps one variant's message out of the next one's count.
        gravtest::ChannelWindow window;
        int nface = static_cast<int>(counts.size()), valid = -1, err = -1;
        double tol = 1e-10;
        INPOLY_CHECK(coords.data(), counts.data(), nface, valid, err, tol);
        EXPECT_EQ(valid, c.valid) << c.name;
        EXPECT_EQ(err, c.valid ? 0 : 1) << c.name;
        const auto texts = window.Texts();
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty()) << c.name;
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.name;
            EXPECT_EQ(texts[0], c.text) << c.name;
        }
    }
}

TEST(ClosedPolyhedron, LargeBodiesFitTheEdgeTable)
{
    // A prism over a 40-gon: 42 faces, 80 vertices and 240 edge entries.
    const int n = 40;
    std::vector<double> coords;
    std::vector<int> counts;
    auto add = [&](double x, double y, double z) {
        coords.insert(coords.end(), {x, y, z});
    };
    const double pi = std::acos(-1.0);
    auto px = [&](int k) {
        // The last side face asks for k = n, where the sine of 2 pi comes out near -2e-16 instead
        // of 0. That corner matches the one at k = 0 only within the tolerance.
        return std::cos(2 * pi * k / n);
    };
    auto py = [&](int k) {
        return std::sin(2 * pi * k / n);
    };
    counts.push_back(n);  // bottom, inward normal up: clockwise seen from below is counter-clockwise from above
    for (int k = 0; k < n; ++k) add(px(k), py(k), 0);
    counts.push_back(n);
    // Counting down turns the top against the bottom, so its normal also points inward.
    for (int k = n - 1; k >= 0; --k) add(px(k), py(k), 1);
    // Each side goes up at k and down at k + 1, so neighbouring sides run their common upright
    // edge in opposite directions. With 40 edges in each end and 4 in each of 40 sides, the
    // entries are 2 * 40 + 160 = 240.
    for (int k = 0; k < n; ++k) {
        counts.push_back(4);
        add(px(k), py(k), 0);
        add(px(k), py(k), 1);
        add(px(k + 1), py(k + 1), 1);
        add(px(k + 1), py(k + 1), 0);
    }
    gravtest::ChannelWindow window;
    int nface = static_cast<int>(counts.size()), valid = -1, err = -1;
    double tol = 1e-10;
    INPOLY_CHECK(coords.data(), counts.data(), nface, valid, err, tol);
    EXPECT_EQ(valid, 1) << (window.Texts().empty() ? "" : window.Texts()[0]);
    EXPECT_EQ(err, 0);
}

}  // namespace
