#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kv/magnetics/mag_correct.h"
#include "kv/missing.h"

namespace {

using kv::kMissing;

// One compensation call: fluxgate vectors, sensor series, a coefficient block and six set headings.
struct Call {
    std::vector<double> X, Y, Z;
    std::vector<std::vector<double>> sensors;
    std::vector<double> coefficients = std::vector<double>(kMagSensors * kMagSets * kMagTerms, 0.0);
    int headings[kMagSets] = {-1, -1, -1, -1, -1, -1};
    std::vector<std::vector<double>> results;

    void Flux(std::vector<std::vector<double>> vectors)
    {
        X.clear(), Y.clear(), Z.clear();
        for (const auto& v : vectors) X.push_back(v[0]), Y.push_back(v[1]), Z.push_back(v[2]);
    }
    double& Coefficient(int sensor, int set, int term)
    {
        return coefficients[(std::size_t(sensor) * kMagSets + set) * kMagTerms + term];
    }
    void Go(int heading, int mode = 0, int sensorCount = -1)
    {
        const int count = sensorCount < 0 ? int(sensors.size()) : sensorCount;
        const int n = int(X.size());
        results.assign(std::size_t(count), std::vector<double>(std::size_t(n), -7.0));
        std::vector<double*> s, r;
        for (auto& v : sensors) s.push_back(v.data());
        for (auto& v : results) r.push_back(v.data());
        Export_MagneticCompCorrection_KV_Tool(mode, X.data(), Y.data(), Z.data(), s.data(), n, count,
                                              coefficients.data(), headings, heading, r.data());
    }
};

// Unit coefficient of one term at a time, sensor value 100. Location 0 has the direction (2, 3, 6) / 7 and no
// change; location 1 the direction (6, 2, 3) / 7 and the change (4, -1, -3) / 7. The expected result is
// 100 - (term's contribution), each contribution worked out by hand.
struct TermCase {
    int term;
    double at0, at1;  // contributions at the two locations
};

TEST(MagCompensation, EachTermContributesItsProduct)
{
    const double k = 100.0 / 49.0;  // the sensor value times 1/49
    const TermCase cases[] = {
        {MagXS, 2.0 / 7, 6.0 / 7}, {MagYS, 3.0 / 7, 2.0 / 7}, {MagZS, 6.0 / 7, 3.0 / 7}, {MagX2, 4 * k, 36 * k},
        {MagY2, 9 * k, 4 * k},     {MagZ2, 36 * k, 9 * k},    {MagXY, 6 * k, 12 * k},    {MagXZ, 12 * k, 18 * k},
        {MagYZ, 18 * k, 6 * k},    {MagDXX, 0, 24 * k},       {MagDXY, 0, 8 * k},        {MagDXZ, 0, 12 * k},
        {MagDYX, 0, -6 * k},       {MagDYY, 0, -2 * k},       {MagDYZ, 0, -3 * k},       {MagDZX, 0, -18 * k},
        {MagDZY, 0, -6 * k},       {MagDZZ, 0, -9 * k},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.term);
        Call run;
        run.Flux({{2, 3, 6}, {12, 4, 6}});
        run.sensors = {{100, 100}};
        run.Coefficient(0, 0, c.term) = 1.0;
        run.Go(0);
        EXPECT_NEAR(run.results[0][0], 100 - c.at0, 1e-12);
        EXPECT_NEAR(run.results[0][1], 100 - c.at1, 1e-12);
    }
}

TEST(MagCompensation, SensorsUseTheirOwnCoefficients)
{
    Call run;
    run.Flux({{1, 0, 0}, {1, 0, 0}});
    run.sensors = {{10, 20}, {30, kMissing}, {50, 60}};
    for (int s = 0; s < 3; ++s) run.Coefficient(s, 0, MagXS) = s + 1.0;
    run.Go(90);
    EXPECT_EQ(run.results[0], (std::vector<double>{9, 19}));
    EXPECT_EQ(run.results[1], (std::vector<double>{28, kMissing}));
    EXPECT_EQ(run.results[2], (std::vector<double>{47, 57}));
}

// The set chosen for a heading shows through its XS coefficient (set s has XS = s + 1, direction (1, 0, 0)).
struct HeadingCase {
    std::vector<int> sets;
    int heading;
    int chosen;  // -1: every result missing
};

TEST(MagCompensation, NearestHeadingSet)
{
    const HeadingCase cases[] = {
        {{350, 10}, 2, 1},  // 8 against 12
        {{350, 10}, 0, 0},  // a tie: the lower set
        {{10, 350}, 0, 0},  // a tie the other way round
        {{350, 10}, 180, 0},  // 170 against 170
        {{10, 350}, 359, 1},  // 11 across 360 against 9
        {{0, 90, 180, 270}, 46, 1},
        {{0, 90, 180, 270}, 45, 0},
        {{-1, 90, -1, 270}, 0, 1},  // unused sets are skipped
        {{-1, -1, -1, -1, -1, -1}, 123, 0},
        {{0, 90}, 359, 0},
        {{0, 90}, 360, -1},
        {{0, 90}, -1, -1},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading);
        Call run;
        for (std::size_t s = 0; s < c.sets.size(); ++s) run.headings[s] = c.sets[s];
        for (int s = 0; s < kMagSets; ++s) run.Coefficient(0, s, MagXS) = s + 1.0;
        run.Flux({{5, 0, 0}, {7, 0, 0}});
        run.sensors = {{100, 100}};
        run.Go(c.heading);
        for (double r : run.results[0]) {
            if (c.chosen < 0)
                EXPECT_EQ(r, kMissing);
            else
                EXPECT_EQ(r, 100 - (c.chosen + 1.0));
        }
    }
}

TEST(MagCompensation, ZeroFieldKeepsThePreviousDirection)
{
    Call run;
    run.Flux({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1e-11, 0, 0}, {0, 3, 0}});
    run.sensors = {{100, 100, 100, 100, 100}};
    run.Coefficient(0, 0, MagXS) = 1.0;
    run.Coefficient(0, 0, MagDYY) = 1.0;
    run.Go(0);
    // No direction before the first non-zero vector of the call; then (1, 0, 0) for the zero fields; then
    // (0, 1, 0), changed by (-1, 1, 0) from the last direction: eddy = 1 * 1, result 100 - 100.
    EXPECT_EQ(run.results[0], (std::vector<double>{kMissing, 99, 99, 99, 0}));
}

// Every call starts afresh: what an earlier call saw (its set, its last direction) never reaches a later one.
TEST(MagCompensation, CallsDoNotDependOnEarlierCalls)
{
    auto later = [] {
        Call run;
        run.headings[0] = 0, run.headings[1] = 180;
        for (int s = 0; s < 2; ++s) {
            run.Coefficient(0, s, MagXS) = 1.0 + s;
            run.Coefficient(0, s, MagDXX) = 0.5;
        }
        run.Flux({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}});
        run.sensors = {{10, 10, 10}};
        return run;
    };
    auto earlier = [] {
        Call run;
        run.headings[0] = 0, run.headings[1] = 180;
        for (int s = 0; s < 2; ++s) run.Coefficient(0, s, MagXS) = 1.0 + s;
        run.Flux({{3, 0, 0}, {3, 0, 0}});
        run.sensors = {{10, 10}};
        return run;
    };
    Call first = later();
    first.Go(0);
    const std::vector<double> expected = {kMissing, 10, 10 - (10 * 0.5 * 1 + 1)};
    EXPECT_EQ(first.results[0], expected);

    Call before = earlier();
    before.Go(180);  // chooses set 1 and ends on the direction (1, 0, 0)
    Call again = later();
    again.Go(0);
    EXPECT_EQ(again.results[0], expected);

    // A heading outside 0..359 gives missing values, not the set or the direction of the call before.
    before.Go(90);
    Call outside = later();
    outside.Go(400);
    EXPECT_EQ(outside.results[0], (std::vector<double>{kMissing, kMissing, kMissing}));
}

TEST(MagCompensation, LevelIsKeptInModeOne)
{
    Call run;
    run.Flux({{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}});
    run.sensors = {{100, 200, kMissing, 400}, {kMissing, kMissing, kMissing, kMissing}, {5, 6, 7, 8}};
    for (int s = 0; s < 3; ++s) {
        run.Coefficient(s, 0, MagXS) = 2.0;
        run.Coefficient(s, 0, MagYS) = 4.0;
    }
    run.Go(0, 0);
    EXPECT_EQ(run.results[0], (std::vector<double>{98, 196, kMissing, 396}));
    run.Go(0, 1);
    // Removed corrections 2, 4, 4 (mean 10/3) are added back; missing values stay missing.
    const double e = 10.0 / 3.0;
    EXPECT_DOUBLE_EQ(run.results[0][0], 98 + e);
    EXPECT_DOUBLE_EQ(run.results[0][1], 196 + e);
    EXPECT_EQ(run.results[0][2], kMissing);
    EXPECT_DOUBLE_EQ(run.results[0][3], 396 + e);
    EXPECT_EQ(run.results[1], (std::vector<double>(4, kMissing)));
    // Corrections 2, 4, 2, 4 (mean 3) come back on the third sensor.
    EXPECT_EQ(run.results[2], (std::vector<double>{6, 5, 8, 7}));
}

TEST(MagCompensation, SensorsBeyondTenAndEmptyCalls)
{
    Call run;
    run.Flux({{1, 0, 0}});
    run.sensors.assign(11, {50});
    run.Go(0);
    EXPECT_EQ(run.results[9][0], 50);
    EXPECT_EQ(run.results[10][0], kMissing);

    Call empty;
    empty.sensors = {{}};
    empty.Go(0);  // n = 0: nothing happens
    EXPECT_TRUE(empty.results[0].empty());
}

struct BearingCase {
    std::vector<double> x, y;
    double start;  // the angle before the call
    double expected;
};

TEST(LineHeading, BearingOfTheMeanStep)
{
    const double M = kMissing;
    const BearingCase cases[] = {
        {{0, 0, 0}, {0, 1, 2}, -1, 0},
        {{0, 1, 2}, {0, 0, 0}, -1, 90},
        {{0, 0, 0}, {2, 1, 0}, -1, 180},
        {{2, 1, 0}, {5, 5, 5}, -1, 270},
        {{0, 1, 2}, {0, 1, 2}, -1, 45},
        {{0, 1}, {0, -1}, -1, 135},
        {{0, -3}, {0, -3}, -1, 225},
        {{0, -1}, {0, 1}, -1, 315},
        {{0, 0.5}, {0, std::sqrt(3.0) / 2}, -1, 30},
        // Step lengths do not weigh: one long step east and one short step north average to 45.
        {{0, 100, 100}, {0, 0, 1}, -1, 45},
        // Steps touching a missing coordinate are left out.
        {{0, M, 5, 5}, {0, 3, 0, 1}, -1, 0},
        {{1}, {1}, 77, 77},  // fewer than two points
        {{4, 4, 4}, {2, 2, 2}, 77, 77},  // no step has a length
        {{0, 1, 0}, {0, 0, 0}, 77, 77},  // east and back west: no direction
    };
    for (const BearingCase& c : cases) {
        std::vector<double> x = c.x, y = c.y;
        double angle = c.start;
        Export_Angle_Remove_Linear_Trend(x.data(), y.data(), int(x.size()), &angle);
        EXPECT_NEAR(angle, c.expected, 2e-6) << c.x.size() << " points, expected " << c.expected;
    }
}

TEST(LineTrend, EndPointsOfTheFittedLine)
{
    struct Case {
        std::vector<double> x, y;
        double x0, y0, x1, y1;
    };
    const double M = kMissing;
    const Case cases[] = {
        {{0, 1, 2, 3}, {1, 3, 5, 7}, 0, 1, 3, 7},
        {{3, 1, 2, 0}, {7, 3, 5, 1}, 3, 7, 0, 1},  // first and last kept x, in the given order
        {{0, 1, 1, 2}, {0, 1, 3, 4}, 0, 0, 2, 4},  // repeated x
        {{M, 0, 1, 2, 5}, {9, 0, 0.4, M, 2}, 0, 0, 5, 2},  // pairs with a missing value are dropped
        {{0, 1, 2}, {0, 0, 3}, 0, -0.5, 2, 2.5},  // least squares
        {{4, 4, 4}, {1, 2, 6}, 4, 3, 4, 3},  // one abscissa: level at the mean
        {{500000.5, 500010.5}, {4e6, 4e6 + 20}, 500000.5, 4e6, 500010.5, 4e6 + 20},
    };
    for (const Case& c : cases) {
        std::vector<double> x = c.x, y = c.y;
        double x0 = -7, y0 = -7, x1 = -7, y1 = -7;
        Export_Remove_Linear_Trend(x.data(), y.data(), int(x.size()), &x0, &y0, &x1, &y1);
        EXPECT_EQ(x0, c.x0);
        EXPECT_EQ(x1, c.x1);
        EXPECT_NEAR(y0, c.y0, 1e-8 * (1 + std::fabs(c.y0)));
        EXPECT_NEAR(y1, c.y1, 1e-8 * (1 + std::fabs(c.y1)));
    }
    std::vector<double> x = {M, 1}, y = {1, M};
    double x0 = -7, y0 = -7, x1 = -7, y1 = -7;
    Export_Remove_Linear_Trend(x.data(), y.data(), 2, &x0, &y0, &x1, &y1);
    Export_Remove_Linear_Trend(x.data(), y.data(), 0, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, -7);
    EXPECT_EQ(y0, -7);
    EXPECT_EQ(x1, -7);
    EXPECT_EQ(y1, -7);
}

}  // namespace
