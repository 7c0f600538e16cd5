#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "kv/magnetics/field_model.h"
#include "kv/missing.h"
#include "kv/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr float kMissing = kv::kMissingFloat;

struct Point {
    int frame, year, month, day;
    float colatitude, longitude, altitude;
};

BFieldBlock Field(const Point& p)
{
    BFieldBlock b{};
    IncDecUpdated(p.frame, p.year, p.month, p.day, 0, p.colatitude, p.longitude, p.altitude, &b);
    return b;
}

void ExpectMissing(const BFieldBlock& b)
{
    const float all[] = {b.totalIntensity, b.declination, b.inclination, b.horizontal, b.north, b.east, b.down};
    for (float v : all) EXPECT_EQ(v, kMissing);
}

// The table the build copies from data/igrf; without it the checks that need the real model fail at once.
bool TableThere()
{
    if (FieldModelStatus(nullptr, 0) == kFieldModelLoaded) return true;
    ADD_FAILURE() << "the coefficient table is not at " << KV_IGRF_TABLE;
    return false;
}

#define REQUIRE_TABLE()                                                                                                \
    do {                                                                                                               \
        if (!TableThere()) return;                                                                                     \
    } while (0)

// The independent synthesis (tests/igrf_oracle.py) at every point: X Y Z F D I per point.
std::vector<std::vector<double>> Oracle(const std::vector<Point>& points)
{
    const std::string in = kvtest::TestPath("points.txt"), out = kvtest::TestPath("field.txt");
    {
        std::ofstream f(in);
        char line[200];
        for (const Point& p : points) {
            std::snprintf(line, sizeof line, "%d %d %d %d %.9g %.9g %.9g\n", p.frame, p.year, p.month, p.day,
                          p.colatitude, p.longitude, p.altitude);
            f << line;
        }
    }
    const std::string cmd = std::string(KV_PYTHON " '") + KV_IGRF_ORACLE + "' '" + KV_IGRF_TABLE + "' '" + in + "' '" +
                            out + "'";
    std::vector<std::vector<double>> rows;
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "oracle failed: " << cmd;
        return rows;
    }
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::vector<double> v(6);
        for (double& x : v) s >> x;
        rows.push_back(v);
    }
    return rows;
}

TEST(FieldModel, AgreesWithAnIndependentSynthesis)
{
    REQUIRE_TABLE();
    struct Date {
        int y, m, d;
    };
    const Date dates[] = {{1900, 1, 1}, {1903, 7, 15}, {1940, 6, 15}, {1965, 11, 30}, {1995, 3, 1},
                          {1997, 7, 2}, {2000, 1, 1},  {2012, 2, 29}, {2020, 12, 31}, {2024, 6, 15},
                          {2025, 1, 1}, {2027, 8, 20}, {2030, 1, 1}};
    struct Place {
        float colatitude, longitude, altitude;
    };
    const Place places[] = {{45.0f, 10.0f, 0.0f},     {123.9f, 18.4f, 0.35f},   {29.8f, 24.9f, -1.0f},
                            {170.0f, -45.0f, 100.0f}, {0.5f, 0.0f, 1000.0f},    {90.0f, 270.0f, 12.5f},
                            {179.5f, -179.0f, 5.0f},  {100.25f, 359.0f, 400.0f}};
    std::vector<Point> points;
    for (int frame = 1; frame <= 2; ++frame)
        for (int k = 0; k < 26; ++k) {
            const Date& d = dates[k % 13];
            const Place& p = places[(3 * k + frame) % 8];
            points.push_back({frame, d.y, d.m, d.d, p.colatitude, p.longitude, p.altitude});
        }
    const auto expected = Oracle(points);
    ASSERT_EQ(expected.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        SCOPED_TRACE(testing::Message() << "frame " << p.frame << " " << p.year << "-" << p.month << "-" << p.day
                                        << " colatitude " << p.colatitude << " longitude " << p.longitude
                                        << " altitude " << p.altitude);
        const BFieldBlock b = Field(p);
        const std::vector<double>& e = expected[k];
        EXPECT_NEAR(b.north, e[0], 0.1);
        EXPECT_NEAR(b.east, e[1], 0.1);
        EXPECT_NEAR(b.down, e[2], 0.1);
        EXPECT_NEAR(b.totalIntensity, e[3], 0.1);
        EXPECT_NEAR(b.horizontal, std::hypot(e[0], e[1]), 0.1);
        // Angles to what 0.05 nT across the horizontal or total field amounts to.
        EXPECT_NEAR(b.declination, e[4], 0.05 / std::hypot(e[0], e[1]) * 57.29577951308232);
        EXPECT_NEAR(b.inclination, e[5], 0.05 / e[3] * 57.29577951308232);
    }
}

TEST(FieldModel, GeodeticAndGeocentricFramesDiffer)
{
    REQUIRE_TABLE();
    // Away from the equator and the poles the two readings of a colatitude are different places.
    const BFieldBlock geodetic = Field({1, 2020, 1, 1, 45.0f, 10.0f, 0.0f});
    const BFieldBlock geocentric = Field({2, 2020, 1, 1, 45.0f, 10.0f, 0.0f});
    EXPECT_GT(std::fabs(geodetic.totalIntensity - geocentric.totalIntensity), 10.0f);
    // The frame of the components changes the inclination, never the total field of one place.
    EXPECT_NEAR(geodetic.totalIntensity,
                std::sqrt(geodetic.horizontal * geodetic.horizontal + geodetic.down * geodetic.down), 0.01);
}

TEST(FieldModel, OutsideTheModelGivesMissingValues)
{
    REQUIRE_TABLE();
    const Point cases[] = {
        {1, 1899, 12, 31, 45, 10, 0},
        {1, 2030, 1, 2, 45, 10, 0},
        {2, 2031, 6, 1, 45, 10, 0},
        {1, 1939, 1, 1, -0.01f, 10, 0},
        {1, 2000, 1, 1, 180.01f, 10, 0},
        {1, 2000, 1, 1, 90.0f - 1e30f, 10, 0},  // a missing latitude as the calculator passes it
        {1, 2000, 1, 1, 45, 1e30f, 0},
        {1, 2000, 1, 1, 45, -360.5f, 0},
        {1, 2000, 1, 1, 45, NAN, 0},
        {1, 2000, 1, 1, 45, 10, -1.001f},
        {2, 2000, 1, 1, 45, 10, 1000.5f},
        {1, 2000, 1, 1, 45, 10, 1e30f * 0.001f},
        {0, 2000, 1, 1, 45, 10, 0},
        {3, 2000, 1, 1, 45, 10, 0},
        {1, 2000, 13, 1, 45, 10, 0},
        {1, 2000, 0, 1, 45, 10, 0},
        {1, 2000, 4, 31, 45, 10, 0},
        {1, 2023, 2, 29, 45, 10, 0},
        {1, 1900, 2, 29, 45, 10, 0},
        {1, 2000, 1, 0, 45, 10, 0},
    };
    for (const Point& p : cases) {
        SCOPED_TRACE(testing::Message() << p.frame << " " << p.year << "-" << p.month << "-" << p.day << " "
                                        << p.colatitude << " " << p.longitude << " " << p.altitude);
        ExpectMissing(Field(p));
    }
}

TEST(FieldModel, EdgesOfTheModelAreServed)
{
    REQUIRE_TABLE();
    const Point cases[] = {
        {1, 1900, 1, 1, 45, 10, 0},   {2, 2030, 1, 1, 45, 10, 0},    {1, 2000, 2, 29, 45, 10, 0},
        {1, 2024, 12, 31, 45, 10, 0}, {1, 2000, 1, 1, 0, 10, 0},     {1, 2000, 1, 1, 180, 10, 0},
        {2, 2000, 1, 1, 45, 10, -1},  {2, 2000, 1, 1, 45, 10, 1000}, {1, 2000, 1, 1, 45, -360, 0},
    };
    for (const Point& p : cases) {
        const BFieldBlock b = Field(p);
        EXPECT_GT(b.totalIntensity, 15000.0f) << p.year << " " << p.colatitude << " " << p.altitude;
        EXPECT_LT(b.totalIntensity, 70000.0f);
    }
    // At a geographic pole the field is what it is next to it (no special case goes wrong there).
    const BFieldBlock pole = Field({2, 2020, 1, 1, 0.0f, 33.0f, 0.0f});
    const BFieldBlock near = Field({2, 2020, 1, 1, 0.0001f, 33.0f, 0.0f});
    EXPECT_NEAR(pole.totalIntensity, near.totalIntensity, 0.5);
    EXPECT_NEAR(pole.down, near.down, 0.5);
    EXPECT_NEAR(pole.horizontal, near.horizontal, 0.5);
    // Longitudes 360 apart are one place.
    const BFieldBlock west = Field({1, 2010, 5, 5, 60.0f, -100.0f, 0.0f});
    const BFieldBlock east = Field({1, 2010, 5, 5, 60.0f, 260.0f, 0.0f});
    EXPECT_NEAR(west.north, east.north, 0.01);
    EXPECT_NEAR(west.east, east.east, 0.01);
}

TEST(FieldModel, StatusNamesTheTableItRead)
{
    REQUIRE_TABLE();
    char path[1024];
    EXPECT_EQ(FieldModelStatus(path, sizeof path), kFieldModelLoaded);
    EXPECT_EQ(fs::weakly_canonical(path), fs::weakly_canonical(KV_IGRF_TABLE)) << path;
    char small[6] = "xxxxx";
    FieldModelStatus(small, 5);
    EXPECT_EQ(std::string(small), std::string(path).substr(0, 4));
    FieldModelStatus(small, 0);
    EXPECT_EQ(std::string(small), std::string(path).substr(0, 4));
}

// A copy of the library placed in a folder of the test: it looks for its table in share/kavrel/igrf beside
// that folder.
class LibraryCopy {
public:
    explicit LibraryCopy(const std::string& root)
    {
        fs::create_directories(root + "/bin");
        const std::string file = root + "/bin/libFieldModel.so";
        fs::copy_file(KV_FIELD_MODEL_LIBRARY, file, fs::copy_options::overwrite_existing);
        m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            ADD_FAILURE() << dlerror();
            return;
        }
        m_field = reinterpret_cast<decltype(m_field)>(dlsym(m_handle, "IncDecUpdated"));
        m_status = reinterpret_cast<decltype(m_status)>(dlsym(m_handle, "FieldModelStatus"));
        if (!m_field || !m_status) ADD_FAILURE() << "exports missing";
    }
    ~LibraryCopy()
    {
        if (m_handle) dlclose(m_handle);
    }
    bool ok() const { return m_field && m_status; }
    int Status(std::string& path)
    {
        char buffer[1024] = "";
        const int status = m_status(buffer, sizeof buffer);
        path = buffer;
        return status;
    }
    BFieldBlock Field(const Point& p)
    {
        BFieldBlock b{};
        m_field(p.frame, p.year, p.month, p.day, 0, p.colatitude, p.longitude, p.altitude, &b);
        return b;
    }

private:
    void* m_handle = nullptr;
    void (*m_field)(int, int, int, int, int, float, float, float, BFieldBlock*) = nullptr;
    int (*m_status)(char*, int) = nullptr;
};

void WriteTable(const std::string& root, const std::string& text)
{
    fs::create_directories(root + "/share/kavrel/igrf");
    std::ofstream(root + "/share/kavrel/igrf/IGRF14.SHC") << text;
}

// Without a usable table the library says which file it looked for and gives missing values.
TEST(FieldModelTable, MissingAndMalformedTablesAreReported)
{
    const std::string head = "# comment\n1 1 2 2 1 2000.0 2010.0\n 2000.0 2010.0\n";
    struct Case {
        bool write;
        std::string text;
        int status;
    };
    const Case cases[] = {
        {false, "", kFieldModelMissing},
        {true, "", kFieldModelInvalid},
        {true, "# only comments\n", kFieldModelInvalid},
        {true, head, kFieldModelInvalid},  // no coefficient rows
        {true, head + "1 0 -30000 -29000\n1 1 0 0\n", kFieldModelInvalid},  // the h row of (1, 1) missing
        {true, head + "1 0 -30000\n1 1 0 0\n1 1 0 0\n", kFieldModelInvalid},  // a value short
        {true, head + "1 0 -30000 -29000 5\n1 1 0 0\n1 1 0 0\n", kFieldModelInvalid},  // a value too many
        {true, head + "1 1 0 0\n1 0 -30000 -29000\n1 1 0 0\n", kFieldModelInvalid},  // rows out of order
        {true, head + "1 0 -30000 abc\n1 1 0 0\n1 1 0 0\n", kFieldModelInvalid},  // not a number
        {true, head + "1 0 -30000 -29000\n1 1 0 0\n1 1 0 0\n2 0 1 1\n", kFieldModelInvalid},  // rows beyond the degree
        {true, "1 1 2 2 1 2000.0 2010.0\n 2010.0 2000.0\n1 0 1 1\n1 1 0 0\n1 1 0 0\n",
         kFieldModelInvalid},  // epochs fall
        {true, "1 14 2 2 1 2000.0 2010.0\n 2000.0 2010.0\n", kFieldModelInvalid},  // beyond degree 13
        {true, "garbage\n", kFieldModelInvalid},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const std::string root = kvtest::TestPath("case" + std::to_string(k++));
        if (c.write) WriteTable(root, c.text);
        LibraryCopy copy(root);
        ASSERT_TRUE(copy.ok());
        std::string path;
        EXPECT_EQ(copy.Status(path), c.status);
        EXPECT_EQ(path, root + "/share/kavrel/igrf/IGRF14.SHC");
        ExpectMissing(copy.Field({2, 2005, 1, 1, 90, 90, 0}));
    }
}

// A dipole table of two epochs: the field of a tilted dipole has a closed form, and its coefficients are
// interpolated between the epochs.
TEST(FieldModelTable, DipoleTableGivesTheDipoleField)
{
    const std::string root = kvtest::TestPath("dipole");
    WriteTable(root, "# dipole\n1 1 2 2 1 2000.0 2010.0\n 2000.0 2010.0\n"
                     "1 0 -30000 -29000\n1 1 1000 1000\n1 1 2000 2000\n");
    LibraryCopy copy(root);
    ASSERT_TRUE(copy.ok());
    std::string path;
    ASSERT_EQ(copy.Status(path), kFieldModelLoaded);

    // On the equator at 90 degrees east: X = -g10, Y = g11, Z = -2 h11.
    const BFieldBlock b = copy.Field({2, 2000, 1, 1, 90, 90, 0});
    EXPECT_NEAR(b.north, 30000, 1e-3);
    EXPECT_NEAR(b.east, 1000, 1e-3);
    EXPECT_NEAR(b.down, -4000, 1e-3);
    EXPECT_NEAR(b.declination, std::atan2(1000.0, 30000.0) * 57.29577951308232, 1e-5);
    // Half-way between the epochs g10 is -29500; at 1000 km the field falls with (a / r)^3.
    const double q = std::pow(6371.2 / 7371.2, 3);
    const BFieldBlock c = copy.Field({2, 2005, 1, 1, 90, 90, 1000});
    EXPECT_NEAR(c.north, 29500 * q, 1e-3);
    EXPECT_NEAR(c.down, -4000 * q, 1e-3);
    // At 30 degrees north on the prime meridian: X = -g10 sin(60) + g11 cos(60), Z = 2 (-g10 cos(60) - g11 sin(60)).
    const BFieldBlock d = copy.Field({2, 2010, 1, 1, 60, 0, 0});
    EXPECT_NEAR(d.north, 29000 * std::sqrt(0.75) + 1000 * 0.5, 2e-3);
    EXPECT_NEAR(d.east, -2000, 1e-3);
    EXPECT_NEAR(d.down, 2 * (29000 * 0.5 - 1000 * std::sqrt(0.75)), 2e-3);
    // The table's own span bounds the dates.
    ExpectMissing(copy.Field({2, 1999, 12, 31, 90, 90, 0}));
    ExpectMissing(copy.Field({2, 2010, 1, 2, 90, 90, 0}));
}

}  // namespace
