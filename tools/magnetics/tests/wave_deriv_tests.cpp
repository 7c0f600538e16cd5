/*
 * Exercises the derivatives of a gridded field taken through its Fourier transform, and the
 * quartile filter that marks outliers in a series. Grid owns the samples together with the row
 * pointers that the exported calls take, Outputs holds the x, y and z derivatives, and Derive
 * joins the two. The call works in place: it leaves the tapered values less their mean in the
 * input grid, and the taper tests read the weights from there. Refusals go through a message box,
 * so a responder that supplies the answer must be set up before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kv/magnetics/wave_deriv.h"
#include "kv/testing/responder.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A grid of nx rows of ny doubles with its row pointers.
struct Grid {
    int nx, ny;
    std::vector<double> cells;
    // These point into cells of the same object. Resizing cells, or copying a whole Grid, would
    // leave rows that refer to other storage.
    std::vector<double*> rows;
    Grid(int nx_, int ny_, double fill = 0.0) : nx(nx_), ny(ny_), cells(std::size_t(nx_) * ny_, fill), rows(nx_)
    {
        for (int i = 0; i < nx; ++i) rows[i] = cells.data() + std::size_t(i) * ny;
    }
    double* operator[](int i) { return rows[i]; }
    double** ptr() { return rows.data(); }
    double MaxAbs() const
    {
        double m = 0;
        for (double v : cells) m = std::max(m, std::fabs(v));
        return m;
    }
};

// The three derivative grids must have the size of the input. A fill such as 7.0 makes a node that
// the call never wrote stand out from a derivative of zero.
struct Outputs {
    Grid x, y, z;
    Outputs(int nx, int ny, double fill = 0.0) : x(nx, ny, fill), y(nx, ny, fill), z(nx, ny, fill) { }
};

// px and py are the taper percentages along the rows and the columns, where 0 leaves the values
// unweighted. g is overwritten by the call, so a test that still needs the original samples has to
// keep them elsewhere. The result is 0 on success.
int Derive(int px, int py, Grid& g, float dx, float dy, Outputs& o)
{
    return Export_ComputeFFTDerivativesKnowPercent(px, py, g.nx, g.ny, dx, dy, g.ptr(), o.x.ptr(), o.y.ptr(),
                                                   o.z.ptr());
}

// f = sin(kx x + a) cos(ky y + b) on the nodes x = i dx, y = j dy, with p and q whole cycles over the grid.
struct Wave {
    // p and q must stay below nx / 2 and ny / 2 for the samples to determine the wave, and they
    // may not both be 0: then the mean over the grid is zero and subtracting it changes nothing.
    int nx, ny;
    float dx, dy;
    int p, q;
    double a, b;
};

TEST(WaveDerivSpectra, AnalyticWavesAreDifferentiatedExactly)
{
    const Wave cases[] = {
        {32, 16, 0.5f, 2.0f, 3, 2, 0.3, 0.7},  // mixed, unequal sides and spacings
        {64, 64, 1.0f, 1.0f, 1, 0, 0.0, 0.0},  // along x only
        {16, 64, 3.0f, 0.25f, 0, 5, 1.1, 0.2},  // along y only
        {32, 32, 1.5f, 1.5f, 15, 15, 0.4, 0.9},  // just below the Nyquist wave number on both axes
        {8, 4, 10.0f, 20.0f, 1, 1, 0.0, 0.5},  // small grid
    };
    for (const Wave& w : cases) {
        SCOPED_TRACE(testing::Message() << w.nx << "x" << w.ny << " p=" << w.p << " q=" << w.q);
        // Whole cycles make the grid periodic, so the transform sees no jump at the edges and the
        // result is exact to rounding. In the first case the side is 32 * 0.5 = 16 long, and three
        // cycles give kx = 2 pi * 3 / 16 = 1.178.
        const double kx = 2 * kPi * w.p / (w.nx * double(w.dx)), ky = 2 * kPi * w.q / (w.ny * double(w.dy));
        Grid g(w.nx, w.ny), ex(w.nx, w.ny), ey(w.nx, w.ny), ez(w.nx, w.ny);
        for (int i = 0; i < w.nx; ++i)
            for (int j = 0; j < w.ny; ++j) {
                const double u = kx * i * w.dx + w.a, v = ky * j * w.dy + w.b;
                g[i][j] = std::sin(u) * std::cos(v);
                ex[i][j] = kx * std::cos(u) * std::cos(v);
                ey[i][j] = -ky * std::sin(u) * std::sin(v);
                // The derivative with respect to height of the field continued upwards: -|k| f.
                ez[i][j] = -std::hypot(kx, ky) * g[i][j];
            }
        Outputs o(w.nx, w.ny);
        ASSERT_EQ(Derive(0, 0, g, w.dx, w.dy, o), 0);
        // One scale serves all three components, because a wave along a single axis has a
        // derivative of zero along the other and a tolerance relative to that would be zero.
        const double scale = std::max({ex.MaxAbs(), ey.MaxAbs(), ez.MaxAbs()});
        for (std::size_t k = 0; k < g.cells.size(); ++k) {
            ASSERT_NEAR(o.x.cells[k], ex.cells[k], 1e-12 * scale) << k;
            ASSERT_NEAR(o.y.cells[k], ey.cells[k], 1e-12 * scale) << k;
            ASSERT_NEAR(o.z.cells[k], ez.cells[k], 1e-12 * scale) << k;
        }
    }
}

TEST(WaveDerivSpectra, TenPercentTaperIsTheDefault)
{
    Grid a(16, 32), b(16, 32);
    // The samples are not periodic and reach about 9.6 at j = 31, so the edges matter. Ten percent
    // gives a taper of trunc(0.1 * 8) = 0 nodes along x and trunc(0.1 * 16) = 1 along y.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 32; ++j) a[i][j] = b[i][j] = std::sin(0.3 * i) + 0.01 * j * j;
    Outputs oa(16, 32), ob(16, 32);
    ASSERT_EQ(Derive(10, 10, a, 1.0f, 2.0f, oa), 0);
    ASSERT_EQ(Export_ComputeFFTDerivatives(16, 32, 1.0f, 2.0f, b.ptr(), ob.x.ptr(), ob.y.ptr(), ob.z.ptr()), 0);
    // Both calls must do the same arithmetic, so the grids left in place and the derivatives are
    // compared bit for bit, without a tolerance.
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(oa.x.cells, ob.x.cells);
    EXPECT_EQ(oa.y.cells, ob.y.cells);
    EXPECT_EQ(oa.z.cells, ob.z.cells);
}

TEST(WaveDerivSpectra, ConstantGridGivesZeroDerivatives)
{
    // The sum 128 * 42.5 = 5440 and the mean are exact in binary, so the differences are exactly 0
    // and equality can be tested without a tolerance.
    Grid g(8, 16, 42.5);
    Outputs o(8, 16, 7.0);
    ASSERT_EQ(Derive(10, 30, g, 1.0f, 1.0f, o), 0);
    for (std::size_t k = 0; k < g.cells.size(); ++k) {
        EXPECT_EQ(g.cells[k], 0.0);
        EXPECT_EQ(o.x.cells[k], 0.0);
        EXPECT_EQ(o.y.cells[k], 0.0);
        EXPECT_EQ(o.z.cells[k], 0.0);
    }
}

// The grid left in place holds weight(i, j) * (value - mean); on a +-1 checkerboard (mean 0) its magnitude is
// the weight itself.
struct TaperCase {
    // The taper covers trunc(percent / 100 * n / 2) nodes at either end: n = 16 with 50 percent
    // gives 4.
    int n, percent;
    std::vector<double> weights;  // expected weight of every index
};

TEST(WaveDerivTaper, WeightsOfTheCosineBell)
{
    // With a width of 4, index 1 lies 3/4 of the half cosine away from the flat part (c1 = 0.146)
    // and index 3 lies 1/4 away (c3 = 0.854). The bell is periodic rather than symmetric: index 0
    // has weight 0, while the last index has c1, since the next zero would fall on index n.
    const double c1 = 0.5 * (1 + std::cos(3 * kPi / 4)), c3 = 0.5 * (1 + std::cos(kPi / 4));
    const double e1 = 0.5 * (1 + std::cos(15 * kPi / 16));
    std::vector<double> full(32);
    for (int i = 0; i < 16; ++i) full[i] = 0.5 * (1 + std::cos(kPi * (i - 16) / 16));
    for (int i = 16; i < 32; ++i) full[i] = 0.5 * (1 + std::cos(kPi * (i - 16) / 16));
    std::vector<double> tenOf64(64, 1.0);  // width trunc(0.1 * 32) = 3
    tenOf64[0] = 0.0, tenOf64[1] = 0.25, tenOf64[2] = 0.75;
    tenOf64[61] = 1.0, tenOf64[62] = 0.75, tenOf64[63] = 0.25;
    const TaperCase cases[] = {
        {16, 50, {0, c1, 0.5, c3, 1, 1, 1, 1, 1, 1, 1, 1, 1, c3, 0.5, c1}},
        {64, 10, tenOf64},
        // 100 % spans each half exactly (the width is worked in single precision: 16, not 15).
        {32, 100, full},
        {8, 0, std::vector<double>(8, 1.0)},
        {4, 10, std::vector<double>(4, 1.0)},  // trunc(0.1 * 2) = 0
    };
    // These two check the expected table itself before it is used: index 8 is halfway up a rise of
    // 16 nodes, and index 31 is 15/16 of the way down.
    EXPECT_DOUBLE_EQ(full[8], 0.5);
    EXPECT_DOUBLE_EQ(full[31], e1);
    for (const TaperCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " percent=" << c.percent);
        // Each profile is tried along x and then along y. The other side has 4 nodes and 0
        // percent, so only one set of weights acts at a time.
        for (int axis = 0; axis < 2; ++axis) {
            const int nx = axis == 0 ? c.n : 4, ny = axis == 0 ? 4 : c.n;
            Grid g(nx, ny);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j) g[i][j] = (i + j) % 2 ? -1.0 : 1.0;
            Outputs o(nx, ny);
            ASSERT_EQ(Derive(axis == 0 ? c.percent : 0, axis == 0 ? 0 : c.percent, g, 1.0f, 1.0f, o), 0);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    ASSERT_NEAR(std::fabs(g[i][j]), c.weights[axis == 0 ? i : j], 1e-15) << i << "," << j;
        }
    }
}

TEST(WaveDerivTaper, WeightsMultiplyAcrossAxes)
{
    Grid g(16, 64);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 64; ++j) g[i][j] = (i + j) % 2 ? -2.0 : 2.0;
    Outputs o(16, 64);
    ASSERT_EQ(Derive(50, 10, g, 1.0f, 1.0f, o), 0);
    // Amplitude 2, weight 0.5 at index 2 of the 4-node taper along x, and weight 0.25 at index 1
    // of the 3-node taper along y.
    EXPECT_NEAR(std::fabs(g[2][1]), 2 * 0.5 * 0.25, 1e-15);
    EXPECT_NEAR(std::fabs(g[14][62]), 2 * 0.5 * 0.75, 1e-15);
    EXPECT_NEAR(std::fabs(g[8][30]), 2.0, 1e-15);
    EXPECT_EQ(g[0][30], 0.0);
}

// Missing nodes are filled with the mean of the others before the transform and are missing in every output.
TEST(WaveDerivMissing, MissingNodesAreFilledAndStayMissing)
{
    const int nx = 16, ny = 16;
    Grid g(nx, ny), filled(nx, ny);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) g[i][j] = 100 + std::sin(2 * kPi * i / nx) + 0.5 * std::cos(4 * kPi * j / ny);
    const int holes[][2] = {{0, 0}, {3, 7}, {8, 8}, {15, 2}};
    double sum = 0;
    // Both forms of a missing node are covered: NaN at (8, 8) and 1e30 at the other three. The
    // tests are written as fabs(v) < 1e30 because that is false for NaN as well.
    for (const auto& h : holes) g[h[0]][h[1]] = (h[0] == 8) ? std::nan("") : 1e30;
    int valid = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (std::fabs(g[i][j]) < 1e30) sum += g[i][j], ++valid;
    // Filling with the mean of the valid nodes leaves the overall mean unchanged, so after its
    // subtraction the holes enter the transform as zeros. The reference run on this grid must
    // therefore agree at the valid nodes.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) filled[i][j] = std::fabs(g[i][j]) < 1e30 ? g[i][j] : sum / valid;

    Outputs o(nx, ny), ref(nx, ny);
    ASSERT_EQ(Derive(0, 0, g, 1.0f, 1.0f, o), 0);
    ASSERT_EQ(Derive(0, 0, filled, 1.0f, 1.0f, ref), 0);
    for (const auto& h : holes) {
        EXPECT_EQ(o.x[h[0]][h[1]], 1e30);
        EXPECT_EQ(o.y[h[0]][h[1]], 1e30);
        EXPECT_EQ(o.z[h[0]][h[1]], 1e30);
        EXPECT_FALSE(std::fabs(g[h[0]][h[1]]) < 1e30) << "the input keeps its missing marker";
    }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            if (!(std::fabs(g[i][j]) < 1e30)) continue;
            ASSERT_NEAR(o.x[i][j], ref.x[i][j], 1e-12);
            ASSERT_NEAR(o.y[i][j], ref.y[i][j], 1e-12);
            ASSERT_NEAR(o.z[i][j], ref.z[i][j], 1e-12);
        }

    // With a taper as well, no trace of the marker reaches the other nodes.
    Grid t(nx, ny);
    // Only the cells are copied, so that the row pointers of t go on referring to its own storage.
    t.cells = filled.cells;
    // A negative marker counts as missing too, since the magnitude decides, yet the outputs report
    // it as +1e30.
    t[5][5] = -1e30;
    Outputs ot(nx, ny);
    ASSERT_EQ(Derive(10, 10, t, 1.0f, 1.0f, ot), 0);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            if (i == 5 && j == 5) continue;
            // The two waves alone give at most 2 pi / 16 + 0.5 * 4 pi / 16 = 0.79, so 10 leaves
            // ample room while any share of 1e30 would exceed it.
            ASSERT_LT(std::fabs(ot.z[i][j]), 10.0);
        }
    EXPECT_EQ(ot.z[5][5], 1e30);
}

TEST(WaveDerivMissing, AllNodesMissing)
{
    // There is no valid node to take a mean from; the call still succeeds and the output is
    // missing throughout.
    Grid g(4, 4, 1e30);
    Outputs o(4, 4);
    ASSERT_EQ(Derive(10, 10, g, 1.0f, 1.0f, o), 0);
    for (std::size_t k = 0; k < g.cells.size(); ++k) EXPECT_EQ(o.z.cells[k], 1e30);
}

struct Refusal {
    int nx, ny;
    float dx, dy;
    const char* text;
};

TEST(WaveDerivRefusals, BadInputsAreRefusedWithTheirMessage)
{
    const Refusal cases[] = {
        {6, 8, 1.0f, 1.0f, "Number of points along x direction is not power of 2."},
        {1, 8, 1.0f, 1.0f, "Number of points along x direction is not power of 2."},
        {0, 8, 1.0f, 1.0f, "Number of points along x direction is not power of 2."},
        {-8, 8, 1.0f, 1.0f, "Number of points along x direction is not power of 2."},
        {8, 12, 1.0f, 1.0f, "Number of points along y direction is not power of 2."},
        {8, 8, 0.0f, 1.0f, "Deltax is too small"},
        {8, 8, 1e-11f, 1.0f, "Deltax is too small"},
        {8, 8, -1.0f, 1.0f, "Deltax is too small"},
        {8, 8, 1.0f, 0.0f, "Deltay is too small"},
        {6, 12, 0.0f, 0.0f, "Number of points along x direction is not power of 2."},  // the first check wins
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        // The storage is 8 x 12 whatever sizes the case passes, which is enough for the largest nx
        // and ny in the table.
        Grid g(8, 12, 3.0);
        Outputs o(8, 12, 7.0);
        kvtest::Responder responder;
        // IDCANCEL differs from the 0 of a successful run, so the comparison below shows that the
        // answer itself was handed back.
        responder.Expect(c.text, IDCANCEL);
        // The answer of the message box is the result; nothing is written.
        EXPECT_EQ(Export_ComputeFFTDerivativesKnowPercent(10, 10, c.nx, c.ny, c.dx, c.dy, g.ptr(), o.x.ptr(), o.y.ptr(),
                                                          o.z.ptr()),
                  IDCANCEL);
        for (std::size_t k = 0; k < g.cells.size(); ++k) {
            ASSERT_EQ(g.cells[k], 3.0);
            ASSERT_EQ(o.x.cells[k], 7.0);
            ASSERT_EQ(o.z.cells[k], 7.0);
        }
    }
}

// Two is the smallest power of two accepted; a side of one point is among the refusals above.
TEST(WaveDerivRefusals, TwoPointsAreAccepted)
{
    Grid g(2, 2);
    g[0][0] = 1, g[1][1] = 1;
    Outputs o(2, 2, 7.0);
    EXPECT_EQ(Derive(0, 0, g, 1.0f, 1.0f, o), 0);
    EXPECT_NE(o.x[0][0], 7.0);
}

// Grids whose transforms cannot fit in memory are refused before anything is allocated or read.
TEST(WaveDerivRefusals, GridsTooLargeForMemoryAreRefused)
{
    // The smallest of these has 2^44 points, 128 TiB as doubles. For the second, 2^60 points of 8
    // bytes make 2^63 bytes, more than a signed 64-bit count can hold, so the size estimate must
    // not overflow into a small number.
    const int sizes[][2] = {{1 << 24, 1 << 24}, {1 << 30, 1 << 30}, {65536, 1 << 28}};
    // A single null row stands in for all four grids, so a call that went on to read or write a
    // node would crash.
    double* rows[1] = {nullptr};
    for (const auto& s : sizes) {
        kvtest::Responder responder;
        const std::string start = "The grid of " + std::to_string(s[0]) + " x " + std::to_string(s[1]) +
                                  " points is too large";
        responder.ExpectContaining(start, IDOK);
        EXPECT_EQ(Export_ComputeFFTDerivativesKnowPercent(10, 10, s[0], s[1], 1.0f, 1.0f, rows, rows, rows, rows),
                  IDOK);
        ASSERT_EQ(responder.Seen().size(), 1u);
        // rfind with position 0 can match only at the very beginning, so this requires the message
        // to start with the text and not merely contain it.
        EXPECT_EQ(responder.Seen()[0].text.rfind(start, 0), 0u) << responder.Seen()[0].text;
        EXPECT_NE(responder.Seen()[0].text.find("MB are available"), std::string::npos);
    }
}

struct Outlier {
    std::vector<double> values;
    std::vector<double> expected;
};

TEST(WaveDerivOutliers, QuartileFences)
{
    // This is the missing marker written in place of an outlier; in the notes on the cases M is
    // the median. Q1 and Q3 are the medians of the values strictly below and above the median, R =
    // Q3 - Q1, and the fences lie 10.5 R outside them: Q1 = 2 and Q3 = 7 give 2 - 52.5 = -50.5 and
    // 7 + 52.5 = 59.5.
    const double M = 1e30;
    const Outlier cases[] = {
        // Q1 = 1.5, Q3 = 502: every value passes.
        {{1, 2, 3, 4, 1000}, {1, 2, 3, 4, 1000}},
        // Equal values: no spread, every value passes.
        {{7, 7, 7, 7}, {7, 7, 7, 7}},
        // Even count: M = 4.5, Q1 = 2, Q3 = 7, fences -50.5 .. 59.5.
        {{10, -100, 1, 2, 3, 4, 5, 6, 7, 1000}, {10, M, 1, 2, 3, 4, 5, 6, 7, M}},
        // Runs equal to the median are skipped by the quartile searches: Q1 = 0, Q3 = 6, fences -63 .. 69.
        {{5, 6, 5, 0, 5, 6, 5, 200, 5, 6, 5}, {5, 6, 5, 0, 5, 6, 5, M, 5, 6, 5}},
        // Fences are inclusive: Q1 = 1.5, Q3 = 3.5, R = 2, upper fence 24.5.
        {{24.5, 1, 2, 3, 4, 3, 2, 1}, {24.5, 1, 2, 3, 4, 3, 2, 1}},
        {{24.6, 1, 2, 3, 4, 3, 2, 1}, {M, 1, 2, 3, 4, 3, 2, 1}},
        {{5}, {5}},
        {{5, 9}, {5, 9}},
    };
    for (const Outlier& c : cases) {
        std::vector<double> in = c.values, out(in.size(), -7.0);
        Export_EliminateData(int(in.size()), in.data(), out.data());
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(in, c.values) << "the input is not changed";
    }
}

TEST(WaveDerivOutliers, FenceEdgeAndEmptySeries)
{
    // M = 1, Q1 = 0, Q3 = 2, R = 2: the fences -21 and 23 pass, just beyond them fails.
    std::vector<double> in = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 23, -21, 23.0001, -21.0001};
    std::vector<double> out(in.size());
    Export_EliminateData(int(in.size()), in.data(), out.data());
    const std::vector<double> expected = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 23, -21, 1e30, 1e30};
    EXPECT_EQ(out, expected);

    // One double is enough as the output, because a count of zero or less must write nothing.
    double untouched = -7.0;
    Export_EliminateData(0, in.data(), &untouched);
    Export_EliminateData(-3, in.data(), &untouched);
    EXPECT_EQ(untouched, -7.0);
}

}  // namespace
