// The grid files and the node classes of the grid document over large grids, beside their peers in one run:
//   build/bin/kv_bench_grid_files [folder for the files]
// For 501^2 and 2001^2 nodes: the "G2.1" and Geosoft writers and readers beside numpy's tofile and fromfile of the
// same node blocks (the peers' reads making the same X, Y and Z arrays the readers make), the Surfer text writer beside
// gdal_translate -of GSAG from a raw VRT of the same values, and the clipping of the node range with equal-weight node
// classes beside numpy.sort of the node values. Median of five runs each side; the ratio ours / peer is printed with
// the goal (2, 1.5, 2).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/grid/KVGridding.h"

namespace {

double median(const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const auto from = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    }
    return kvbench::median(t);
}

std::map<std::string, double> peers(const std::string& folder, int n)
{
    const std::string command = std::string(KV_PYTHON) + " " + KV_GRID_PEER_BENCH + " " + folder + " " +
                                std::to_string(n) + " " + std::to_string(n);
    std::map<std::string, double> out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char name[64];
    double seconds;
    while (std::fscanf(p, "%63s %lf", name, &seconds) == 2) out[name] = seconds;
    ::pclose(p);
    return out;
}

void report(const char* what, double ours, double peer, double goal, bool& met)
{
    const double ratio = peer > 0 ? ours / peer : 0;
    const bool ok = peer > 0 && ratio <= goal;
    met = met && ok;
    std::printf("  %-28s ours %8.3f s  peer %8.3f s  ratio %5.2f (goal %.1f) %s\n", what, ours, peer, ratio, goal,
                ok ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv)
{
    // The document reaches the program's windowing layer: no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bool met = true;
    for (int n : {501, 2001}) {
        const long count = static_cast<long>(n) * n;
        std::printf("%d x %d nodes\n", n, n);
        CKVGridDoc doc;
        auto* x = new double[count];
        auto* y = new double[count];
        auto* z = new double[count];
        for (long k = 0; k < count; ++k) {
            x[k] = static_cast<double>(k % n);
            y[k] = static_cast<double>(k / n);
            z[k] = std::sin(k * 0.001) * 1000.0;
        }
        doc.SetNodes(std::unique_ptr<double[]>(x), std::unique_ptr<double[]>(y), std::unique_ptr<double[]>(z), count);
        doc.m_pGridding = std::make_unique<CKVGridding>(&doc);
        doc.m_pGridding->SetGridFromFile(0, n - 1, 0, n - 1, n, n, 0, 0, 0, 0);
        doc.m_bHasGrid = TRUE;
        doc.m_dValueMin = -1000;
        doc.m_dValueMax = 1000;
        const std::string tgq = folder + "/bench.tgq", grd = folder + "/bench.grd", txt = folder + "/bench-s.grd";
        const double tgqWrite = median([&] { doc.WriteTGQFile(tgq.c_str()); });
        const double tgqRead = median([&] { doc.ReadTGQFile(tgq.c_str()); });
        const double geoWrite = median([&] { doc.WriteGeosoftFile(grd.c_str()); });
        const double geoRead = median([&] { doc.ReadGeosoftFile(grd.c_str()); });
        const double surfer = median([&] { doc.WriteSurferFile(txt.c_str()); });
        const double classes = median([&] {
            double min = -1000, max = 1000;
            doc.ClipNodeValueRange(min, max);
            doc.ComputeNodeClasses(min, max, 1);
        });
        const auto p = peers(folder, n);
        const auto at = [&](const char* name) {
            const auto it = p.find(name);
            return it == p.end() ? 0.0 : it->second;
        };
        report("G2.1 write", tgqWrite, at("numpy_tgq_write"), 2, met);
        report("G2.1 read", tgqRead, at("numpy_tgq_read"), 2, met);
        report("Geosoft write", geoWrite, at("numpy_geosoft_write"), 2, met);
        report("Geosoft read", geoRead, at("numpy_geosoft_read"), 2, met);
        report("Surfer write", surfer, at("gdal_surfer_write"), 1.5, met);
        report("clip + equal-weight classes", classes, at("numpy_sort"), 2, met);
    }
    return met ? 0 : 1;
}
