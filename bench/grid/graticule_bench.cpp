// The latitude/longitude lines of a paint while the frame clips, beside as many bare projection calls, in one run:
//   build/bin/kv_bench_grid_graticule [folder for the files]
// A survey 60 km across in UTM zone 33 north, lines every minute of arc, a 1000 x 800 view: DrawCoordinateGrid
// (which rebuilds the lines first while clipping) beside the same number of bare forward conversions, nine of
// each in turns (medians of wall and CPU time, the median of the runs' ratios, the load average before and after);
// the rebuild alone, and pyproj's vectorised transform of as many points, are reported.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_program.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/projection/map_proj.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace {

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    kvtest::SurveyFixture f;
    std::vector<double> xs, ys, vs, lats, lons;
    for (int l = 0; l < 2; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), 50});
        for (int k = 0; k < 50; ++k) {
            const double lat = 45.0 + 0.54 * l, lon = 14.6 + 0.76 * k / 49;
            double x = 0, y = 0;
            LatLonToMap(0, 0, 1, lon, lat, 22, &x, &y);
            xs.push_back(x);
            ys.push_back(y);
            vs.push_back(k + l);
            lats.push_back(lat);
            lons.push_back(lon);
        }
    }
    f.channels = {kvtest::Numeric("X", xs), kvtest::Numeric("Y", ys), kvtest::Numeric("V", vs),
                  kvtest::Numeric("LAT", lats), kvtest::Numeric("LON", lons)};
    const std::string survey = f.Write(folder + "/kv-bench-graticule.kvt");
    std::unique_ptr<CKavrelApp> program;
    CKVGridView* view = gridbench::OpenGridView(program, survey, 2, true);
    if (!view) return 1;
    CFileSession* session = program->GetSessionList().front();
    CKVGridDoc* doc = view->m_pDoc;
    doc->SetLatLonChannels(3, 4);
    doc->m_dLatStep = doc->m_dLonStep = 1.0 / 60;
    doc->m_bShowLatLines = doc->m_bShowLonLines = TRUE;
    doc->BuildLatLonLines();
    doc->m_bClipToFrame = TRUE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 1000, 800);
    dc.SelectObject(&bitmap);
    const RECT client{0, 0, 1000, 800};
    view->RecalcMapLayout(&dc, nullptr, &client);
    const long long before = ProjectionCallCount();
    view->DrawCoordinateGrid(&dc);
    const long long calls = ProjectionCallCount() - before;
    std::vector<double> lat(static_cast<std::size_t>(calls)), lon(lat.size());
    for (std::size_t k = 0; k < lat.size(); ++k) {
        lat[k] = 44.9 + 0.7 * double(k % 1000) / 1000;
        lon[k] = 14.5 + 0.9 * double(k / 1000 % 1000) / 1000;
    }
    const auto bareCalls = [&] {
        double x, y;
        for (std::size_t k = 0; k < lat.size(); ++k)
            Export_DefenseFromLatLonToMerc(0, 0, 1, lon[k], lat[k], 22, &x, &y);
    };
    const double loadBefore = gridbench::LoadAverage();
    const gridbench::PairedMedians t = gridbench::MedianPair([&] { view->DrawCoordinateGrid(&dc); }, bareCalls, 9);
    const double rebuild = gridbench::MedianSeconds([&] { doc->BuildLatLonLines(); }, 9);
    const double loadAfter = gridbench::LoadAverage();
    const std::string points = folder + "/kv-bench-latlon.bin";
    {
        std::ofstream out(points, std::ios::binary);
        for (std::size_t k = 0; k < lat.size(); ++k) {
            const double row[2] = {lon[k], lat[k]};
            out.write(reinterpret_cast<const char*>(row), sizeof row);
        }
    }
    double pyproj = -1;
    const std::string command = std::string(KV_PYTHON) + " " + KV_GRATICULE_PEER + " " + points;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &pyproj) != 1) pyproj = -1;
        pclose(pipe);
    }
    std::printf("%zu latitude and %zu longitude lines, %lld conversions a paint\n", doc->m_latLines.size(),
                doc->m_lonLines.size(), calls);
    std::printf("paint %.4fs (the lines rebuilt in %.4fs)  bare calls %.4fs  ratio %.3f  cpu %.4fs / %.4fs = %.3f  "
                "load %.1f-%.1f  pyproj vectorised %.4fs\n",
                t.a.wall, rebuild, t.b.wall, t.ratio, t.a.cpu, t.b.cpu, t.a.cpu / t.b.cpu, loadBefore, loadAfter,
                pyproj);
    session->changed = FALSE;
    return 0;
}
