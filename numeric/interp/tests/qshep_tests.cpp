// Modified quadratic Shepard interpolation (method 3): cell grid and searches, the local fits, the evaluation, the
// grid drivers and the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "inter3d.h"
#include "qshep.h"
#include "scatter_fixture.h"

using namespace scatterfit;

namespace {

// Node data as parallel arrays of equal length, since n() looks at x alone. grad is packed as
// three floats per node, so node l (from 0) has its gradient at grad[3 * l]. It may stay empty
// when only the fit without gradients is run.
struct Nodes {
    std::vector<float> x, y, z, f, grad;
    int n() const { return int(x.size()); }
};

// A quadratic in three variables, with its gradient.
struct Quadratic {
    // The second-order terms run xx, xy, yy, xz, yz, zz, the same order in which QshepRow lays out
    // the first six entries of an equation.
    double c0, cx, cy, cz, cxx, cxy, cyy, cxz, cyz, czz;
    double operator()(double x, double y, double z) const
    {
        return c0 + cx * x + cy * y + cz * z + cxx * x * x + cxy * x * y + cyy * y * y + cxz * x * z + cyz * y * z +
               czz * z * z;
    }
    void Gradient(double x, double y, double z, float* g) const
    {
        g[0] = float(cx + 2 * cxx * x + cxy * y + cxz * z);
        g[1] = float(cy + cxy * x + 2 * cyy * y + cyz * z);
        g[2] = float(cz + cxz * x + cyz * y + 2 * czz * z);
    }
};
// All second-order terms are zero. The reproduction test recognises the plane by cxx == 0 and then
// applies its tighter tolerance.
const Quadratic kPlane{3, 0.5, -0.25, 0.75, 0, 0, 0, 0, 0, 0};
const Quadratic kBowl{1, 0.5, -0.3, 0.2, 0.8, -0.4, 0.6, 0.3, -0.2, 0.5};

// Nodes in the cube from -1 to 1 with values and gradients of q. The fixed seed makes every run
// with the same library draw the same nodes.
Nodes Random(int n, unsigned seed, const Quadratic& q, float zSpan = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Nodes p;
    for (int i = 0; i < n; ++i) {
        p.x.push_back(d(rng)), p.y.push_back(d(rng)), p.z.push_back(zSpan * d(rng));
        // The value is taken at the coordinates after their rounding to float, so the data lie on
        // q at the stored positions up to the rounding of f itself.
        p.f.push_back(float(q(p.x.back(), p.y.back(), p.z.back())));
        // Grow first and take the address afterwards: resize may move the storage, so a pointer
        // obtained earlier could dangle.
        p.grad.resize(p.grad.size() + 3);
        q.Gradient(p.x.back(), p.y.back(), p.z.back(), &p.grad[p.grad.size() - 3]);
    }
    return p;
}

// A fitted interpolant with its work arrays.
struct Fitted {
    // Only a reference is kept, so the nodes must outlive the interpolant, and they must not
    // change after the fit because every evaluation reads them again.
    const Nodes& p;
    // Declared before head because members are initialised in declaration order and the size of
    // head is computed from nCells.
    int nCells;
    // Node numbers in these lists count from 1. A zero in head means an empty cell, and the last
    // node of a cell has itself as its next.
    std::vector<int> head, next;
    // One squared radius of influence per node and nine coefficients per node. The constant term
    // needs no room because it is the data value itself.
    std::vector<float> radiusSq, coef;
    float origin[3] = {}, size[3] = {}, rMax = -1.0f;
    int status = -99;

    Fitted(const Nodes& nodes, bool withGradients, int nFit = -1)
        : p(nodes),
          nCells(QshepCellCount(nodes.n())),
          head(std::size_t(std::max(1, nCells * nCells * nCells))),
          next(std::size_t(nodes.n())),
          radiusSq(std::size_t(nodes.n())),
          coef(9 * std::size_t(nodes.n()))
    {
        // By default both neighbour counts are 39, or n - 2 for small sets: 30 nodes give 28, 60
        // nodes give 39. The same k then serves as the count for the fit and the count for the
        // weights.
        const int n = p.n(), k = nFit < 0 ? std::min(39, n - 2) : nFit;
        status = withGradients
                     ? QshepFitGrad(n, p.x.data(), p.y.data(), p.z.data(), p.f.data(), p.grad.data(), k, k, nCells,
                                    head.data(), next.data(), origin, size, rMax, radiusSq.data(), coef.data())
                     : QshepFit(n, p.x.data(), p.y.data(), p.z.data(), p.f.data(), k, k, nCells, head.data(),
                                next.data(), origin, size, rMax, radiusSq.data(), coef.data());
    }
    float operator()(float x, float y, float z) const
    {
        return QshepValue(x, y, z, p.n(), p.x.data(), p.y.data(), p.z.data(), p.f.data(), nCells, head.data(),
                          next.data(), origin, size, rMax, radiusSq.data(), coef.data());
    }
    // True if at least one node's radius of influence reaches the point. The comparison is strict
    // because a point exactly on the radius gets no weight. Where nothing reaches, the interpolant
    // is 0 and says nothing about the fitted function.
    bool Covered(float x, float y, float z) const
    {
        for (int l = 0; l < p.n(); ++l) {
            const float dx = x - p.x[l], dy = y - p.y[l], dz = z - p.z[l];
            if (dx * dx + dy * dy + dz * dz < radiusSq[l]) return true;
        }
        return false;
    }
};

TEST(QshepCells, CountsListsAndRefusals)
{
    // The count per axis leaves about three nodes to a cell: 81 nodes give 3 * 3 * 3 = 27 cells,
    // 3000 nodes give 10 * 10 * 10 = 1000.
    for (auto [n, cells] : {std::pair{2, 0}, {10, 1}, {11, 1}, {81, 3}, {1000, 7}, {3000, 10}})
        EXPECT_EQ(cells, QshepCellCount(n)) << n;

    // 27 nodes in 3 cells per axis; the maximum belongs to the last cell.
    Nodes p = Random(27, 1, kPlane);
    // Pins the x range to exactly -1 to 1, so the origin must be -1 and the cell size (1 - (-1)) /
    // 3.
    p.x[5] = 1.0f, p.x[6] = -1.0f;
    std::vector<int> head(27), next(27);
    float origin[3], size[3];
    ASSERT_EQ(0, QshepCells(27, p.x.data(), p.y.data(), p.z.data(), 3, head.data(), next.data(), origin, size));
    EXPECT_EQ(-1.0f, origin[0]);
    EXPECT_EQ(2.0f / 3.0f, size[0]);
    // Indexed by node number from 1, so entry 0 stays unused.
    std::vector<int> seen(28, 0);
    for (int c = 0; c < 27; ++c) {
        // Walks one cell's list. A node that names itself as its successor ends the list, which
        // the step turns into 0. Node numbers must rise along the list, which the comparison with
        // prev checks.
        for (int l = head[c], prev = 0; l != 0; prev = l, l = next[l - 1] == l ? 0 : next[l - 1]) {
            EXPECT_GT(l, prev);
            ++seen[l];
            int cell[3];
            const float q[3] = {p.x[l - 1], p.y[l - 1], p.z[l - 1]};
            // The cap is needed for the maximum: x = 1 gives 2 / (2/3) = 3, plus 1 is cell 4, one
            // past the end, and it is put into cell 3.
            for (int a = 0; a < 3; ++a) cell[a] = std::min(3, int((q[a] - origin[a]) / size[a]) + 1);
            // The cell numbers count from 1 while c counts from 0, with x running fastest: cell
            // (2, 1, 3) is c = 1 + 0 + 18 = 19.
            EXPECT_EQ(c, (cell[0] - 1) + 3 * (cell[1] - 1) + 9 * (cell[2] - 1)) << l;
        }
    }
    EXPECT_EQ(std::vector<int>(27, 1), std::vector<int>(seen.begin() + 1, seen.end()));

    EXPECT_EQ(1, QshepCells(1, p.x.data(), p.y.data(), p.z.data(), 3, head.data(), next.data(), origin, size));
    EXPECT_EQ(1, QshepCells(27, p.x.data(), p.y.data(), p.z.data(), 0, head.data(), next.data(), origin, size));
    std::vector<float> flat(27, 4.0f);
    EXPECT_EQ(2, QshepCells(27, p.x.data(), p.y.data(), flat.data(), 3, head.data(), next.data(), origin, size));
    // A zero extent is reported only after origin and size have been written, so the caller can
    // see which axis is flat.
    EXPECT_EQ(4.0f, origin[2]);
    EXPECT_EQ(0.0f, size[2]);
}

// Each call returns the nearest node not yet marked and marks it by making its next entry
// negative. Repeated calls therefore step outwards through the nodes, and whoever runs the search
// has to restore the signs afterwards.
TEST(QshepNearest, TakesTheNodesInOrderOfDistanceAndMarksThem)
{
    const Nodes p = Random(300, 2, kPlane);
    std::vector<int> head(6 * 6 * 6), next(300);
    float origin[3], size[3];
    ASSERT_EQ(0, QshepCells(300, p.x.data(), p.y.data(), p.z.data(), 6, head.data(), next.data(), origin, size));
    // One query point inside the cube, one close to a corner, and one well outside the box of
    // cells.
    for (const auto& q : {std::vector<float>{0.1f, -0.2f, 0.3f}, {0.99f, 0.99f, -0.99f}, {3.0f, -4.0f, 0.0f}}) {
        std::vector<float> d;
        for (int l = 0; l < 300; ++l) {
            const float dx = p.x[l] - q[0], dy = p.y[l] - q[1], dz = p.z[l] - q[2];
            d.push_back(dx * dx + dy * dy + dz * dz);
        }
        std::vector<float> sorted = d;
        std::sort(sorted.begin(), sorted.end());
        for (int t = 0; t < 300; ++t) {
            int node;
            float dSq;
            QshepNearest(q[0], q[1], q[2], p.x.data(), p.y.data(), p.z.data(), 6, head.data(), next.data(), origin,
                         size, node, dSq);
            ASSERT_GT(node, 0) << t;
            // Exact equality is meant: the test forms the squared distance with the same float
            // arithmetic, and the sign of a difference disappears in the square. Comparing
            // distances rather than node numbers keeps a possible tie from mattering.
            EXPECT_EQ(sorted[t], dSq) << t;
            EXPECT_EQ(d[node - 1], dSq);
            EXPECT_LT(next[node - 1], 0);
        }
        // With all 300 nodes marked, the next call finds none and must report node 0 at distance
        // 0. The presets of -1 show that both results are really written.
        int node = -1;
        float dSq = -1;
        QshepNearest(q[0], q[1], q[2], p.x.data(), p.y.data(), p.z.data(), 6, head.data(), next.data(), origin, size,
                     node, dSq);
        EXPECT_EQ(0, node);
        EXPECT_EQ(0.0f, dSq);
        // Every entry is negative by now, so flipping all of them removes the marks. Without this
        // the next query point would find no node at all.
        for (int& l : next) l = -l;
    }
}

TEST(QshepRows, RotationAndEquations)
{
    // The pair 3, 4 must give a length of 5. In the last pair the square of 1e20 exceeds the float
    // range, so the rotation cannot simply form the sum of squares in float.
    for (auto [a0, b0] : {std::pair{3.0f, 4.0f}, {-5.0f, 2.0f}, {0.0f, -2.0f}, {1e-20f, 1e20f}}) {
        float a = a0, b = b0, c, s;
        QshepGivens(a, b, c, s);
        // Only the magnitude is compared, because the rotated value may carry either sign. The
        // rotation applied below must then agree with that sign.
        EXPECT_NEAR(std::hypot(a0, b0), std::fabs(a), 1e-6 * std::hypot(a0, b0));
        float u[1] = {a0}, v[1] = {b0};
        QshepApplyRotation(1, c, s, u, v);
        EXPECT_NEAR(a, u[0], 1e-6 * std::fabs(a));
        EXPECT_NEAR(0.0f, v[0], 1e-6 * std::fabs(a));
    }
    float a = 0, b = 0, c, s;
    // A zero pair has no direction; the identity rotation is expected instead of a division by
    // zero.
    QshepGivens(a, b, c, s);
    EXPECT_EQ(1.0f, c);
    EXPECT_EQ(0.0f, s);

    float row[10];
    QshepRow(0, 0, 0, 1, 1, 2, 2, 4, 2.0f, 4.0f, 6.0f, row);  // d = 3, w = 1/3 - 1/6
    const float w = (3.0f / 6.0f) / 3.0f;
    // The offsets are (1, 2, 2) and w is 1/6. The six second-order products are divided by the
    // second scale, 4, and the three offsets by the first, 2. The last entry is the weighted
    // difference of the values, 4 - 1 = 3.
    const float expected[10] = {w / 4, 2 * w / 4, 4 * w / 4, 2 * w / 4, 4 * w / 4, 4 * w / 4, w / 2, w, w, 3 * w};
    for (int e = 0; e < 10; ++e) EXPECT_FLOAT_EQ(expected[e], row[e]) << e;
    const float g[3] = {1, 0, 0.5f};
    float rowG[10];
    QshepRowGrad(0, 0, 0, 1, g, 1, 2, 2, 4, g, 2.0f, 4.0f, 6.0f, rowG);
    for (int e = 0; e < 6; ++e) EXPECT_EQ(row[e], rowG[e]);
    // With given gradients the first-order part moves to the right-hand side: the difference 3
    // less 1 * 1 + 0 * 2 + 0.5 * 2 = 2 leaves 1, times w. Entry 6 thus holds the right-hand side
    // here, not a coefficient of x.
    EXPECT_FLOAT_EQ((4 - 1 - 1 - 1) * w, rowG[6]);
    // At or beyond the radius, or at the node itself: no equation.
    for (float radius : {3.0f, 2.5f}) {
        QshepRow(0, 0, 0, 1, 1, 2, 2, 4, 2.0f, 4.0f, radius, row);
        // The row still holds numbers from the earlier call, so this also shows that the zeros are
        // written and not merely left in place.
        EXPECT_EQ(std::vector<float>(10, 0.0f), std::vector<float>(row, row + 10)) << radius;
    }
    QshepRowGrad(1, 2, 2, 1, g, 1, 2, 2, 4, g, 2.0f, 4.0f, 6.0f, rowG);
    EXPECT_EQ(std::vector<float>(10, 0.0f), std::vector<float>(rowG, rowG + 10));
}

// Planes and quadratics come back (the quadratic wherever no system needed damping, which random data in a cube do
// not), and the data values at the data points, with and without given gradients.
TEST(QshepFit, ReproducesPlanesQuadraticsAndTheData)
{
    struct Case {
        const char* what;
        const Quadratic& q;
        int n;
        bool gradients;
    } cases[] = {
        {"plane", kPlane, 60, false},           {"plane", kPlane, 400, false},
        {"quadratic", kBowl, 30, false},        {"quadratic", kBowl, 400, false},
        {"plane, gradients", kPlane, 50, true}, {"quadratic, gradients", kBowl, 300, true},
    };
    for (const Case& c : cases) {
        const Nodes p = Random(c.n, unsigned(c.n), c.q);
        const Fitted fit(p, c.gradients);
        ASSERT_EQ(0, fit.status) << c.what << " " << c.n;
        float lo = p.f[0], hi = p.f[0];
        for (float f : p.f) lo = std::min(lo, f), hi = std::max(hi, f);
        // The tolerance scales with the spread of the data, and the quadratic is allowed ten times
        // the error of the plane.
        const float tol = (c.q.cxx == 0 ? 1e-5f : 1e-4f) * (hi - lo);
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        int checked = 0;
        for (int t = 0; t < 200; ++t) {
            const float x = d(rng), y = d(rng), z = d(rng);
            // Points that no node reaches evaluate to 0 and cannot be compared with the
            // polynomial. The count checked after the loop keeps the test from passing with nearly
            // all points skipped.
            if (!fit.Covered(x, y, z)) continue;
            ++checked;
            EXPECT_NEAR(c.q(x, y, z), fit(x, y, z), tol) << c.what << " " << c.n << " at " << x << " " << y << " " << z;
        }
        EXPECT_GT(checked, 150) << c.what;
        // At a node its stored value has to come back bit for bit, hence no tolerance.
        for (int l = 0; l < p.n(); ++l) EXPECT_EQ(p.f[l], fit(p.x[l], p.y[l], p.z[l])) << c.what << " node " << l;
        EXPECT_EQ(std::sqrt(*std::max_element(fit.radiusSq.begin(), fit.radiusSq.end())), fit.rMax);
    }
}

// On a lattice many distances tie; tied nodes are taken together, so a radius of influence never falls between two
// of them: it is the first distance beyond nWeight nodes that differs from the one before, or 1.1 times the
// distance of the 40th neighbour when the ties run past it.
TEST(QshepFit, TiedNeighboursAreTakenTogether)
{
    Nodes p;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                p.x.push_back(float(i)), p.y.push_back(float(j)), p.z.push_back(float(k));
                // The gradients stay empty, which is fine because this fit is made without them.
                // With 64 nodes both neighbour counts are 39.
                p.f.push_back(float(kBowl(i, j, k)));
            }
    const Fitted fit(p, false);
    ASSERT_EQ(0, fit.status);
    for (int l = 0; l < p.n(); ++l) {
        std::vector<float> d;
        for (int m = 0; m < p.n(); ++m) {
            if (m == l) continue;
            // Lattice offsets are small integers, so the squared distances are exact in float and
            // ties compare equal.
            const float dx = p.x[m] - p.x[l], dy = p.y[m] - p.y[l], dz = p.z[m] - p.z[l];
            d.push_back(dx * dx + dy * dy + dz * dz);
        }
        std::sort(d.begin(), d.end());
        std::size_t t = 39;  // 0-based: the 40th neighbour
        while (t < 40 && d[t] == d[t - 1]) ++t;
        // For the corner node 38 neighbours lie within a squared distance of 12 and the 39th to
        // 44th all lie at 13. The 40th equals the 39th, t reaches 40, and the squared radius is
        // 1.1 * 13 = 14.3.
        const float expected = t < 40 ? d[t] : 1.1f * d[39];
        EXPECT_EQ(expected, fit.radiusSq[l]) << l;
    }
    // The fit searches with the marking scheme of QshepNearest, so it has to leave the cell lists
    // with positive entries for the evaluation.
    for (int l = 0; l < p.n(); ++l) EXPECT_GT(fit.next[l], 0) << "every mark removed";
}

TEST(QshepFit, RefusalsAndErrors)
{
    std::vector<int> head(8), next(20);
    // The value -3 marks what has not been written; 180 is nine coefficients for each of 20 nodes.
    std::vector<float> radiusSq(20, -3.0f), coef(180, -3.0f);
    float origin[3] = {-3, -3, -3}, size[3] = {-3, -3, -3}, rMax = -3.0f;
    const Nodes p = Random(20, 5, kBowl);
    auto fit = [&](int n, const std::vector<float>& z, int nFit, int nWeight, int nCells) {
        return QshepFit(n, p.x.data(), p.y.data(), z.data(), p.f.data(), nFit, nWeight, nCells, head.data(),
                        next.data(), origin, size, rMax, radiusSq.data(), coef.data());
    };
    for (auto [n, nFit, nWeight, nCells] :
         {std::array{20, 8, 8, 1}, {20, 9, 0, 1}, {20, 9, 20, 1}, {10, 10, 9, 1}, {20, 9, 9, 0}})
        EXPECT_EQ(1, fit(n, p.z, nFit, nWeight, nCells)) << n << " " << nFit << " " << nWeight << " " << nCells;
    // Refused arguments are found before anything is written, so the outputs still hold their
    // presets.
    EXPECT_EQ(-3.0f, origin[0]);
    EXPECT_EQ(std::vector<float>(20, -3.0f), radiusSq);
    EXPECT_EQ(0, fit(11, p.z, 9, 9, 1));

    // Constant z: zero extent, with the origin and cell sizes written.
    EXPECT_EQ(3, fit(20, std::vector<float>(20, 0.5f), 18, 18, 1));
    // QshepCells reports a flat axis as 2, but the fit returns 3 for it and uses 2 for coinciding
    // nodes. The two sets of status codes must not be mixed up.
    EXPECT_EQ(0.5f, origin[2]);
    EXPECT_EQ(0.0f, size[2]);

    // Two nodes at one position, whichever of them is fitted first.
    for (int at : {0, 7, 19}) {
        // Only the position is copied and the value stays different, so the two nodes contradict
        // each other.
        Nodes q = p;
        q.x[at] = q.x[10], q.y[at] = q.y[10], q.z[at] = q.z[10];
        EXPECT_EQ(2, QshepFit(20, q.x.data(), q.y.data(), q.z.data(), q.f.data(), 18, 18, 1, head.data(), next.data(),
                              origin, size, rMax, radiusSq.data(), coef.data()))
            << at;
    }

    // Nodes on one plane through the cube: every local system stays singular in the second-order terms.
    Nodes s = p;
    // The plane is tilted, so all three extents are positive and the cell grid is built; the
    // failure has to come from the local systems. On this plane dz = 0.5 dx - 0.25 dy, so dx * dz
    // is a mix of dx * dx and dx * dy, and the nine columns are not independent.
    for (int l = 0; l < 20; ++l) s.z[l] = 0.5f * s.x[l] - 0.25f * s.y[l];
    EXPECT_EQ(3, QshepFit(20, s.x.data(), s.y.data(), s.z.data(), s.f.data(), 18, 18, 1, head.data(), next.data(),
                          origin, size, rMax, radiusSq.data(), coef.data()));
}

TEST(QshepValue, RadiiOfInfluenceAndArguments)
{
    // Ten nodes with zero nodal functions; only node 4 has a radius (2), so the value is f4 inside it, 0 outside.
    Nodes p = Random(10, 6, kPlane);
    std::vector<int> head(1), next(10);
    float origin[3], size[3];
    ASSERT_EQ(0, QshepCells(10, p.x.data(), p.y.data(), p.z.data(), 1, head.data(), next.data(), origin, size));
    std::vector<float> radiusSq(10, 0.0f), coef(90, 0.0f);
    // Index 3 is node 4, and the array holds squares, so 4 stands for a radius of 2.
    radiusSq[3] = 4.0f;
    auto value = [&](float dx, int n = 10, float rMax = 2.0f) {
        return QshepValue(p.x[3] + dx, p.y[3], p.z[3], n, p.x.data(), p.y.data(), p.z.data(), p.f.data(), 1,
                          head.data(), next.data(), origin, size, rMax, radiusSq.data(), coef.data());
    };
    // With zero coefficients the nodal function is the constant f4, and a weighted mean over one
    // node returns it whatever the weight.
    EXPECT_EQ(p.f[3], value(1.0f));
    EXPECT_EQ(0.0f, value(2.0f));  // exactly on the radius
    EXPECT_EQ(0.0f, value(50.0f));  // beyond rMax of the bounding box
    // Too few nodes, a negative rMax or a zero cell size makes the evaluation return 0. Each case
    // uses the offset 1, which gave f4 above, so the 0 comes from the bad argument alone.
    EXPECT_EQ(0.0f, value(1.0f, 9));
    EXPECT_EQ(0.0f, value(1.0f, 10, -1.0f));
    size[1] = 0.0f;
    EXPECT_EQ(0.0f, value(1.0f));
}

struct Grid {
    std::vector<float> u, v, w;
    std::size_t size() const { return u.size() * v.size() * w.size(); }
};

Grid Lattice()
{
    Grid g;
    for (int i = 0; i < 6; ++i) g.u.push_back(-0.8f + 0.32f * i);
    for (int j = 0; j < 5; ++j) g.v.push_back(-0.7f + 0.35f * j);
    g.w = {-0.5f, 0.0f, 0.6f};
    return g;
}

TEST(QshepGrid, OneFitServesEveryPlaneAndAFailureLeavesTheOutputAlone)
{
    const Grid g = Lattice();
    for (bool gradients : {false, true}) {
        const Nodes p = Random(200, 8, kBowl);
        // The reference fit uses 39 for both counts, as 200 nodes allow. The grid calls below must
        // pass the same 39, otherwise the exact comparison would fail.
        const Fitted fit(p, gradients);
        ASSERT_EQ(0, fit.status);
        std::vector<float> out(g.size(), -7.0f);
        int status = -99;
        if (gradients)
            QshepGridGrad(p.x.data(), p.y.data(), p.z.data(), p.f.data(), p.grad.data(), 200, g.u.data(), g.v.data(),
                          g.w.data(), out.data(), 6, 5, 3, &status, 39, 39);
        else
            QshepGrid(p.x.data(), p.y.data(), p.z.data(), p.f.data(), 200, g.u.data(), g.v.data(), g.w.data(),
                      out.data(), 6, 5, 3, &status, 39, 39);
        ASSERT_EQ(0, status);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(fit(g.u[i], g.v[j], g.w[k]), out[i + 6 * j + 30 * k]) << i << " " << j << " " << k;
    }

    struct Case {
        const char* what;
        int n;
        int status;
        // Changes the nodes after they are drawn. It is null where the node count alone leads to
        // the refusal.
        void (*spoil)(Nodes&);
    } cases[] = {
        {"two nodes", 2, 1, nullptr},
        {"ten nodes", 10, 1, nullptr},
        {"flat data", 50, 3,
         [](Nodes& p) {
             std::fill(p.z.begin(), p.z.end(), 0.0f);
         }},
        {"a repeated node", 50, 2,
         [](Nodes& p) {
             p.x[3] = p.x[40], p.y[3] = p.y[40], p.z[3] = p.z[40];
         }},
    };
    for (const Case& c : cases) {
        Nodes p = Random(c.n, 9, kBowl);
        if (c.spoil) c.spoil(p);
        // Two nodes give 0 and ten give 8, both below the nine the fit needs; 50 nodes give 39, so
        // only the spoiled positions can make it fail.
        const int k = std::min(39, c.n - 2);
        for (bool gradients : {false, true}) {
            std::vector<float> out(g.size(), -7.0f);
            int status = -99;
            if (gradients)
                QshepGridGrad(p.x.data(), p.y.data(), p.z.data(), p.f.data(), p.grad.data(), c.n, g.u.data(),
                              g.v.data(), g.w.data(), out.data(), 6, 5, 3, &status, k, k);
            else
                QshepGrid(p.x.data(), p.y.data(), p.z.data(), p.f.data(), c.n, g.u.data(), g.v.data(), g.w.data(),
                          out.data(), 6, 5, 3, &status, k, k);
            EXPECT_EQ(c.status, status) << c.what << " " << gradients;
            EXPECT_EQ(std::vector<float>(g.size(), -7.0f), out) << c.what;
        }
    }
}

// Method 3 through the gridding entry points: the data rotated into the grid frame and centred, z used as the third
// coordinate, no START text; survey data on one level are refused with status 3 and the caller's preset stays.
TEST(QshepGridding, MethodThreeThroughTheFrontEnd)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(1000.0f, 2000.0f), h(-20.0f, 20.0f);
    // A linear field, which the method reproduces, so the expected grid values can be computed
    // directly. Its constant slopes are the gradients handed in below.
    auto field = [](double px, double py, double pz) {
        return 50.0 + 0.02 * px - 0.03 * py + 0.1 * pz;
    };
    std::vector<float> x, y, z, v, gx, gy, gz;
    for (int i = 0; i < 300; ++i) {
        x.push_back(d(rng)), y.push_back(d(rng)), z.push_back(h(rng));
        v.push_back(float(field(x.back(), y.back(), z.back())));
        gx.push_back(0.02f), gy.push_back(-0.03f), gz.push_back(0.1f);
    }
    const std::vector<float> z0 = z, v0 = v;
    // Nine by seven nodes at a spacing of 800 / 8 = 600 / 6 = 100, centred on (1500, 1500) and
    // turned by 30 degrees.
    OutputGrid g{-400, 400, -300, 300, 1500, 1500, 30, 9, 7};
    const double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
    scatterfit_test::Recorder& r = scatterfit_test::StatusTarget();
    for (bool gradients : {false, true}) {
        std::vector<float> out(63, -7.0f);
        float level = 5.0f;
        int status = -99;
        // The recorder is shared between the passes, so old texts must go before t[0] and t.back()
        // mean anything.
        r.Clear();
        if (gradients)
            Interp_2D_3D_grad(300, x.data(), y.data(), z.data(), v.data(), gx.data(), gy.data(), gz.data(),
                              kQuadraticShepard, &g, &level, out.data(), &status, &r);
        else
            Interp_2D_3D_no_grad(300, x.data(), y.data(), z.data(), v.data(), kQuadraticShepard, &g, &level, out.data(),
                                 &status, &r);
        ASSERT_EQ(0, status) << gradients;
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 9; ++i) {
                const double u = -400 + 100.0 * i, w = -300 + 100.0 * j;
                // Turns the grid coordinates back into data coordinates. The last node, u = 400
                // and w = 300, lies at about (1696.4, 1959.8), still inside the square of the
                // data.
                const double px = 1500 + u * c - w * s, py = 1500 + u * s + w * c;
                EXPECT_NEAR(field(px, py, 5.0), out[i + 9 * j], 1e-5 * 56) << i << " " << j;  // data range ~56
            }
        // The front end rotates and centres the data for its own use, and the caller's arrays must
        // not show it.
        EXPECT_EQ(z0, z);
        EXPECT_EQ(v0, v);
        const auto t = r.Texts();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(" Initializing...", t[0]);
        EXPECT_EQ(" % completed100.", t.back());
        for (const auto& line : t) EXPECT_EQ(std::string::npos, line.find("START")) << line;
    }

    // All points on one level (what survey data look like), and too few points.
    std::fill(z.begin(), z.end(), 0.0f);
    // With ten points the count is refused with 1 although the data are flat as well, so that
    // check comes before the one on the extent.
    for (auto [n, expected] : {std::pair{300, 3}, {10, 1}}) {
        std::vector<float> out(63, -7.0f);
        float level = 0.0f;
        int status = -99;
        Interp_2D_3D_no_grad(n, x.data(), y.data(), z.data(), v.data(), kQuadraticShepard, &g, &level, out.data(),
                             &status, &r);
        EXPECT_EQ(expected, status) << n;
        EXPECT_EQ(std::vector<float>(63, -7.0f), out) << n;
    }
}

}  // namespace
