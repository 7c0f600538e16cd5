// Gridding a survey beside the bare library calls it makes, in one run:
//   build/bin/kv_bench_grid_gridding [folder for the files]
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

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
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
