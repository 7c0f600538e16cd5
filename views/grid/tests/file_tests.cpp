// The grid files: golden bytes of both binary writers, round trips, the core's grid file both ways, the Surfer
// text, the refusals of bad files with the previous grid kept, the grid difference, and GDAL reading what we write.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "GridFormats.h"
#include "grid_test_util.h"
#include "kv/core/KVGridFile.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/memory_limit.h"
#include "kv/testing/run_program.h"

using namespace kvgridtest;

namespace {

// Little-endian bytes put at the offsets of the layout tables.
class Bytes {
public:
    explicit Bytes(std::size_t size = 0) : m_b(size, '\0') { }
    template <class T>
    Bytes& at(std::size_t offset, T v)
    {
        if (m_b.size() < offset + sizeof v) m_b.resize(offset + sizeof v, '\0');
        std::memcpy(&m_b[offset], &v, sizeof v);
        return *this;
    }
    Bytes& text(std::size_t offset, const std::string& s)
    {
        if (m_b.size() < offset + s.size()) m_b.resize(offset + s.size(), '\0');
        std::memcpy(&m_b[offset], s.data(), s.size());
        return *this;
    }
    const std::string& str() const { return m_b; }

private:
    std::string m_b;
};

// The 3 x 2 fixture: from (1000, 2000), spacings 10 and 20, values i + 10 j + 0.5 with node (1, 1) blank.
NodeGrid fixture(float angle)
{
    NodeGrid g = MakeGrid(3, 2, 1000, 2000, 10, 20, angle,
                          [](int i, int j) { return i == 1 && j == 1 ? 1e30 : i + 10 * j + 0.5; });
    g.radius = 7.5;
    return g;
}

struct Doc {
    CKVGridDoc doc;
    explicit Doc(const NodeGrid& g, double vmin = -3, double vmax = 44)
    {
        Install(doc, g);
        doc.m_dValueMin = vmin;
        doc.m_dValueMax = vmax;
    }
    Doc() = default;
};

std::string tgqGolden(const NodeGrid& g, double vmin, double vmax)
{
    Bytes b;
    b.text(0, "G2.1\n").at<std::int32_t>(5, g.nU).at<std::int32_t>(9, g.nV);
    b.at(13, double(float(g.uMin))).at(21, double(float(g.uMax))).at(29, double(float(g.vMin)));
    b.at(37, double(float(g.vMax))).at(45, g.xc).at(53, g.yc).at(61, g.angle).at(65, g.radius);
    b.at(73, vmin).at(81, vmax);
    for (std::size_t k = 0; k < g.x.size(); ++k)
        b.at(89 + 24 * k, g.x[k]).at(97 + 24 * k, g.y[k]).at(105 + 24 * k, g.z[k]);
    return b.str();
}

std::string geosoftGolden(const NodeGrid& g, float zmin, float zmax, float zmean)
{
    Bytes b(512);
    b.at<std::int32_t>(0, 4).at<std::int32_t>(4, 2).at<std::int32_t>(8, g.nU).at<std::int32_t>(12, g.nV);
    b.at<std::int32_t>(16, 1).at(20, 10.0).at(28, 20.0).at(36, g.x[0]).at(44, g.y[0]).at(52, double(g.angle));
    b.at(60, 0.0).at(68, 1.0).at<std::int32_t>(156, g.nU * g.nV);
    b.at(160, zmin).at(164, zmax).at(168, 0.0f).at(172, zmean);
    for (std::size_t k = 0; k < g.z.size(); ++k) b.at(512 + 4 * k, g.z[k] >= 1e20 ? -1e32f : float(g.z[k]));
    return b.str();
}

std::string path(const std::string& name)
{
    return kvtest::TestPath(name);
}

// What the document holds of its grid, to compare before and after a refused read.
struct Held {
    long count;
    const double* z;
    int nU, nV;
    BOOL has;
    bool operator==(const Held& o) const
    {
        return count == o.count && z == o.z && nU == o.nU && nV == o.nV && has == o.has;
    }
};
Held held(const CKVGridDoc& d)
{
    return {d.GetNodeCount(), d.m_pNodeZ, d.m_pGridding->GetNU(), d.m_pGridding->GetNV(), d.m_bHasGrid};
}

struct Peer {
    int nx = 0, ny = 0;
    std::vector<double> gt;
    std::string nodata;
    std::vector<std::vector<std::string>> rows;
};
Peer peer(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{KV_PYTHON, KV_GRID_PEER};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = kvtest::RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Peer p;
    std::istringstream in(r.output);
    std::string line, word;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        l >> word;
        if (word == "size")
            l >> p.nx >> p.ny;
        else if (word == "geotransform") {
            double v;
            while (l >> v) p.gt.push_back(v);
        } else if (word == "nodata")
            l >> p.nodata;
        else {
            std::vector<std::string> row{word};
            while (l >> word) row.push_back(word);
            p.rows.push_back(row);
        }
    }
    return p;
}

}  // namespace

TEST(GridFiles, TheBinaryWritersLayTheFieldsOutOneByOne)
{
    for (float angle : {0.0f, 30.0f}) {
        SCOPED_TRACE(angle);
        const NodeGrid g = fixture(angle);
        Doc d(g);
        ASSERT_TRUE(d.doc.WriteTGQFile(path("g.tgq").c_str()));
        EXPECT_EQ(kvtest::ReadBytes(path("g.tgq")), tgqGolden(g, -3, 44));
        ASSERT_TRUE(d.doc.WriteGeosoftFile(path("g.grd").c_str()));
        // Node range and mean over the five values that are not blank: 0.5 1.5 2.5 10.5 12.5.
        EXPECT_EQ(kvtest::ReadBytes(path("g.grd")), geosoftGolden(g, 0.5f, 12.5f, 5.5f));
    }
}

TEST(GridFiles, WhatIsWrittenReadsBackIntoTheDocumentAndTheGridObject)
{
    for (float angle : {0.0f, 30.0f}) {
        SCOPED_TRACE(angle);
        const NodeGrid g = fixture(angle);
        Doc d(g);
        ASSERT_TRUE(d.doc.WriteTGQFile(path("rt.tgq").c_str()));
        ASSERT_TRUE(d.doc.WriteGeosoftFile(path("rt.grd").c_str()));
        Doc back;
        ASSERT_TRUE(back.doc.ReadTGQFile(path("rt.tgq").c_str()));
        ASSERT_EQ(back.doc.GetNodeCount(), 6);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(back.doc.m_pNodeX[k], g.x[k]);
            EXPECT_EQ(back.doc.m_pNodeY[k], g.y[k]);
            EXPECT_EQ(back.doc.m_pNodeZ[k], g.z[k]);
        }
        EXPECT_EQ(back.doc.m_pGridding->GetNU(), 3);
        EXPECT_EQ(back.doc.m_pGridding->GetNV(), 2);
        EXPECT_EQ(back.doc.m_pGridding->GetAngle(TRUE), angle);
        EXPECT_EQ(back.doc.m_pGridding->GetRadius(), 7.5);
        EXPECT_EQ(back.doc.m_pGridding->GetDeltaU(), 10.0f);

        Doc geo;
        ASSERT_TRUE(geo.doc.ReadGeosoftFile(path("rt.grd").c_str()));
        ASSERT_EQ(geo.doc.GetNodeCount(), 6);
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(geo.doc.m_pNodeX[k], g.x[k], 1e-4);
            EXPECT_NEAR(geo.doc.m_pNodeY[k], g.y[k], 1e-4);
            EXPECT_EQ(geo.doc.m_pNodeZ[k], g.z[k] >= 1e20 ? 1e30 : double(float(g.z[k])));
        }
        // The rotated grid keeps its lengths along U and V (not the corner differences of X and Y).
        EXPECT_EQ(geo.doc.m_pGridding->GetUMax(), 20.0f);
        EXPECT_EQ(geo.doc.m_pGridding->GetVMax(), 20.0f);
        EXPECT_EQ(geo.doc.m_pGridding->GetDeltaU(), 10.0f);
        EXPECT_EQ(geo.doc.m_pGridding->GetDeltaV(), 20.0f);
        EXPECT_EQ(geo.doc.m_pGridding->GetAngle(TRUE), angle);
        // Saved again, the Geosoft file is the same.
        ASSERT_TRUE(geo.doc.WriteGeosoftFile(path("rt2.grd").c_str()));
        EXPECT_EQ(kvtest::ReadBytes(path("rt2.grd")), kvtest::ReadBytes(path("rt.grd")));
    }
}

TEST(GridFiles, GridsOfManyBlocksReadBackNodeForNode)
{
    // More nodes than either reader moves at once, rows that do not fill the last block, blanks late in the file.
    const int nU = 301, nV = 227;
    NodeGrid g = MakeGrid(nU, nV, 1000, 2000, 10, 20, 30, [](int i, int j) {
        return (i == 300 && j == 226) || (i == 5 && j == 150) ? 1e30 : i - 7.0 * j + 0.25;
    });
    Doc d(g);
    ASSERT_TRUE(d.doc.WriteTGQFile(path("many.tgq").c_str()));
    ASSERT_TRUE(d.doc.WriteGeosoftFile(path("many.grd").c_str()));
    const long count = long(nU) * nV;
    Doc tgq;
    ASSERT_TRUE(tgq.doc.ReadTGQFile(path("many.tgq").c_str()));
    ASSERT_EQ(tgq.doc.GetNodeCount(), count);
    Doc geo;
    ASSERT_TRUE(geo.doc.ReadGeosoftFile(path("many.grd").c_str()));
    ASSERT_EQ(geo.doc.GetNodeCount(), count);
    long wrong = 0;
    for (long k = 0; k < count; ++k) {
        const auto at = static_cast<std::size_t>(k);
        wrong += tgq.doc.m_pNodeX[k] != g.x[at] || tgq.doc.m_pNodeY[k] != g.y[at] || tgq.doc.m_pNodeZ[k] != g.z[at];
        wrong += std::fabs(geo.doc.m_pNodeX[k] - g.x[at]) > 1e-3 || std::fabs(geo.doc.m_pNodeY[k] - g.y[at]) > 1e-3 ||
                 geo.doc.m_pNodeZ[k] != (g.z[at] >= 1e20 ? 1e30 : double(float(g.z[at])));
    }
    EXPECT_EQ(wrong, 0);
    // The same grid with 2-byte values, the short dummy in the last block.
    std::string shorts = kvtest::ReadBytes(path("many.grd")).substr(0, 512);
    const std::int32_t es = 2;
    std::memcpy(&shorts[0], &es, sizeof es);
    for (long k = 0; k < count; ++k) {
        const std::int16_t raw = k == count - 2 ? std::int16_t(-32767) : std::int16_t(k % 20000 - 10000);
        shorts.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
    kvtest::WriteBytes(path("many2.grd"), shorts);
    ASSERT_TRUE(geo.doc.ReadGeosoftFile(path("many2.grd").c_str()));
    ASSERT_EQ(geo.doc.GetNodeCount(), count);
    wrong = 0;
    for (long k = 0; k < count; ++k)
        wrong += geo.doc.m_pNodeZ[k] != (k == count - 2 ? 1e30 : double(k % 20000 - 10000)) ||
                 std::fabs(geo.doc.m_pNodeY[k] - g.y[static_cast<std::size_t>(k)]) > 1e-3;
    EXPECT_EQ(wrong, 0);
}

TEST(GridFiles, TheCoreAndTheGridViewReadEachOthersGridFiles)
{
    const NodeGrid g = fixture(30);
    Doc d(g);
    ASSERT_TRUE(d.doc.WriteTGQFile(path("view.tgq").c_str()));
    int nU, nV;
    double uMin, uMax, vMin, vMax, xc, yc, radius;
    float angle;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    ASSERT_EQ(ReadTGFFile(path("view.tgq"), nU, nV, uMin, uMax, vMin, vMax, xc, yc, angle, radius, x, y, z), 1);
    EXPECT_EQ(nU, 3);
    EXPECT_EQ(nV, 2);
    EXPECT_EQ(uMax, 20);
    EXPECT_EQ(angle, 30.0f);
    EXPECT_EQ(radius, 7.5);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(z[k], g.z[k]);
    // The core's file differs only in the value range it writes (the nodes', blanks included).
    ASSERT_EQ(SaveTGFFile(path("core.tgq"), nU, nV, uMin, uMax, vMin, vMax, xc, yc, angle, radius, x, y, z), 1);
    delete[] x;
    delete[] y;
    delete[] z;
    std::string core = kvtest::ReadBytes(path("core.tgq")), view = kvtest::ReadBytes(path("view.tgq"));
    ASSERT_EQ(core.size(), view.size());
    EXPECT_EQ(core.substr(0, 73), view.substr(0, 73));
    EXPECT_EQ(core.substr(89), view.substr(89));
    Doc back;
    ASSERT_TRUE(back.doc.ReadTGQFile(path("core.tgq").c_str()));
    EXPECT_EQ(back.doc.m_pNodeZ[4], 1e30);
    EXPECT_EQ(back.doc.m_pNodeX[5], g.x[5]);
}

TEST(GridFiles, TheSurferTextHasTenValuesALineAndAnEmptyLineAfterEachRow)
{
    NodeGrid g = MakeGrid(25, 2, 0.5, -2, 0.25, 1.5, 0,
                          [](int i, int j) { return i == 3 && j == 0 ? 1e30 : i * 0.125 - j; });
    Doc d(g, -1.0 / 3, 2.75);
    ASSERT_TRUE(d.doc.WriteSurferFile(path("s.grd").c_str()));
    const std::string text = kvtest::ReadBytes(path("s.grd"));
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u + 2 * 4);
    EXPECT_EQ(lines[0], "DSAA");
    EXPECT_EQ(lines[1], "25 2");
    EXPECT_EQ(lines[2], "0.500000 6.500000");
    EXPECT_EQ(lines[3], "-2.000000 -0.500000");
    EXPECT_EQ(lines[4], "-0.333333 2.750000");
    const auto count = [](const std::string& l) {
        std::istringstream w(l);
        int n = 0;
        for (std::string v; w >> v;) ++n;
        return n;
    };
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(count(lines[5 + 4 * row]), 10);
        EXPECT_EQ(count(lines[6 + 4 * row]), 10);
        EXPECT_EQ(count(lines[7 + 4 * row]), 5);
        EXPECT_EQ(lines[8 + 4 * row], "");
    }
    EXPECT_EQ(lines[5].substr(0, 9), "0.000000 ");
    EXPECT_EQ(lines[5].back(), ' ');
    // The blank is Surfer's own.
    std::istringstream first(lines[5]);
    std::vector<std::string> values;
    for (std::string v; first >> v;) values.push_back(v);
    EXPECT_EQ(std::stod(values[3]), 1.70141e38);
}

TEST(GridFiles, GDALReadsTheSurferFileAndBothValueBlocks)
{
    // Surfer through the GSAG driver: its box is the node extent widened by half a cell, rows flipped.
    NodeGrid g = MakeGrid(25, 3, 100, 200, 2, 4, 0,
                          [](int i, int j) { return i == 7 && j == 2 ? 1e30 : std::sin(i * 0.37) * 1000 + j / 3.0; });
    Doc d(g, -1000, 1000);
    ASSERT_TRUE(d.doc.WriteSurferFile(path("peer.grd").c_str()));
    Peer s = peer({"gsag", path("peer.grd")});
    EXPECT_EQ(s.nx, 25);
    EXPECT_EQ(s.ny, 3);
    ASSERT_EQ(s.gt.size(), 6u);
    EXPECT_NEAR(s.gt[0], 100 - 1, 1e-9);
    EXPECT_NEAR(s.gt[1], 2, 1e-9);
    EXPECT_NEAR(s.gt[3], 208 + 2, 1e-9);
    EXPECT_NEAR(s.gt[5], -4, 1e-9);
    ASSERT_EQ(s.rows.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        const int j = 2 - r;
        ASSERT_EQ(s.rows[r].size(), 25u);
        for (int i = 0; i < 25; ++i) {
            const double z = g.z[static_cast<std::size_t>(j * 25 + i)];
            if (z >= 1e20)
                EXPECT_EQ(s.rows[r][i], "nan") << i;
            else
                EXPECT_NEAR(std::stod(s.rows[r][i]), z, 5e-7) << i;
        }
    }
    // The value blocks of the binary files as raw bands.
    const NodeGrid f = fixture(30);
    Doc b(f);
    ASSERT_TRUE(b.doc.WriteTGQFile(path("peer.tgq").c_str()));
    ASSERT_TRUE(b.doc.WriteGeosoftFile(path("peer2.grd").c_str()));
    Peer t = peer({"raw", path("peer.tgq"), "105", "24", "Float64", "3", "2"});
    Peer o = peer({"raw", path("peer2.grd"), "512", "4", "Float32", "3", "2", "-1e32"});
    ASSERT_EQ(t.rows.size(), 2u);
    ASSERT_EQ(o.rows.size(), 2u);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            const double z = f.z[static_cast<std::size_t>(j * 3 + i)];
            EXPECT_EQ(std::stod(t.rows[j][i]), z);
            if (z >= 1e20)
                EXPECT_EQ(o.rows[j][i], "nan");
            else
                EXPECT_EQ(std::stod(o.rows[j][i]), double(float(z)));
        }
}

TEST(GridFiles, BadFilesAreRefusedAndThePreviousGridStays)
{
    const std::string compressed = "compressed", invalid = "Invalid header", damaged = "is damaged";
    const auto geosoft = [](std::int32_t es, std::int32_t sf, std::int32_t ne, std::int32_t nv, std::int32_t kx,
                            double zmult, std::size_t values) {
        Bytes b(512);
        b.at(0, es).at(4, sf).at(8, ne).at(12, nv).at(16, kx).at(20, 1.0).at(28, 1.0).at(68, zmult);
        return b.str() + std::string(values, '\0');
    };
    const NodeGrid g = fixture(0);
    Doc tgqFile(g);
    ASSERT_TRUE(tgqFile.doc.WriteTGQFile(path("whole.tgq").c_str()));
    const std::string whole = kvtest::ReadBytes(path("whole.tgq"));
    const auto withCounts = [&](std::int32_t nU, std::int32_t nV, std::size_t nodes) {
        Bytes b;
        b.text(0, whole.substr(0, 89)).at(5, nU).at(9, nV);
        return b.str() + std::string(24 * nodes, '\0');
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const auto tgqWith = [&](std::size_t offset, double v) {
        std::string b = whole;
        std::memcpy(&b[offset], &v, 8);
        return b;
    };
    const std::string nanX = tgqWith(89, nan);
    // A sound 3 x 2 grid with one of its geometry fields (DE 20, DV 28, X0 36, Y0 44, ROT 52) replaced.
    const auto geometry = [&](std::size_t offset, double v) {
        Bytes b;
        b.text(0, geosoft(4, 2, 3, 2, 1, 1, 24)).at(offset, v);
        return b.str();
    };
    struct Case {
        const char* what;
        bool tgq;
        std::string bytes;
        std::vector<std::string> messages;  // parts of the boxes shown, in order
    };
    const std::string unknown = "The grid file format is unknown";
    const std::vector<Case> cases = {
        {"tgq empty", true, "", {unknown}},
        {"tgq 4 bytes", true, "G2.1", {unknown}},
        {"tgq CR LF", true, "G2.1\r\n" + whole.substr(5), {unknown}},
        {"tgq header only", true, whole.substr(0, 89), {unknown}},
        {"tgq mid-node", true, whole.substr(0, 89 + 24 * 3 + 10), {unknown}},
        {"tgq negative", true, withCounts(-3, -2, 6), {unknown}},
        {"tgq 2^31 nodes", true, withCounts(65536, 32768, 6), {unknown}},
        {"tgq one row", true, withCounts(6, 1, 6), {unknown}},
        {"tgq one column", true, withCounts(1, 6, 6), {unknown}},
        {"tgq NaN X", true, nanX, {unknown}},
        {"tgq X 1e300", true, tgqWith(89 + 24, 1e300), {unknown}},
        {"tgq centre 1e308", true, tgqWith(45, 1e308), {unknown}},
        {"grd empty", false, "", {damaged}},
        {"grd 4 bytes", false, std::string(4, '\4'), {damaged}},
        {"grd cut in its header", false, geosoft(4, 2, 3, 2, 1, 1, 0).substr(0, 300), {damaged}},
        {"grd header only", false, geosoft(4, 2, 3, 2, 1, 1, 0), {damaged}},
        {"grd mid-value", false, geosoft(4, 2, 3, 2, 1, 1, 22), {damaged}},
        {"grd 1028 short", false, geosoft(1028, 2, 3, 2, 1, 1, 20), {compressed}},
        {"grd 1026 header only", false, geosoft(1026, 2, 3, 2, 1, 1, 0), {compressed}},
        {"grd 2^31 values", false, geosoft(4, 2, 65536, 32768, 1, 1, 24), {damaged}},
        {"grd DE NaN", false, geometry(20, nan), {invalid}},
        {"grd DE Inf", false, geometry(20, inf), {invalid}},
        {"grd DE 1e300", false, geometry(20, 1e300), {invalid}},
        {"grd DE 0", false, geometry(20, 0), {invalid}},
        {"grd DE -1", false, geometry(20, -1), {invalid}},
        {"grd DV NaN", false, geometry(28, nan), {invalid}},
        {"grd DV Inf", false, geometry(28, -inf), {invalid}},
        {"grd DV 1e300", false, geometry(28, 1e300), {invalid}},
        {"grd X0 NaN", false, geometry(36, nan), {invalid}},
        {"grd X0 Inf", false, geometry(36, inf), {invalid}},
        {"grd X0 1e308", false, geometry(36, 1e308), {invalid}},
        {"grd Y0 NaN", false, geometry(44, nan), {invalid}},
        {"grd Y0 -Inf", false, geometry(44, -inf), {invalid}},
        {"grd Y0 -1e308", false, geometry(44, -1e308), {invalid}},
        {"grd ROT NaN", false, geometry(52, nan), {invalid}},
        {"grd ROT Inf", false, geometry(52, inf), {invalid}},
        {"grd ROT 1e40", false, geometry(52, 1e40), {invalid}},
        {"grd ROT 361", false, geometry(52, 361), {invalid}},
        {"grd huge ES", false, geosoft(1 << 30, 2, 1 << 30, 1 << 30, 1, 1, 24), {compressed, invalid}},
        {"grd negative", false, geosoft(4, 2, -3, -2, 1, 1, 24), {invalid}},
        {"grd one row", false, geosoft(4, 2, 6, 1, 1, 1, 24), {invalid}},
        {"grd ES 0", false, geosoft(0, 2, 3, 2, 1, 1, 24), {invalid}},
        {"grd ES 3", false, geosoft(3, 2, 3, 2, 1, 1, 24), {invalid}},
        {"grd ES 3 SF 0", false, geosoft(3, 0, 3, 2, 1, 1, 24), {invalid, invalid}},
        {"grd SF 0", false, geosoft(4, 0, 3, 2, 1, 1, 24), {invalid}},
        {"grd KX 0", false, geosoft(4, 2, 3, 2, 0, 1, 24), {invalid}},
        {"grd ZMULT 0", false, geosoft(4, 2, 3, 2, 1, 0, 24), {invalid}},
        {"grd ZMULT NaN", false, geosoft(4, 2, 3, 2, 1, nan, 24), {invalid}},
        {"grd short and bad", false, geosoft(3, 0, 3, 2, 1, 1, 0), {damaged, invalid, invalid}},
    };
    Doc d(fixture(30));
    const Held before = held(d.doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteBytes(path("bad"), c.bytes);
        kvtest::Responder says;
        for (const std::string& m : c.messages) says.ExpectContaining(m, IDOK);
        EXPECT_FALSE(c.tgq ? d.doc.ReadTGQFile(path("bad").c_str()) : d.doc.ReadGeosoftFile(path("bad").c_str()));
        EXPECT_TRUE(says.Done());
        EXPECT_TRUE(held(d.doc) == before);
    }
    // A file that is not there: FALSE and nothing said.
    EXPECT_FALSE(d.doc.ReadTGQFile(path("none.tgq").c_str()));
    EXPECT_FALSE(d.doc.ReadGeosoftFile(path("none.grd").c_str()));
    EXPECT_TRUE(held(d.doc) == before);
}

TEST(GridFiles, GeosoftValuesAreScaledAndBlanksComeFromDummiesAndNonNumbers)
{
    const auto header = [](std::int32_t es, std::int32_t unitx, double zbase, double zmult) {
        Bytes b(512);
        b.at(0, es).at(4, 1).at(8, std::int32_t(3)).at(12, std::int32_t(2)).at(16, std::int32_t(1));
        b.at(20, 3.281).at(28, 2.0).at(36, 3.281).at(44, 7.0).at(60, zbase).at(68, zmult);
        b.at(144, unitx);
        // Statistics that, read as shorts, would shift the values of a 2-byte grid if taken as its start.
        b.at(160, std::int16_t(111)).at(162, std::int16_t(222));
        return b;
    };
    // 2-byte values from offset 512; the short dummy is blank.
    Bytes shorts = header(2, 0, 100, 2);
    const std::int16_t raw[] = {10, -32767, 30, 40, 50, -60};
    for (int k = 0; k < 6; ++k) shorts.at(512 + 2 * k, raw[k]);
    kvtest::WriteBytes(path("s2.grd"), shorts.str());
    Doc d;
    ASSERT_TRUE(d.doc.ReadGeosoftFile(path("s2.grd").c_str()));
    const double expected[] = {105, 1e30, 115, 120, 125, 70};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.doc.m_pNodeZ[k], expected[k]) << k;
    // Feet: X0 and DE times the factor of the reader, Y untouched.
    Bytes feet = header(1028, 1, 0, 1);
    const float values[] = {
        1.5f, -1e32f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -2e30f, 3e19f};
    for (int k = 0; k < 6; ++k) feet.at(512 + 4 * k, values[k]);
    kvtest::WriteBytes(path("ft.grd"), feet.str());
    ASSERT_TRUE(d.doc.ReadGeosoftFile(path("ft.grd").c_str()));
    EXPECT_EQ(d.doc.m_pNodeX[0], 3.281 * 0.30478512648582745);
    EXPECT_NEAR(d.doc.m_pNodeX[1] - d.doc.m_pNodeX[0], 1.0, 1e-6);
    EXPECT_EQ(d.doc.m_pNodeY[3], 9.0);
    const double z[] = {1.5, 1e30, 1e30, 1e30, 1e30, double(3e19f)};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.doc.m_pNodeZ[k], z[k]) << k;
    // What is blank takes no part in the node range and the mean.
    double min = 0, max = 0, mean = 0;
    d.doc.GetNodeValueRange(min, max);
    EXPECT_EQ(min, 1.5);
    EXPECT_EQ(max, double(3e19f));
    d.doc.GetNodeMean(mean);
    EXPECT_EQ(mean, (1.5 + double(3e19f)) / 2);
}

TEST(GridFiles, SavingTakesTheFormatOfTheFilterAndRefusesAllFiles)
{
    const NodeGrid g = fixture(0);
    Doc d(g);
    struct Case {
        int filter;
        std::string typed, written;
        bool ok;
        std::string first;  // first bytes of the file
    };
    const std::string es4("\4\0\0\0", 4);
    for (const Case& c :
         {Case{1, "a", "a.tgq", true, "G2.1\n"}, Case{2, "b", "b.grd", true, es4},
          Case{3, "c", "c.grd", true, "DSAA\n"}, Case{2, "d.bin", "d.bin", true, es4}, Case{4, "e", "e", false, ""}}) {
        SCOPED_TRACE(c.typed);
        kvtest::Responder says;
        says.ExpectFileDialog(false, [&](KVFileDialogRequest& r) {
            EXPECT_EQ(r.title, "Save As");
            EXPECT_EQ(r.filter,
                      "Grid Files (*.tgq)|*.tgq|Geosoft  (*.grd)|*.grd|Surfer text file (*.grd)|*.grd|All Files "
                      "(*.*)|*.*||");
            r.filterIndex = c.filter;
            r.paths = {path(c.typed)};
            return true;
        });
        if (!c.ok) says.ExpectContaining("grid format", IDOK);
        EXPECT_EQ(bool(d.doc.SaveGridAs()), c.ok);
        const std::string bytes = kvtest::ReadBytes(path(c.written));
        EXPECT_EQ(bytes.substr(0, c.first.size()), c.first);
        if (!c.ok) {
            EXPECT_TRUE(bytes.empty());
        }
    }
    // A rotated grid has no Surfer form.
    Doc r(fixture(30));
    kvtest::Responder says;
    says.ExpectContaining("rotated", IDOK);
    EXPECT_FALSE(r.doc.WriteSurferFile(path("rot.grd").c_str()));
    struct stat st { };
    EXPECT_NE(::stat(path("rot.grd").c_str(), &st), 0);
}

TEST(GridFiles, AWriteThatFailsPartWayLeavesTheFileThatWasThere)
{
    NodeGrid big = MakeGrid(200, 200, 0, 0, 1, 1, 0, [](int i, int j) { return i + j; });
    Doc d(big);
    using Writer = BOOL (CKVGridDoc::*)(const char*);
    const std::pair<const char*, Writer> writers[] = {{"keep.tgq", &CKVGridDoc::WriteTGQFile},
                                                      {"keep.grd", &CKVGridDoc::WriteGeosoftFile},
                                                      {"keep.txt", &CKVGridDoc::WriteSurferFile}};
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        kvtest::WriteBytes(path(name), "the old file");
        kvtest::FileSizeLimit limit(64 * 1024);
        const std::string p = path(name);
        kvtest::Responder says;
        says.Expect("File could not be saved\nThe disk is full while accessing " + p + ".", IDOK);
        EXPECT_FALSE((d.doc.*write)(p.c_str()));
        EXPECT_TRUE(says.Done());
        EXPECT_EQ(kvtest::ReadBytes(p), "the old file");
    }
}

TEST(GridFiles, TheDifferenceNeedsTheSameGridAndKeepsBlanks)
{
    const auto load = [](CKVGridDoc& doc, const std::string& file) {
        kvtest::Responder says;
        says.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
            EXPECT_EQ(r.title, "Load grid");
            r.filterIndex = 1;
            r.paths = {file};
            return true;
        });
        return doc.LoadGridDifference();
    };
    // The loaded grid: 3 x 2, its own blank at node 4; the kept one blank at node 0.
    Doc loaded(fixture(0));
    ASSERT_TRUE(loaded.doc.WriteTGQFile(path("load.tgq").c_str()));
    Doc d(
        MakeGrid(3, 2, 1000, 2000, 10, 20, 0, [](int i, int j) { return i == 0 && j == 0 ? 1e30 : 100.0 * (i + j); }));
    ASSERT_TRUE(load(d.doc, path("load.tgq")));
    const double expected[] = {0.5, 1.5 - 100, 2.5 - 200, 10.5 - 100, 1e30, 12.5 - 300};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.doc.m_pNodeZ[k], expected[k]) << k;
    EXPECT_TRUE(d.doc.m_bHasGrid);
    EXPECT_EQ(d.doc.m_dDataMin, 12.5 - 300);
    EXPECT_EQ(d.doc.m_dDataMax, 0.5);
    EXPECT_EQ(d.doc.m_pClassBounds[0], d.doc.m_dValueMin);

    // The same node count in another shape is another grid.
    Doc wide(MakeGrid(2, 3, 0, 0, 1, 1, 0, [](int, int) { return 1.0; }));
    {
        kvtest::Responder says;
        says.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
            r.filterIndex = 1;
            r.paths = {path("load.tgq")};
            return true;
        });
        says.Expect("Grids are different", IDOK);
        EXPECT_FALSE(wide.doc.LoadGridDifference());
    }
    // Without nodes of its own the document keeps no copy: the last one is not subtracted again.
    Doc empty;
    empty.doc.m_pGridding = std::make_unique<CKVGridding>(&empty.doc);
    empty.doc.m_pSavedNodeZ.Make(6);
    std::fill_n(static_cast<double*>(empty.doc.m_pSavedNodeZ), 6, 1.0);
    empty.doc.m_nSavedNodeCount = 6;
    {
        kvtest::Responder says;
        says.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
            r.filterIndex = 1;
            r.paths = {path("load.tgq")};
            return true;
        });
        says.Expect("Grids are different", IDOK);
        EXPECT_FALSE(empty.doc.LoadGridDifference());
    }
    EXPECT_EQ(empty.doc.m_pNodeZ[0], 0.5);
}

TEST(GridFiles, AllFilesLoadsByTheContentsOrSaysWhatCanBeLoaded)
{
    const NodeGrid g = fixture(0);
    Doc written(g);
    ASSERT_TRUE(written.doc.WriteTGQFile(path("as-tgq.dat").c_str()));
    ASSERT_TRUE(written.doc.WriteGeosoftFile(path("as-grd.bin").c_str()));
    ASSERT_TRUE(written.doc.WriteSurferFile(path("surfer.grd").c_str()));
    kvtest::WriteBytes(path("empty.grd"), "");
    kvtest::WriteBytes(path("text.txt"), "x y z\n1 2 3\n");
    const std::string cannot = " is not a grid file that can be loaded.\nGrids are loaded from Grid Files (*.tgq) "
                               "and Geosoft binary grids (*.grd).";
    struct Case {
        const char* name;
        bool loads;
        std::string message;  // shown when it does not load
    };
    for (const Case& c : {Case{"as-tgq.dat", true, ""}, Case{"as-grd.bin", true, ""}, Case{"surfer.grd", false, cannot},
                          Case{"empty.grd", false, cannot}, Case{"text.txt", false, cannot}}) {
        SCOPED_TRACE(c.name);
        Doc d(MakeGrid(2, 2, 0, 0, 1, 1, 0, [](int, int) { return 5.0; }));
        const Held before = held(d.doc);
        kvtest::Responder says;
        says.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
            r.filterIndex = 3;
            r.paths = {path(c.name)};
            return true;
        });
        if (!c.loads) says.Expect(path(c.name) + c.message, IDOK);
        EXPECT_EQ(bool(d.doc.LoadGrid()), c.loads);
        EXPECT_TRUE(says.Done());
        if (!c.loads) {
            EXPECT_TRUE(held(d.doc) == before);
            continue;
        }
        ASSERT_EQ(d.doc.GetNodeCount(), 6);
        EXPECT_EQ(d.doc.m_pGridding->GetNU(), 3);
        EXPECT_EQ(d.doc.m_pGridding->GetNV(), 2);
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(d.doc.m_pNodeX[k], g.x[k], 1e-9) << k;
            EXPECT_NEAR(d.doc.m_pNodeY[k], g.y[k], 1e-9) << k;
            EXPECT_EQ(d.doc.m_pNodeZ[k], g.z[k] >= 1e20 ? 1e30 : g.z[k]) << k;
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory takes the address space a limit would count.
TEST(GridFiles, AGeosoftGridBeyondTheMemoryIsRefusedBeforeItsArraysAreMade)
{
    // 4096 x 4096 values: a 64 MB file (sparse) whose three node arrays need 384 MB; 512 x 512 needs 6 MB.
    const auto sparse = [](const std::string& file, std::int32_t n) {
        Bytes b(512);
        b.at(0, std::int32_t(4)).at(4, std::int32_t(2)).at(8, n).at(12, n).at(16, std::int32_t(1));
        b.at(20, 1.0).at(28, 1.0).at(68, 1.0);
        kvtest::WriteBytes(file, b.str());
        ASSERT_EQ(::truncate(file.c_str(), off_t(512) + off_t(4) * n * n), 0);
    };
    sparse(path("big.grd"), 4096);
    sparse(path("small.grd"), 512);
    Doc d(fixture(0));
    const Held before = held(d.doc);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The address space the process has now, and 150 MB more.
        kvtest::LimitAddressSpaceToMore(150u << 20);
        int code = 0;
        {
            kvtest::Responder says;
            says.ExpectContaining("Not enough memory to read the grid file " + path("big.grd") +
                                      ": its 4096 x 4096 nodes need 384 MB",
                                  IDOK);
            if (d.doc.ReadGeosoftFile(path("big.grd").c_str())) code = 1;
            if (!says.Done()) code = 2;
        }
        if (!(held(d.doc) == before)) code = 3;
        // What fits is read under the same limit.
        if (!d.doc.ReadGeosoftFile(path("small.grd").c_str()) || d.doc.GetNodeCount() != 512 * 512) code = 4;
        if (::testing::Test::HasFailure()) code = 5;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// Geosoft grids at the edges of what the reader takes, shown as the Mesh Grid page shows a loaded grid and as Home
// then frames it: drawn without a conversion out of range (the sanitizer stage checks them), the map's frame within
// the window.
TEST(GridFiles, GridsAtTheEdgesOfWhatIsReadAreDrawn)
{
    const auto geosoft = [](double de, double dv, double x0, double y0, double rot) {
        Bytes b(512);
        b.at(0, std::int32_t(4)).at(4, std::int32_t(2)).at(8, std::int32_t(3)).at(12, std::int32_t(2));
        b.at(16, std::int32_t(1)).at(20, de).at(28, dv).at(36, x0).at(44, y0).at(52, rot).at(68, 1.0);
        for (int k = 0; k < 6; ++k) b.at(512 + 4 * k, float(k) * 1e6f);
        return b.str();
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"spacings of the smallest float", geosoft(1e-45, 1e-45, 0, 0, 0)},
        {"spacings of 1e14", geosoft(1e14, 1e14, 0, 0, 0)},
        {"near the coordinate limit", geosoft(1, 1, 9.9e14, -9.9e14, 0)},
        {"a full turn less a little", geosoft(10, 20, 1000, 2000, -359.999)},
    };
    MapRun run(surveyFile("edges.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteBytes(path("edge.grd"), c.bytes);
        ASSERT_TRUE(run.doc->ReadGeosoftFile(path("edge.grd").c_str()));
        run.doc->m_bHasGrid = TRUE;
        run.view->m_show.grid = TRUE;
        run.view->SetLayerDirty(CKVGridView::LayerAll);
        run.Paint();
        // Framed on the grid's nodes, as an interpolation frames its grid.
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        run.doc->GetNodeExtent(xmin, xmax, ymin, ymax);
        run.doc->SetXRange(xmin, xmax);
        run.doc->SetYRange(ymin, ymax);
        run.doc->ComputeAxisFrame();
        run.view->SetLayerDirty(CKVGridView::LayerAll);
        run.Paint();
        const RECT& d = run.view->m_rcDevice;
        EXPECT_TRUE(d.left >= 0 && d.right <= run.client.right && d.left < d.right) << d.left << " " << d.right;
    }
}
