// Geometry and blanking against independent answers: numpy fits and brute force, scipy's cKDTree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "fixture.h"
#include "kv/gridding/blanking.h"
#include "kv/testing/temp_dir.h"

namespace {

// Writes the count first, then one point per line. Seventeen significant digits bring a double
// back unchanged, so the oracle works on the same points as the code under test.
void Put(std::ostream& f, const std::vector<Point_dbl>& p)
{
    char buf[64];
    f << p.size() << "\n";
    for (const Point_dbl& q : p) {
        std::snprintf(buf, sizeof buf, "%.17g %.17g\n", q.x, q.y);
        f << buf;
    }
}

// Reads a count and then that many integers. When the count cannot be read it stays 0, and the
// list comes back empty.
std::vector<int> ReadList(std::istream& f)
{
    std::size_t n = 0;
    f >> n;
    std::vector<int> v(n);
    for (int& x : v) f >> x;
    return v;
}

TEST(GriddingPeer, GeometryAndBlankingAgreeWithNumpyAndScipy)
{
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> unit(0, 1);

    // A survey of lines between 10 and 40 degrees, of different lengths and counts, with noise across.
    CProfileGeometry_dbl store;
    std::vector<std::vector<Point_dbl>> lines;
    for (int l = 0; l < 12; ++l) {
        const double deg = 10 + 30 * unit(gen), step = 2 + 3 * unit(gen);
        const int n = 15 + static_cast<int>(80 * unit(gen));
        // Moves line l by 40 * l along the normal (-sin, cos) of its own direction, so that the
        // lines lie side by side.
        const double ox = 40 * l * -std::sin(deg * M_PI / 180), oy = 40 * l * std::cos(deg * M_PI / 180);
        std::vector<std::pair<double, double>> xy;
        std::vector<Point_dbl> pts;
        for (int i = 0; i < n; ++i) {
            const double along = i * step, across = 1.5 * (unit(gen) - 0.5);
            const double a = deg * M_PI / 180;
            // Turns (along, across) into x and y: along follows (cos, sin), and across, at most
            // 0.75 either way, follows the normal.
            xy.emplace_back(ox + along * std::cos(a) - across * std::sin(a),
                            oy + along * std::sin(a) + across * std::cos(a));
            pts.push_back({xy.back().first, xy.back().second});
        }
        gridtest::AddLine<CProfileGeometry_dbl, double>(store, xy);
        lines.push_back(pts);
    }
    // The same 20 is the first value written for the oracle below; the two must stay equal.
    CDataGridding_dbl grid(&store, 20);
    grid.Initialize(0, 1);

    // Blanking fixture: scattered points and survey-like rows, a rotated grid in tiles.
    std::vector<Point_dbl> data;
    // Braces evaluate their elements from left to right, so x takes the first draw and y the
    // second.
    for (int k = 0; k < 1500; ++k) data.push_back({400 * unit(gen), 300 * unit(gen)});
    for (int row = 0; row < 6; ++row)
        for (int k = 0; k < 400; ++k) data.push_back({k * 1.0 + 0.3 * unit(gen), 40.0 * row + 2 * unit(gen)});
    std::vector<Point_dbl> nodes;
    // The nodes run from -10 to 408.7 in x and to 302.7 in y, a little past the data on each side.
    for (int j = 0; j < 60; ++j)
        for (int i = 0; i < 80; ++i) nodes.push_back({-10 + 5.3 * i, -10 + 5.3 * j});
    const double radius = 3.7;
    const double x0 = 200, y0 = 150, uMin = -260, vMin = -190, dU = 1.3, dV = 1.9, angle = 0.4, half = 1.2;
    const int nU = 400, nV = 200;

    const std::string in = kvtest::TestPath("peer.in"), out = kvtest::TestPath("peer.out");
    {
        // The inner scope closes the stream, which flushes the file before the oracle is started
        // on it.
        std::ofstream f(in);
        f << 20 << "\n" << lines.size() << "\n";
        for (const auto& p : lines) Put(f, p);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g\n", grid.angle);
        f << buf;
        Put(f, data);
        Put(f, nodes);
        std::snprintf(buf, sizeof buf, "%.17g\n", radius);
        f << buf;
        f.precision(17);
        f << x0 << " " << y0 << " " << uMin << " " << vMin << " " << dU << " " << dV << " " << nU << " " << nV << " "
          << angle << " " << half << "\n";
    }
    const std::string cmd = std::string(KV_PYTHON " ") + KV_GRIDDING_ORACLE + " " + in + " " + out;
    // Without a successful run there is no output worth parsing, so the test ends here.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out);

    for (std::size_t l = 0; l < lines.size(); ++l) {
        double b0, b1, d;
        // The results are read in the order of the output file: a triple per line, the mean angle,
        // four bounds, then the two lists. Dropping one read shifts all that follow.
        f >> b0 >> b1 >> d;
        const auto& r = *grid.profInfo[l];
        // The short pi matters. At 40 degrees it differs from the full value by about 4.6e-8
        // degrees, more than the tolerance, so the angle has to be built with the same constant.
        EXPECT_NEAR(r.angle * 180 / 3.14159265, d, 1e-9) << l;
        EXPECT_NEAR(r.yStart, b1 * r.xStart + b0, 1e-3 * (1 + std::fabs(r.yStart))) << l;
        EXPECT_NEAR(r.yEnd, b1 * r.xEnd + b0, 1e-3 * (1 + std::fabs(r.yEnd))) << l;
    }
    double mean;
    f >> mean;
    EXPECT_NEAR(grid.GetAngle(1), mean, 1e-6);
    double bounds[4];
    for (double& b : bounds) f >> b;
    EXPECT_NEAR(grid.uMin, bounds[0], 1e-6);
    EXPECT_NEAR(grid.uMax, bounds[1], 1e-6);
    EXPECT_NEAR(grid.vMin, bounds[2], 1e-6);
    EXPECT_NEAR(grid.vMax, bounds[3], 1e-6);

    // Circle: the plain search.
    const std::vector<int> circle = ReadList(f);
    // There is room for the case that every node is listed; the search sets the count, and the
    // list is cut to it.
    std::vector<int> list(nodes.size());
    int* buffer = list.data();
    int count = -1;
    Find_Invalid_Data_Locus(&data, &nodes, radius, &buffer, &count);
    list.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(list, circle);
    // Guards against a fixture that proves little: some nodes must be listed, but not all of them.
    EXPECT_GT(circle.size(), 100u);
    EXPECT_LT(circle.size(), nodes.size());

    // Square: the grid search in tiles.
    const std::vector<int> square = ReadList(f);
    list.assign(static_cast<std::size_t>(nU) * nV, 0);
    // The assign above may have moved the storage, so the pointer is taken again.
    buffer = list.data();
    Find_Invalid_Data_LocusFastSplit(3, &data, x0, y0, uMin, vMin, dU, dV, nU, nV, angle, half, &buffer, &count,
                                     nullptr);
    list.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(list, square);
    EXPECT_GT(square.size(), 1000u);
    // This also fails at end of file, so something, such as a newline, must follow the last
    // number.
    ASSERT_TRUE(f.good());
}

}  // namespace
