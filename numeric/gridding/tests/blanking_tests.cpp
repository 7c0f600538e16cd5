// Blanking: the nodes with data near them, by the plain search and by the grid search, whole and in tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kv/gridding/blanking.h"
#include "kv/testing/recording_target.h"
#include "kv/user_messages.h"

namespace {

using Points = std::vector<Point_dbl>;

std::vector<int> Plain(Points data, Points nodes, double radius)
{
    std::vector<int> list(nodes.size() + 1, -7);
    int* buffer = list.data();
    int count = -1;
    Find_Invalid_Data_Locus(&data, &nodes, radius, &buffer, &count);
    EXPECT_GE(count, 0);
    list.resize(static_cast<std::size_t>(std::max(count, 0)));
    return list;
}

struct GridCall {
    int mode = 1;
    double x0 = 0, y0 = 0, uMin = 0, vMin = 0, dU = 1, dV = 1;
    int nU = 1, nV = 1;
    double angle = 0, radius = 1;
};

std::vector<int> Split(const GridCall& c, Points& data, HWND window = nullptr, int* countOut = nullptr)
{
    std::vector<int> list(static_cast<std::size_t>(c.nU) * c.nV + 1, -7);
    int* buffer = list.data();
    int count = -1;
    Find_Invalid_Data_LocusFastSplit(c.mode, &data, c.x0, c.y0, c.uMin, c.vMin, c.dU, c.dV, c.nU, c.nV, c.angle,
                                     c.radius, &buffer, &count, window);
    if (countOut) *countOut = count;
    list.resize(static_cast<std::size_t>(std::max(count, 0)));
    return list;
}

// Every node with a data point in its closed square, i outer and j inner.
std::vector<int> BruteSquare(const GridCall& c, const Points& data)
{
    std::vector<int> out;
    for (int i = 0; i < c.nU; ++i)
        for (int j = 0; j < c.nV; ++j) {
            const double u = c.uMin + i * c.dU, v = c.vMin + j * c.dV;
            for (const Point_dbl& p : data) {
                double x = p.x - c.x0, y = p.y - c.y0;
                if (std::fabs(c.angle) > 1e-6) {
                    const double cu = x * std::cos(c.angle) + y * std::sin(c.angle);
                    y = y * std::cos(c.angle) - x * std::sin(c.angle);
                    x = cu;
                }
                if (x >= u - c.radius && x <= u + c.radius && y >= v - c.radius && y <= v + c.radius) {
                    out.push_back(i + j * c.nU);
                    break;
                }
            }
        }
    return out;
}

TEST(PlainBlanking, ListsNodesCloserThanTheRadiusInOrder)
{
    const Points data = {{0, 0}, {10, 0}};
    const Points nodes = {{20, 0}, {0.5, 0}, {3, 4}, {9, 1}, {50, 50}, {10, 0}};
    EXPECT_EQ(Plain(data, nodes, 2), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Plain(data, {}, 2), std::vector<int>{});
    EXPECT_EQ(Plain({}, nodes, 2), std::vector<int>{});
    EXPECT_EQ(Plain(data, nodes, 0), std::vector<int>{});  // nothing lies closer than 0
    EXPECT_EQ(Plain(data, nodes, INFINITY), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(PlainBlanking, ExactRadiusDependsOnTheRememberedPoint)
{
    const Points data = {{0, 0}};
    // Found by the search: exactly at the radius is far.
    EXPECT_EQ(Plain(data, {{5, 0}}, 5), std::vector<int>{});
    // Settled by the point that the previous node found: exactly at the radius is near.
    EXPECT_EQ(Plain(data, {{1, 0}, {5, 0}}, 5), (std::vector<int>{0, 1}));
}

TEST(PlainBlanking, RemembersTheFirstPointInDataOrder)
{
    // Both points are within the radius of node 0; the first in data order (a, index 0) is the one
    // remembered, and node 1 lies exactly at the radius from it (near) but farther from b.
    const Points data = {{0, 0}, {2, 0}};
    const Points nodes = {{1.5, 0}, {-2, 0}};
    EXPECT_EQ(Plain(data, nodes, 2), (std::vector<int>{0, 1}));
    // With the points the other way round, b is remembered and node 1 is searched for: a is exactly at the
    // radius, not closer, so node 1 is far.
    EXPECT_EQ(Plain({{2, 0}, {0, 0}}, nodes, 2), (std::vector<int>{0}));
}

TEST(PlainBlanking, NodesAreNeverData)
{
    // Node 1 lies next to node 0 but far from the only data point.
    EXPECT_EQ(Plain({{0, 0}}, {{0.5, 0}, {1.2, 0}, {0.4, 0.2}}, 1), (std::vector<int>{0, 2}));
}

TEST(PlainBlanking, AgreesWithABruteSearchOnScatteredData)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-50, 50);
    Points data, nodes;
    for (int i = 0; i < 300; ++i) data.push_back({coord(gen), coord(gen) * 0.3});
    data.push_back({1e30, 1e30});  // a blank point
    data.push_back({NAN, 0});
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 50; ++i) nodes.push_back({-60 + 2.5 * i, -20 + 1.0 * j});
    for (double radius : {0.7, 3.0, 40.0}) {
        std::vector<int> expected;
        long long remembered = -1;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const auto dist = [&](long long p) {
                return std::hypot(data[p].x - nodes[k].x, data[p].y - nodes[k].y);
            };
            if (remembered >= 0 && dist(remembered) <= radius) {
                expected.push_back(static_cast<int>(k));
                continue;
            }
            for (std::size_t p = 0; p < data.size(); ++p)
                if (dist(static_cast<long long>(p)) < radius) {
                    expected.push_back(static_cast<int>(k));
                    remembered = static_cast<long long>(p);
                    break;
                }
        }
        EXPECT_EQ(Plain(data, nodes, radius), expected) << radius;
    }
}

TEST(GridBlanking, SquareTestOnOneNode)
{
    GridCall c;
    c.uMin = 10, c.vMin = 20, c.radius = 2;
    const struct {
        double x, y;
        bool near;
    } cases[] = {
        {12, 21, true},  // exactly r along U, within r along V
        {11.8, 21.8, true},  // 0.9 r along both axes: 1.27 r in the plane, inside the square
        {12.001, 20, false},
        {10, 17.9, false},
    };
    for (const auto& p : cases) {
        Points data = {{p.x, p.y}};
        EXPECT_EQ(Split(c, data).size(), p.near ? 1u : 0u) << p.x << " " << p.y;
    }
    Points none;
    int count = -1;
    EXPECT_TRUE(Split(c, none, nullptr, &count).empty());
    EXPECT_EQ(count, 0);

    // A radius of 0 keeps only nodes with a point on them.
    GridCall zero;
    zero.nU = 3, zero.radius = 0;
    Points on = {{1, 0}, {2.0000001, 0}};
    EXPECT_EQ(Split(zero, on), std::vector<int>{1});
}

TEST(GridBlanking, ListIsOrderedByIThenJ)
{
    GridCall c;
    c.nU = 2, c.nV = 2, c.radius = 5;
    Points data = {{0.5, 0.5}};
    EXPECT_EQ(Split(c, data), (std::vector<int>{0, 2, 1, 3}));
}

TEST(GridBlanking, PointsAreShiftedInPlaceAndRotatedAboveOneMicroradian)
{
    GridCall c;
    c.x0 = 1000, c.y0 = 2000, c.uMin = 1e6, c.vMin = 0, c.radius = 0.5;
    for (double angle : {1e-6, 1.1e-6}) {
        c.angle = angle;
        Points data = {{1000 + 1e6, 2000}};
        // Turned by 1.1e-6 the point moves 1.1 along V, off the node's square.
        EXPECT_EQ(Split(c, data).size(), angle == 1e-6 ? 1u : 0u) << angle;
        EXPECT_EQ(data[0].x, 1e6);
        EXPECT_EQ(data[0].y, 0);
    }
}

TEST(GridBlanking, ModesAndTilesWithProgress)
{
    kvtest::RecordingTarget window;
    window.TextParams(UM_BLANKING_PROGRESS, false, true);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> coord(0, 1);
    const auto scatter = [&](const GridCall& c, int n) {
        Points data;
        for (int k = 0; k < n; ++k)
            data.push_back({c.x0 + (c.nU - 1) * c.dU * coord(gen), c.y0 + (c.nV - 1) * c.dV * coord(gen)});
        return data;
    };
    struct Case {
        int mode, nU, nV;
        std::vector<std::string> progress;
    } cases[] = {
        {3, 300, 100, {"0", "50"}},  // 2 x 1 tiles of 150 x 100
        {3, 256, 256, {}},  // one tile: whole, silent
        {1, 600, 20, {}},  // mode 1 never tiles
        {3, 520, 300, {"0", "16", "33", "50", "66", "83"}},  // 3 x 2 tiles
    };
    for (const Case& k : cases) {
        GridCall c;
        c.mode = k.mode, c.nU = k.nU, c.nV = k.nV, c.dU = 2, c.dV = 3, c.radius = 2.5;
        Points data = scatter(c, 150);
        const Points original = data;
        window.Clear();
        const std::vector<int> got = Split(c, data, &window);
        EXPECT_EQ(got, BruteSquare(c, original)) << k.nU << "x" << k.nV;
        std::vector<std::string> texts;
        for (const auto& m : window.Messages(UM_BLANKING_PROGRESS)) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_FALSE(m.posted);
            texts.push_back(m.lText);
        }
        EXPECT_EQ(texts, k.progress) << k.nU << "x" << k.nV;
    }
}

TEST(GridBlanking, RotatedGridAgreesWithTheSquareTest)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> coord(-1, 1);
    GridCall c;
    c.mode = 3, c.x0 = 5000, c.y0 = -300, c.uMin = -40, c.vMin = -25, c.dU = 0.5, c.dV = 0.75, c.nU = 170, c.nV = 70,
    c.angle = 0.6, c.radius = 1.1;
    Points data;
    for (int k = 0; k < 400; ++k) data.push_back({c.x0 + 45 * coord(gen), c.y0 + 45 * coord(gen)});
    const Points original = data;
    EXPECT_EQ(Split(c, data), BruteSquare(c, original));
}

TEST(GridBlanking, OtherModesDoNothing)
{
    GridCall c;
    c.mode = 2, c.x0 = 5;
    Points data = {{5, 0}};
    std::vector<int> list = {-7};
    int* buffer = list.data();
    int count = -3;
    Find_Invalid_Data_LocusFastSplit(2, &data, 5, 0, 0, 0, 1, 1, 1, 1, 0, 1, &buffer, &count, nullptr);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(list[0], -7);
    EXPECT_EQ(data[0].x, 5);
}

TEST(EarlierGridBlanking, ListsEveryNodeAndAlwaysTheCount)
{
    for (auto [nU, nV] : {std::pair{3, 2}, std::pair{300, 10}, std::pair{10, 300}, std::pair{300, 300}}) {
        Points data = {{7, 8}};
        std::vector<int> list(static_cast<std::size_t>(nU) * nV, -7);
        int* buffer = list.data();
        int count = -1;
        Find_Invalid_Data_LocusFast(&data, 2, 3, 0, 0, 1, 1, nU, nV, 0.3, 0.01, &buffer, &count);
        EXPECT_EQ(count, nU * nV) << nU << "x" << nV;
        EXPECT_EQ(list[1], nU);  // i outer, j inner
        EXPECT_EQ(list.back(), nU * nV - 1);
        EXPECT_EQ(data[0].x, 5);
        EXPECT_EQ(data[0].y, 5);
    }
}

}  // namespace
