// Gridding a survey beside the bare library calls it makes, in one run:
//   build/bin/kv_bench_grid_gridding [folder for the files]
// or long north-south lines with the grid's own defaults (those the Grid Settings' Default button gives):
//   build/bin/kv_bench_grid_gridding folder lines [locations, default 1000000] [runs, default 3]
// 100 lines of stations 1 m apart, 50 m between the lines, at survey coordinates: the default geometry is printed
// and the grid object's Interpolate timed (median of the runs, with the load average before and after).
// 10^5 locations on 200 lines at survey coordinates, natural neighbour with the fast blanking, onto 250^2 and
// 1000^2 nodes: the grid object's Interpolate (collecting the locations, the reference point, the blanking, the
// interpolation, the node positions) beside the bare blanking and interpolation calls on arrays made beforehand;
// scipy's griddata (linear) on the same points and nodes is reported. The two are timed in turns, seven of each,
// after one of each: medians of wall time (and the median of the runs' ratios), medians of process CPU time, and
// the load average before and after.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"
#include "kv/gridding/blanking.h"
#include "kv/gridding/grid_layout.h"
#include "kv/gridding/leading_digits.h"
#include "kv/interp/scatter_fit.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"
#include "kv/ui/view.h"

namespace {
int LongLines(const std::string& folder, long locations, int runs)
{
    const double x0 = 355622.0, y0 = 6120377.0;
    const long perLine = std::max(2L, locations / 100);
    kvtest::SurveyFixture f;
    std::vector<double> xs, ys, vs;
    for (int l = 0; l < 100; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), int(perLine)});
        for (long k = 0; k < perLine; ++k) {
            const double x = x0 + 50.0 * l, y = y0 + double(k);
            xs.push_back(x);
            ys.push_back(y);
            vs.push_back(100 * std::sin((x - x0) / 700) * std::cos((y - y0) / 500) + 0.01 * (y - y0));
        }
    }
    f.channels = {kvtest::Numeric("X", xs), kvtest::Numeric("Y", ys), kvtest::Numeric("V", vs)};
    const std::string survey = f.Write(folder + "/kv-bench-long-lines.kvt");
    std::unique_ptr<CKavrelApp> program;
    CKVGridView* gridView = gridbench::OpenGridView(program, survey, 2, true);
    if (!gridView) return 1;
    CKVGridDoc* doc = gridView->m_pDoc;
    CKVGridding& g = *doc->m_pGridding;
    g.m_bDataChanged = TRUE;
    doc->UpdateGriddingDefaults();
    OutputGrid record{};
    g.m_pGeometry->GetGridInOutputStruct(&record, 1);
    std::printf("%zu locations on 100 north-south lines; defaults: method %d, blanking %d (fast %d, radius %.2f), "
                "grid %d x %d, cells %.3f x %.3f, angle %.1f\n",
                xs.size(), g.m_nMethod, int(g.m_bBlank), int(g.m_bFastBlanking), g.m_radius, record.nU, record.nV,
                g.m_pGeometry->GetDeltaX(), g.m_pGeometry->GetDeltaY(), record.angle);
    const HWND view = gridView->GetSafeHwnd();
    std::vector<double> times;
    const double loadBefore = gridbench::LoadAverage();
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        g.Interpolate(view);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::printf("  Interpolate %.3f s\n", times.back());
        std::fflush(stdout);
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.3f s, load %.1f-%.1f\n", times[times.size() / 2], loadBefore, gridbench::LoadAverage());
    program->GetSessionList().front()->changed = FALSE;
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    if (argc > 2 && std::string(argv[2]) == "lines")
        return LongLines(folder, argc > 3 ? std::atol(argv[3]) : 1000000,
                         argc > 4 ? std::max(1, std::atoi(argv[4])) : 3);
    const double x0 = 6350622.0, y0 = 5120377.0;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-3, 3);
    kvtest::SurveyFixture f;
    std::vector<double> xs, ys, vs;
    for (int l = 0; l < 200; ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), 500});
        for (int k = 0; k < 500; ++k) {
            const double x = x0 + 10.0 * k + jitter(random), y = y0 + 25.0 * l + jitter(random);
            xs.push_back(x);
            ys.push_back(y);
            vs.push_back(100 * std::sin((x - x0) / 700) * std::cos((y - y0) / 500) + 0.01 * (x - x0));
        }
    }
    f.channels = {kvtest::Numeric("X", xs), kvtest::Numeric("Y", ys), kvtest::Numeric("V", vs)};
    const std::string survey = f.Write(folder + "/kv-bench-gridding.kvt");
    std::unique_ptr<CKavrelApp> program;
    CKVGridView* gridView = gridbench::OpenGridView(program, survey, 2, true);
    if (!gridView) return 1;
    CFileSession* session = program->GetSessionList().front();
    CKVGridDoc* doc = gridView->m_pDoc;
    const HWND view = gridView->GetSafeHwnd();
    CKVGridding& g = *doc->m_pGridding;
    doc->UpdateGriddingDefaults();
    std::printf("%zu locations, radius %.2f\n", xs.size(), g.m_radius);
    std::printf("%-7s %12s %12s %8s %12s %12s %8s %13s %9s %16s\n", "nodes", "Interpolate", "bare calls", "ratio",
                "cpu ours", "cpu bare", "ratio", "page faults", "load", "scipy griddata");
    for (int n : {250, 1000}) {
        g.m_pGeometry->SetNU(n);
        g.m_pGeometry->SetNV(n);
        g.m_nMethod = 1;
        g.m_bBlank = TRUE;
        g.m_bFastBlanking = TRUE;
        const int runs = 7;
        const double loadBefore = gridbench::LoadAverage();

        // The same calls on arrays made beforehand.
        OutputGrid record{};
        g.m_pGeometry->GetGridInOutputStruct(&record, 1);
        const double cx = g.m_pGeometry->GetXCenter(), cy = g.m_pGeometry->GetYCenter();
        const double rx = kvgrid::RoundToLeadingDigits(cx), ry = kvgrid::RoundToLeadingDigits(cy);
        record.xCenter = static_cast<float>(cx - rx);
        record.yCenter = static_cast<float>(cy - ry);
        std::vector<float> px, py, pz(xs.size(), 0.0f), pv;
        std::vector<Point_dbl> points;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            px.push_back(static_cast<float>(xs[k] - rx));
            py.push_back(static_cast<float>(ys[k] - ry));
            pv.push_back(static_cast<float>(vs[k]));
            points.push_back({xs[k], ys[k]});
        }
        const std::size_t count = std::size_t(n) * std::size_t(n);
        std::vector<float> out(count), levels(count, 1.0f);
        std::vector<int> near(count);
        int found = 0;
        const float dU = (record.uMax - record.uMin) / float(n - 1), dV = (record.vMax - record.vMin) / float(n - 1);
        const auto bare = [&] {
            std::vector<Point_dbl> copy = points;
            int* list = near.data();
            found = 0;
            Find_Invalid_Data_LocusFastSplit(3, &copy, cx, cy, record.uMin, record.vMin, dU, dV, n, n,
                                             record.angle * 0.017453292522222223, g.m_radius, &list, &found, view);
            std::fill(out.begin(), out.end(), 1e30f);
            int status = 0;
            Interp_2D_3D_no_grad_remove(int(px.size()), px.data(), py.data(), pz.data(), pv.data(), 1, &record,
                                        levels.data(), out.data(), &status, view);
        };
        // One of each first, so that both start from arrays of the grid's size; then the two in turns.
        g.Interpolate(view);
        bare();
        const gridbench::PairedMedians t = gridbench::MedianPair([&] { g.Interpolate(view); }, bare, runs);
        const double loadAfter = gridbench::LoadAverage();
        // The grid's values are the bare calls' with the far nodes blanked.
        std::vector<char> kept(count, 0);
        for (int k = 0; k < found; ++k) kept[std::size_t(near[std::size_t(k)])] = 1;
        long differ = 0;
        for (std::size_t k = 0; k < count && doc->GetNodeCount() == long(count); ++k) {
            const float o = kept[k] ? out[k] : 1e30f;
            const double z = !std::isfinite(o) || std::fabs(o - 1e30f) < 1e-4f ? 1e30 : double(o);
            differ += std::memcmp(&z, &doc->m_pNodeZ[k], sizeof z) != 0;
        }
        if (doc->GetNodeCount() != long(count)) differ = long(count);
        if (differ) std::printf("the grid differs from the bare calls at %ld nodes\n", differ);

        // scipy on the same points and nodes.
        const std::string pointsFile = folder + "/kv-bench-points.bin", nodesFile = folder + "/kv-bench-nodes.bin";
        {
            std::ofstream p(pointsFile, std::ios::binary), q(nodesFile, std::ios::binary);
            for (std::size_t k = 0; k < xs.size(); ++k) {
                const double row[3] = {xs[k] - rx, ys[k] - ry, vs[k]};
                p.write(reinterpret_cast<const char*>(row), sizeof row);
            }
            for (long k = 0; k < doc->GetNodeCount(); ++k) {
                const double row[2] = {doc->m_pNodeX[k] - rx, doc->m_pNodeY[k] - ry};
                q.write(reinterpret_cast<const char*>(row), sizeof row);
            }
        }
        const std::string command = std::string(KV_PYTHON) + " " + KV_GRIDDING_PEER + " " + pointsFile + " " +
                                    nodesFile;
        double scipy = -1;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            if (std::fscanf(pipe, "%lf", &scipy) != 1) scipy = -1;
            pclose(pipe);
        }
        std::printf("%4d^2 %11.3fs %11.3fs %8.3f %11.3fs %11.3fs %8.3f %6.0f/%-6.0f %4.1f-%4.1f %15.3fs\n", n, t.a.wall,
                    t.b.wall, t.ratio, t.a.cpu, t.b.cpu, t.a.cpu / t.b.cpu, t.a.faults, t.b.faults, loadBefore,
                    loadAfter, scipy);
    }
    session->changed = FALSE;
    return 0;
}
