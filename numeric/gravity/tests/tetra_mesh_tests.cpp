// Tetrahedral meshes merged into pyramids and prisms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "kv/gravity/grav_reduce.h"
#include "primitives.h"
#include "test_support.h"
#include "toolkit_support.h"

using namespace toolkit;

namespace {

using gravtest::kTol;

Prim Tet(const V3& apex, const V3& a, const V3& b, const V3& c, bool apexOnTop = true)
{
    if (apexOnTop) return {{apex, apex, apex}, {a, b, c}};
    return {{a, b, c}, {apex, apex, apex}};
}

struct Result {
    int n = -2, nOut = -2;
    std::vector<kvgrav::Primitive> prims;
    double before = 0, after = 0;
};

Result Convert(const std::vector<Prim>& input)
{
    Result r;
    const std::string in = WritePrimitives("mesh.pol", input), out = kvtest::TestPath("merged.pol");
    Field fin(in), fout(out);
    double tol = kTol, volumeTol = 0.01;
    r.before = VOL_FILEPOLY(fin.data(), fin.length, tol);
    FILETETRATOPOLY(fin.data(), fin.length, r.n, fout.data(), fout.length, r.nOut, volumeTol, tol);
    if (r.nOut >= 0) {
        EXPECT_TRUE(kvgrav::ReadPrimitiveFile(out, r.prims));
        r.after = VOL_FILEPOLY(fout.data(), fout.length, tol);
    }
    return r;
}

bool Same(const V3& a, const V3& b)
{
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - b[c]) > 1e-6 * (1 + std::fabs(a[c]))) return false;
    return true;
}

// The unit prism split into its three tetrahedra: top P, bottom Q.
std::vector<Prim> PrismSplit(const V3& o, double s)
{
    const V3 p1 = {o[0], o[1], o[2] + s}, p2 = {o[0] + s, o[1], o[2] + s}, p3 = {o[0], o[1] + s, o[2] + s};
    const V3 q1 = o, q2 = {o[0] + s, o[1], o[2]}, q3 = {o[0], o[1] + s, o[2]};
    return {Tet(q1, p1, p2, p3), Tet(p3, q1, q2, q3, false), Tet(q2, p2, p3, q1)};
}

TEST(TetraMesh, ThreeTetrahedraOfAPrismBecomeOne)
{
    const Result r = Convert(PrismSplit({0, 0, 0}, 1));
    EXPECT_EQ(r.n, 3);
    ASSERT_EQ(r.nOut, 1);
    ASSERT_EQ(r.prims.size(), 1u);
    EXPECT_NEAR(r.after, 0.5, 1e-12);
    EXPECT_NEAR(r.before, 0.5, 1e-12);
    // Two full ends.
    const auto& p = r.prims[0];
    EXPECT_FALSE(kvgrav::EQUAL_POINT(p.t[0], p.t[1], kTol));
    EXPECT_FALSE(kvgrav::EQUAL_POINT(p.b[0], p.b[1], kTol));
}

TEST(TetraMesh, TwoTetrahedraOfAPyramidBecomeOne)
{
    const V3 apex = {0.5, 0.5, 1}, a = {0, 0, 0}, b = {1, 0, 0}, c = {1, 1, 0}, d = {0, 1, 0};
    const Result r = Convert({Tet(apex, a, b, c), Tet(apex, a, c, d)});
    EXPECT_EQ(r.n, 2);
    ASSERT_EQ(r.nOut, 1);
    const auto& p = r.prims[0];
    // The apex is corner 1 of both ends; the other four corners make the base.
    EXPECT_TRUE(Same(p.t[0], apex));
    EXPECT_TRUE(Same(p.b[0], apex));
    EXPECT_NEAR(r.after, 1.0 / 3, 1e-12);
}

// Two tetrahedra whose common base is a four-sided polygon with a reflex corner do not make a pyramid: merged,
// the primitive would span another base and lose or gain volume.
TEST(TetraMesh, NoMergeIntoADifferentBody)
{
    const V3 apex = {1.5, 0.2, 2}, a = {0, 0, 0}, b = {1, 1, 0}, c = {2, 0, 0}, d = {3.5, -1, 0};
    const Result r = Convert({Tet(apex, a, b, c), Tet(apex, a, c, d)});
    EXPECT_EQ(r.n, 2);
    EXPECT_EQ(r.nOut, 2);
    EXPECT_NEAR(r.after, r.before, 1e-6 * r.before);

    // Three tetrahedra around a bent column: no prism unless it is the same body.
    const V3 p1 = {0, 0, 1}, p2 = {1, 0, 1}, p3 = {0.2, 1, 1.6}, q1 = {0, 0, 0}, q2 = {1, 0, 0}, q3 = {0, 1, 0};
    const Result bent = Convert({Tet(q1, p1, p2, p3), Tet(p3, q1, q2, q3, false), Tet(q2, p2, p3, q1)});
    EXPECT_NEAR(bent.after, bent.before, 1e-6 * bent.before);
}

TEST(TetraMesh, LoneFlatAndMixedFiles)
{
    const V3 apex = {0.25, 0.5, 2}, a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    // A lone tetrahedron is written with its fourth corner as the collapsed top.
    Result r = Convert({Tet(apex, a, b, c)});
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.nOut, 1);
    EXPECT_EQ(kvtest::ReadBytes(kvtest::TestPath("merged.pol")),
              "1 # number of primitives\n0 1 0\n0 1 0\n0 1 0\n0.25 0.5 2\n0 0 0\n1 0 0\n");

    // A flat tetrahedron takes part in no merge and is written like any remaining one.
    auto prisms = PrismSplit({0, 0, 0}, 1);
    prisms.insert(prisms.begin() + 1, Tet({0.5, 0.2, 1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}));
    r = Convert(prisms);
    EXPECT_EQ(r.n, 4);
    ASSERT_EQ(r.nOut, 2);
    EXPECT_NEAR(r.after, 0.5, 1e-12);
    EXPECT_FALSE(kvgrav::EQUAL_POINT(r.prims[0].t[0], r.prims[0].t[1], kTol));  // the prism first
    EXPECT_TRUE(Same(r.prims[1].t[0], {0, 1, 1}));

    // Any primitive other than a tetrahedron: the file is copied, rounded to single precision.
    std::vector<Prim> mixed = PrismSplit({0.1, 0.2, 0.3}, 0.7);
    mixed.push_back({{V3{0, 0, 5.1}, V3{1, 0, 5.1}, V3{0, 1, 5.1}}, {V3{0, 0, 4}, V3{1, 0, 4}, V3{0, 1, 4}}});
    r = Convert(mixed);
    EXPECT_EQ(r.n, 4);
    ASSERT_EQ(r.nOut, 4);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(static_cast<float>(r.prims[i].t[k][c]), static_cast<float>(mixed[i].t[k][c]));
                EXPECT_EQ(static_cast<float>(r.prims[i].b[k][c]), static_cast<float>(mixed[i].b[k][c]));
            }

    // A tetrahedron without four distinct corners: copied as it is.
    r = Convert({Tet(a, a, b, c), Tet(apex, a, b, c)});
    EXPECT_EQ(r.nOut, 2);
    EXPECT_EQ(r.n, 2);

    // No primitives at all.
    r = Convert({});
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.nOut, 0);
}

// A block of cubes, each split into the six tetrahedra around its main diagonal: merging keeps the volume.
std::vector<Prim> CubeMesh(int nx, int ny, int nz, double h, const V3& origin)
{
    std::vector<Prim> out;
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int count = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
                for (const auto& p : perms) {
                    V3 v[4];
                    int step[3] = {0, 0, 0};
                    for (int s = 0; s < 4; ++s) {
                        if (s > 0) step[p[s - 1]] = 1;
                        v[s] = {origin[0] + (i + step[0]) * h, origin[1] + (j + step[1]) * h,
                                origin[2] + (k + step[2]) * h};
                    }
                    out.push_back(Tet(v[0], v[1], v[2], v[3], ++count % 2 == 0));
                }
    return out;
}

TEST(TetraMesh, MergingKeepsTheVolume)
{
    struct Case {
        int nx, ny, nz;
        double h;
        V3 origin;
    };
    const Case cases[] = {{1, 1, 1, 1, {0, 0, 0}}, {3, 2, 2, 0.37, {1000.1, -20.3, 7.7}}, {4, 4, 1, 2.5, {0, 0, -3}}};
    for (const Case& c : cases) {
        const auto mesh = CubeMesh(c.nx, c.ny, c.nz, c.h, c.origin);
        const Result r = Convert(mesh);
        EXPECT_EQ(r.n, static_cast<int>(mesh.size()));
        ASSERT_GT(r.nOut, 0);
        EXPECT_LT(r.nOut, r.n) << "some tetrahedra merge";
        EXPECT_NEAR(r.after, r.before, 1e-6 * r.before) << c.nx << c.ny << c.nz;
        EXPECT_NEAR(r.before, c.nx * c.ny * c.nz * c.h * c.h * c.h, 1e-9 * r.before);
        // Every primitive written has a volume and faces that can be built.
        for (const auto& p : r.prims) {
            EXPECT_FALSE(kvgrav::TriPrismZero(p.t, p.b, kTol));
            kvgrav::Triangle t = p.t, b = p.b;
            kvgrav::FaceList faces;
            EXPECT_TRUE(kvgrav::TrianPoly(t, b, faces, kTol, false));
        }
    }
    // Stacked prisms, each split into three tetrahedra, merge back into prisms.
    std::vector<Prim> column;
    for (int k = 0; k < 5; ++k)
        for (const Prim& p : PrismSplit({0.5, 0.25, 1.5 * k}, 1.5)) column.push_back(p);
    const Result r = Convert(column);
    EXPECT_EQ(r.nOut, 5);
    EXPECT_NEAR(r.after, r.before, 1e-6 * r.before);
}

// The vertex table holds 2000 corners: a larger mesh is refused and the output is not touched.
TEST(TetraMesh, TooManyCornersAreRefused)
{
    auto mesh = [](int n) {
        std::vector<Prim> out;
        for (int i = 0; i < n; ++i) {
            const double x = 3.0 * i;
            out.push_back(Tet({x, 0, 1}, {x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}));
        }
        return out;
    };
    const std::string out = kvtest::TestPath("merged.pol");
    kvtest::WriteBytes(out, "earlier result\n");
    gravtest::ChannelWindow window;
    Result r = Convert(mesh(500));  // 2000 corners
    EXPECT_EQ(r.nOut, 500);
    kvtest::WriteBytes(out, "earlier result\n");
    window.Clear();
    std::vector<Prim> big = mesh(500);
    big.push_back(Tet({-5, 0, 1}, {-5, 0, 0}, {-4, 0, 0}, {-5, 1, 0}));
    r = Convert(big);
    EXPECT_EQ(r.n, 501);
    EXPECT_EQ(r.nOut, -1);
    EXPECT_EQ(kvtest::ReadBytes(out), "earlier result\n");
    ASSERT_EQ(window.Texts().size(), 1u);
    EXPECT_NE(window.Texts()[0].find("more than 2000 corners"), std::string::npos);
}

}  // namespace
