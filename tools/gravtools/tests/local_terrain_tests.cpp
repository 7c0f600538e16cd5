// The local terrain correction: station identifiers matched between the open file and the correctional points
// file, the innermost zone of a cone against its closed form, and the stations and points that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GravToolsIds.h"
#include "LocalTerrain.h"
#include "LocalTerrainCorrectionDlg.h"
#include "TerrainCorrectionDlg.h"
#include "grav_fixture.h"
#include "kv/core/KVFileUtil.h"
#include "kv/gravtools/GravTools.h"
#include "kv/testing/ui_driver.h"
#include "oracle.h"
#include "terrain_fixture.h"

using gravtest::M;
using gravtest::Numeric;
using gravtest::Text;

namespace {

using Groups = std::vector<kvgrav::StationPointGroup>;

std::vector<std::pair<long, std::vector<long>>> Flat(const Groups& groups)
{
    std::vector<std::pair<long, std::vector<long>>> out;
    for (const auto& g : groups) out.push_back({g.station, g.points});
    return out;
}

struct PointsFile {
    explicit PointsFile(const kvtest::SurveyFixture& f, const std::string& name = "points.kvt")
    {
        path = f.Write(kvtest::TestPath(name));
        ok = file.SetFileName(path, SVY_READ_ONLY, nullptr) != 0;
        EXPECT_TRUE(ok);
    }
    ~PointsFile() { file.CloseCurFile(); }
    std::string path;
    bool ok = false;
    CKVFileUtil file;
};

// The points of each station on the rim of its cone: id, easting, northing, elevation.
kvtest::SurveyFixture RimFixture(const std::vector<double>& ids, const std::vector<double>& sx,
                                 const std::vector<double>& sy, double base, double r1, double h)
{
    std::vector<double> id, x, y, z, px, py, pz;
    terraintest::RimPoints(r1, h, px, py, pz);
    for (std::size_t s = 0; s < ids.size(); ++s)
        for (std::size_t k = 0; k < px.size(); ++k) {
            id.push_back(ids[s]);
            x.push_back(sx[s] + px[k]);
            y.push_back(sy[s] + py[k]);
            z.push_back(base + pz[k]);
        }
    kvtest::SurveyFixture f;
    f.lines = {{"P", static_cast<long>(id.size())}};
    f.channels = {Numeric("Station", id), Numeric("X", x), Numeric("Y", y), Numeric("Elevation", z)};
    return f;
}

}  // namespace

TEST(LocalTerrain, IdentifiersMatch)
{
    const struct {
        const char* what;
        std::vector<double> stations, points;
        std::vector<std::pair<long, std::vector<long>>> groups;
    } numeric[] = {
        {"within 1e-5", {12.000001}, {12.000004}, {{0, {0}}}},
        {"2e-5 apart", {12.00001}, {12.00003}, {}},
        {"missing matches nothing", {M, 3}, {M, 3, M}, {{1, {1}}}},
        {"no number matches nothing", {std::nan("")}, {std::nan("")}, {}},
        {"groups in the order of their first point", {1, 2, 3}, {3, 1, 3, 2, 1}, {{2, {0, 2}}, {0, {1, 4}}, {1, {3}}}},
        {"an identifier at two locations", {5, 6, 5}, {5, 5}, {{0, {0, 1}}, {2, {0, 1}}}},
        {"integers read as doubles", {7, 8}, {8.000004}, {{1, {0}}}},
    };
    for (const auto& c : numeric) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flat(kvgrav::MatchNumericIds(c.stations, c.points)), c.groups);
    }
    const struct {
        const char* what;
        std::vector<std::string> stations, points;
        std::vector<std::pair<long, std::vector<long>>> groups;
    } text[] = {
        {"width 4 against width 8", {"ST01    ", "ST02    "}, {"ST02", "ST01", "ST0 "}, {{1, {0}}, {0, {1}}}},
        {"width 8 against width 4", {"ST01"}, {"ST01    "}, {{0, {0}}}},
        {"blanks match nothing", {"    ", "A   "}, {"    ", "A"}, {{1, {1}}}},
        {"case counts", {"st01"}, {"ST01"}, {}},
    };
    for (const auto& c : text) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flat(kvgrav::MatchTextIds(c.stations, c.points)), c.groups);
    }
}

// Rings of points around a station against the fan of prisms integrated by scipy: ground below the station's
// level adds as ground above it does, so a saw-tooth ring whose heights alternate about the station counts each
// tooth with its own magnitude (it does not cancel), and one-sided rings give what they always gave.
TEST(LocalTerrain, RingsAboveAndBelowTheStationMeetTheFanIntegral)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> radius(40, 60), height(2, 9);
    const struct {
        const char* what;
        std::function<double(int)> r, h;
    } rings[] = {
        {"saw-tooth +5 / -5", [](int) { return 50.0; },
         [](int k) {
             return k % 2 ? -5.0 : 5.0;
         }},
        {"all +5", [](int) { return 50.0; },
         [](int) {
             return 5.0;
         }},
        {"all -5", [](int) { return 50.0; },
         [](int) {
             return -5.0;
         }},
        {"uneven teeth", [&](int) { return radius(random); },
         [&](int k) {
             return (k % 2 ? -1 : 1) * height(random);
         }},
        {"a hill and a hollow", [](int) { return 30.0; },
         [](int k) {
             return 12 * std::sin(k * 10 * 3.14159265358979 / 180);
         }},
        {"one-sided, uneven", [&](int) { return radius(random); },
         [&](int) {
             return height(random);
         }},
    };
    std::vector<std::string> rows;
    std::vector<double> ours;
    for (const auto& ring : rings) {
        std::vector<double> x, y, z;
        std::string row = "2.67";
        for (int k = 0; k < 36; ++k) {
            const double a = k * 10 * 3.14159265358979323846 / 180, r = ring.r(k), h = ring.h(k);
            x.push_back(r * std::cos(a)), y.push_back(r * std::sin(a)), z.push_back(h);
            char point[96];
            std::snprintf(point, sizeof point, " %.17g %.17g %.17g", x.back(), y.back(), z.back());
            row += point;
        }
        rows.push_back(row);
        std::vector<double> d(x.size(), 2.67);
        double c = 0;
        Export_CalculateInnerMostTerrainCorrection(36, x.data(), y.data(), z.data(), d.data(), c);
        ours.push_back(c);
    }
    const auto expected = gravtest::Oracle("fan", rows);
    ASSERT_EQ(expected.size(), ours.size());
    for (std::size_t k = 0; k < ours.size(); ++k) {
        SCOPED_TRACE(rings[k].what);
        ASSERT_EQ(expected[k].size(), 1u);
        EXPECT_NEAR(ours[k], expected[k][0], 1e-7 * expected[k][0]);
    }
    // The saw-tooth is no smaller than a tenth of the one-sided ring of the same height.
    EXPECT_GT(ours[0], 0.1 * ours[1]);
    EXPECT_NEAR(ours[1], ours[2], 1e-12 * ours[1]);
}

// Each station's 360 points on the rim of its cone give the cone's closed form; stations and points that
// cannot be used are missing or left out; the fewer-than-3 warning comes once.
TEST(LocalTerrain, ConesMissingValuesAndWarnings)
{
    const double r1 = 100, h = 50, base = 200;
    kvtest::SurveyFixture points = RimFixture({1, 2, 3}, {500000, 500300, 500600}, {4000000, 4000000, 4000000}, base,
                                              r1, h);
    // Station 4 gets two points, station 5 one; a point of station 2 loses its height (left out, so the sum barely
    // moves), one of station 3 its easting.
    auto add = [&](double id, double x, double y, double z) {
        points.channels[0].values.push_back(id);
        points.channels[1].values.push_back(x);
        points.channels[2].values.push_back(y);
        points.channels[3].values.push_back(z);
        ++points.lines[0].count;
    };
    add(4, 1, 1, 1), add(4, 2, 1, 1), add(5, 1, 2, 1), add(99, 0, 0, 0);
    points.channels[3].values[360 + 10] = M;
    points.channels[1].values[720 + 20] = M;
    PointsFile p(points);

    kvtest::SurveyFixture data;
    data.lines = {{"L1", 7}};
    data.channels = {Numeric("Station", {1, 2, 3, 4, 5, 6, 2}), Numeric("X", {500000, 500300, 500600, 0, 0, 0, M}),
                     Numeric("Y", {4000000, 4000000, 4000000, 0, 0, 0, 4000000}),
                     Numeric("Elevation", {base, base, base, 0, 0, 0, base})};
    gravtest::Opened o(data);
    kvgrav::LocalTerrainSettings s;
    s.dataStation = 0, s.dataX = 1, s.dataY = 2, s.dataZ = 3;
    s.pointStation = 0, s.pointX = 1, s.pointY = 2, s.pointZ = 3;
    kvtest::Responder r;
    r.Expect("There are stations with less then 3 correctional points in respective file.\nCorrection result will be "
             "set to 0.",
             IDOK);
    const auto result = kvgrav::RunLocalTerrain(o.s, p.file, s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(result.missing, 1);
    const auto v = gravtest::Values(o.s, result.output);
    ASSERT_EQ(v.size(), 7u);
    const double cone = terraintest::Cone(r1, h);
    for (int k : {0, 1, 2}) EXPECT_NEAR(v[k], cone, 0.01 * cone) << k;
    EXPECT_NEAR(v[1], v[0], 1e-3 * cone);
    EXPECT_NEAR(v[2], v[0], 1e-3 * cone);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[5], 0);
    // Station 2 a second time, without an easting: missing, not 0.
    EXPECT_EQ(v[6], M);
    o.s.changed = FALSE;
}

// Text identifiers of the open file are read one per location (the text block holds width bytes a location), so
// that only the file's own stations are matched against the points.
TEST(LocalTerrain, TextIdentifiersOfTheOpenFile)
{
    const double r1 = 100, h = 50, base = 200;
    kvtest::SurveyFixture points = RimFixture({1, 2}, {500000, 500300}, {4000000, 4000000}, base, r1, h);
    std::vector<std::string> names;
    for (double id : points.channels[0].values) names.push_back(id == 1 ? "ST01" : "ST02");
    points.channels[0] = Text("Name", 8, names);
    PointsFile p(points);

    kvtest::SurveyFixture data;
    data.lines = {{"L1", 3}};
    data.channels = {Text("Station", 8, {"ST02", "ST01", "ST09"}), Numeric("X", {500300, 500000, 0}),
                     Numeric("Y", {4000000, 4000000, 0}), Numeric("Elevation", {base, base, 0})};
    gravtest::Opened o(data);
    const auto ids = kvgrav::ReadTexts(o.s, 0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].substr(0, 4), "ST02");
    EXPECT_EQ(ids[2].substr(0, 4), "ST09");

    kvgrav::LocalTerrainSettings s;
    s.dataStation = 0, s.dataX = 1, s.dataY = 2, s.dataZ = 3;
    s.pointStation = 0, s.pointX = 1, s.pointY = 2, s.pointZ = 3;
    // The station without points is left at 0, without the warning of stations with too few.
    kvtest::Responder r;
    const auto result = kvgrav::RunLocalTerrain(o.s, p.file, s);
    ASSERT_EQ(result.status, KVToolStatus::Done);
    EXPECT_TRUE(r.Done());
    const auto v = gravtest::Values(o.s, result.output);
    ASSERT_EQ(v.size(), 3u);
    const double cone = terraintest::Cone(r1, h);
    EXPECT_NEAR(v[0], cone, 0.01 * cone);
    EXPECT_NEAR(v[1], cone, 0.01 * cone);
    EXPECT_EQ(v[2], 0);
    o.s.changed = FALSE;
}

TEST(LocalTerrain, RunsThatStopBeforeWriting)
{
    kvtest::SurveyFixture points;
    points.lines = {{"P", 3}};
    points.channels = {Text("Name", 4, {"A", "A", "A"}), Numeric("Id", {9, 9, 9}), Numeric("X", {1, 2, 3}),
                       Numeric("Y", {1, 2, 1}), Numeric("Z", {1, 1, 1})};
    PointsFile p(points);
    kvtest::SurveyFixture data;
    data.lines = {{"L1", 2}};
    data.channels = {Numeric("Station", {1, 2}), Numeric("X", {0, 0}), Numeric("Y", {0, 0}),
                     Numeric("Elevation", {0, 0}), Numeric("Floats", {0, 0}, 0)};
    const struct {
        const char* what;
        int pointStation;
        kvgrav::OutputChoice output;
        std::vector<std::pair<std::string, int>> messages;
        int channelsAfter;
    } cases[] = {
        {"text against numbers",
         0,
         {},
         {{"StationID channels have different data type.\nCorrection could not be done.", IDOK}},
         6},
        {"nothing matches", 1, {}, {{"StationID values are not matched", IDOK}}, 6},
        {"overwrite without a channel", 1, {false, -1, "", ""}, {{"Set Output Channel", IDOK}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gravtest::Opened o(data);
        kvgrav::LocalTerrainSettings s;
        s.dataStation = 0, s.dataX = 1, s.dataY = 2, s.dataZ = 3;
        s.pointStation = c.pointStation, s.pointX = 2, s.pointY = 3, s.pointZ = 4;
        s.output = c.output;
        kvtest::Responder r;
        for (const auto& [text, answer] : c.messages) r.Expect(text, answer);
        EXPECT_EQ(kvgrav::RunLocalTerrain(o.s, p.file, s).status, KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(o.s.GetChannelNumber(), c.channelsAfter);
        if (c.channelsAfter == 6) EXPECT_EQ(gravtest::Values(o.s, 5), (std::vector<double>{M, M}));
        o.s.changed = FALSE;
    }
}

// An output channel that is not of doubles: the dialog asks, captioned "Data type mismatch", before the run; No
// leaves everything as it was, Yes goes on to the run.
TEST(LocalTerrainDialog, AnOutputOfAnotherTypeIsAskedFirst)
{
    kvtest::SurveyFixture points;
    points.lines = {{"P", 3}};
    points.channels = {Numeric("Id", {9, 9, 9}), Numeric("X", {1, 2, 3}), Numeric("Y", {1, 2, 1}),
                       Numeric("Elevation", {1, 1, 1})};
    const std::string pointsPath = points.Write(kvtest::TestPath("typed-points.kvt"));
    kvtest::SurveyFixture data;
    data.lines = {{"L1", 2}};
    data.channels = {Numeric("Station", {1, 2}), Numeric("X", {0, 0}), Numeric("Y", {0, 0}),
                     Numeric("Elevation", {0, 0}), Numeric("Floats", {4, 5}, 0)};
    gravtest::Opened o(data);
    const std::string question =
        "Data type of Output Channel is not Double Float. Possible loss of data precision.\nContinue?";
    kvtest::Responder r;
    r.ExpectDialog<CLocalTerrainCorrectionDlg>(IDD_LOCAL_TERRAIN, [&](CLocalTerrainCorrectionDlg& d) -> std::intptr_t {
        EXPECT_TRUE(d.OpenPoints(pointsPath));
        kvtest::ClickItem(&d, IDC_LT_OVERWRITE);
        d.m_output.SetCurSel(kvgrav::ItemOfChannel(d.m_output, 4));
        {
            kvtest::Responder asked;
            asked.Expect(question, IDNO);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(asked.Done());
            const auto seen = asked.SeenPrompts();
            EXPECT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen.empty() ? "" : seen[0].caption, "Data type mismatch");
            EXPECT_EQ(seen.empty() ? 0u : seen[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
        }
        EXPECT_FALSE(d.RunFinished());
        {
            kvtest::Responder asked;
            asked.Expect(question, IDYES);
            asked.Expect("StationID values are not matched", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(asked.Done());
        }
        return IDCANCEL;
    });
    CLocalTerrainCorrectionDlg d(&o.s, nullptr);
    d.DoModal();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(o.s.GetChannelNumber(), 5);
    EXPECT_EQ(gravtest::Values(o.s, 4), (std::vector<double>{4, 5}));
}

// The dialog: the correctional lists open with the file, the session's own file is refused, a run through the
// buttons writes Local_Terrain and the entry reports it.
TEST(LocalTerrainDialog, OpensPointsRunsAndReports)
{
    const double r1 = 100, h = 50, base = 200;
    kvtest::SurveyFixture points = RimFixture({1}, {500000}, {4000000}, base, r1, h);
    const std::string pointsPath = points.Write(kvtest::TestPath("rim.kvt"));
    kvtest::SurveyFixture data;
    data.lines = {{"L1", 2}};
    data.channels = {Text("Station", 8, {"1", "2"}), Numeric("Station_No", {1, 2}), Numeric("UTM_X", {500000, 0}),
                     Numeric("UTM_Y", {4000000, 0}), Numeric("ELEV", {base, 0})};
    gravtest::Opened o(data);
    int channel = -7;
    kvtest::Responder r;
    r.ExpectDialog<CLocalTerrainCorrectionDlg>(IDD_LOCAL_TERRAIN, [&](CLocalTerrainCorrectionDlg& d) -> std::intptr_t {
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_LT_POINT_X)->IsWindowEnabled());
        EXPECT_EQ(kvgrav::SelectedText(d.m_station), "Station");
        {
            kvtest::Responder says;
            says.Expect("Correctional data file could not be open", IDOK);
            EXPECT_FALSE(d.OpenPoints(o.path));
        }
        // A points file cut short is refused.
        kvtest::SurveyFixture cut = points;
        cut.cutData = 20;
        const std::string cutPath = cut.Write(kvtest::TestPath("cut.kvt"));
        {
            kvtest::Responder says;
            says.Expect("Correctional data file could not be open", IDOK);
            EXPECT_FALSE(d.OpenPoints(cutPath));
        }
        // The numeric identifier, so the points file's numeric Station is pre-selected there.
        d.m_station.SetCurSel(1);
        {
            kvtest::Responder files;
            files.ExpectOpenFile({pointsPath});
            kvtest::ClickItem(&d, IDC_LT_BROWSE);
        }
        EXPECT_TRUE(d.PointsOpen());
        EXPECT_TRUE(d.GetDlgItem(IDC_LT_POINT_X)->IsWindowEnabled());
        EXPECT_EQ(kvgrav::SelectedText(d.m_pointStation), "Station");
        EXPECT_EQ(kvgrav::SelectedText(d.m_pointElevation), "Elevation");
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        kvtest::Responder done;
        done.Expect("Done!", IDOK);
        kvtest::ClickItem(&d, IDOK);
        EXPECT_TRUE(done.Done());
        EXPECT_TRUE(d.RunFinished());
        // The lists are filled again and keep their choices.
        EXPECT_EQ(kvgrav::SelectedText(d.m_station), "Station_No");
        EXPECT_EQ(kvgrav::SelectedText(d.m_x), "UTM_X");
        return IDCANCEL;
    });
    EXPECT_EQ(LocalGravityTerrainCorrection(&o.s, nullptr, &channel), 1);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(channel, 5);
    EXPECT_EQ(o.s.GetChannelName(5), "Local_Terrain");
    const auto v = gravtest::Values(o.s, 5);
    EXPECT_NEAR(v[0], terraintest::Cone(r1, h), 0.01 * terraintest::Cone(r1, h));
    EXPECT_EQ(v[1], 0);
    o.s.changed = FALSE;
}

// Both terrain dialogs as a user runs them, on 25 stations anywhere in their 50 m cells: the regional correction
// over one grid file in which every station sits in a cone of 200 m that rises by 20, 100 or 500 m to a plateau
// (the stations 4200 m apart, so that no ring of 2000 m reaches another station's ground), and the local
// correction from the 360 points on each cone's rim. Each station's two values together meet the closed form of
// its ground within 0.25 %, the accuracy of a ring on cells of a quarter of the inner radius.
TEST(TerrainDialogs, RegionalAndLocalValuesMeetTheClosedForm)
{
    const double cell = 50, r1 = 200, r2 = 2000, base = 100, spacing = 4200;
    const double rises[] = {20, 100, 500};
    const int count = 25;
    std::mt19937 random(25);
    std::uniform_real_distribution<double> inCell(0.0, 1.0);
    std::vector<double> ids, sx, sy, h;
    for (int k = 0; k < count; ++k) {
        ids.push_back(k + 1);
        sx.push_back(500000 + spacing * (k % 5) + inCell(random) * cell);
        sy.push_back(4000000 + spacing * (k / 5) + inCell(random) * cell);
        h.push_back(rises[k % 3]);
    }
    // The ground: each node belongs to its nearest station's cone and plateau.
    kvgrav::TerrainGrid g;
    const double reach = r2 + 4 * cell;
    g.xMin = std::floor((500000 - reach) / cell) * cell;
    g.yMin = std::floor((4000000 - reach) / cell) * cell;
    g.nU = g.nV = static_cast<int>(std::ceil((4 * spacing + 2 * reach + cell) / cell)) + 1;
    g.xMax = g.xMin + (g.nU - 1) * cell;
    g.yMax = g.yMin + (g.nV - 1) * cell;
    g.elevations.resize(static_cast<std::size_t>(g.nU) * g.nV);
    for (int j = 0; j < g.nV; ++j)
        for (int i = 0; i < g.nU; ++i) {
            const double x = g.xMin + i * cell, y = g.yMin + j * cell;
            int nearest = 0;
            for (int k = 1; k < count; ++k)
                if (std::hypot(x - sx[k], y - sy[k]) < std::hypot(x - sx[nearest], y - sy[nearest])) nearest = k;
            const double d = std::hypot(x - sx[nearest], y - sy[nearest]);
            g.elevations[i + static_cast<std::size_t>(g.nU) * j] = base + h[nearest] * std::min(d / r1, 1.0);
        }
    const std::string gridPath = terraintest::SaveGrid(g, kvtest::TestPath("cones.tgq"));
    // The rim points of each station, at its own rise.
    kvtest::SurveyFixture rim = RimFixture({ids[0]}, {sx[0]}, {sy[0]}, base, r1, h[0]);
    for (int k = 1; k < count; ++k) {
        const kvtest::SurveyFixture more = RimFixture({ids[k]}, {sx[k]}, {sy[k]}, base, r1, h[k]);
        for (std::size_t c = 0; c < rim.channels.size(); ++c)
            rim.channels[c].values.insert(rim.channels[c].values.end(), more.channels[c].values.begin(),
                                          more.channels[c].values.end());
        rim.lines[0].count += more.lines[0].count;
    }
    const std::string pointsPath = rim.Write(kvtest::TestPath("rims.kvt"));

    kvtest::SurveyFixture data;
    data.lines = {{"L1", count}};
    data.channels = {Numeric("Station", ids), Numeric("UTM_X", sx), Numeric("UTM_Y", sy),
                     Numeric("ELEV", std::vector<double>(count, base))};
    gravtest::Opened o(data);

    int regional = -1, local = -1;
    {
        kvtest::Responder r;
        r.ExpectDialog<CTerrainCorrectionDlg>(IDD_TERRAIN_CORRECTION, [&](CTerrainCorrectionDlg& d) -> std::intptr_t {
            d.SetDlgItemText(IDC_TC_INNER, "200");
            d.SetDlgItemText(IDC_TC_OUTER, "2000");
            EXPECT_TRUE(d.LoadGrid(gridPath));
            kvtest::Responder done;
            done.Expect("Done!", IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(KVPumpUntil([&] { return d.RunFinished(); }, 60000));
            EXPECT_TRUE(done.Done());
            return IDCANCEL;
        });
        EXPECT_EQ(GravityTerrainCorrection(&o.s, nullptr, &regional), 1);
        EXPECT_TRUE(r.Done());
    }
    {
        kvtest::Responder r;
        r.ExpectDialog<CLocalTerrainCorrectionDlg>(IDD_LOCAL_TERRAIN,
                                                   [&](CLocalTerrainCorrectionDlg& d) -> std::intptr_t {
                                                       kvtest::Responder files;
                                                       files.ExpectOpenFile({pointsPath});
                                                       kvtest::ClickItem(&d, IDC_LT_BROWSE);
                                                       EXPECT_TRUE(d.PointsOpen());
                                                       kvtest::Responder done;
                                                       done.Expect("Done!", IDOK);
                                                       kvtest::ClickItem(&d, IDOK);
                                                       EXPECT_TRUE(done.Done());
                                                       return IDCANCEL;
                                                   });
        EXPECT_EQ(LocalGravityTerrainCorrection(&o.s, nullptr, &local), 1);
        EXPECT_TRUE(r.Done());
    }
    ASSERT_GE(regional, 0);
    ASSERT_GE(local, 0);
    const std::vector<double> ring = gravtest::Values(o.s, regional), zone = gravtest::Values(o.s, local);
    ASSERT_EQ(ring.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(zone.size(), static_cast<std::size_t>(count));
    double worst = 0;
    for (int k = 0; k < count; ++k) {
        const double closed = terraintest::ClosedForm(r1, r2, h[k]);
        EXPECT_NEAR(ring[k] + zone[k], closed, 0.0025 * closed) << "station " << k + 1 << " rise " << h[k];
        worst = std::max(worst, std::fabs(ring[k] + zone[k] - closed) / closed);
    }
    std::printf("25 stations on 50 m cells: the two dialogs' sum is at most %.3f %% off the closed form\n",
                100 * worst);
    o.s.changed = FALSE;
}
