// Natural-neighbour gridding of survey-like data beside CGAL, on the same points in the same run:
//   - the tessellation build of the points (CGAL: Delaunay insertion of the same points),
//   - the grid loop per node (CGAL: natural-neighbour coordinates and Sibson's C1 interpolation per node, with a
//     locate hint from the previous node), on a band of nodes, and on the whole grid with one thread and all cores,
//   - the whole job through the entry point, one thread and all cores.
// Run by hand: build-*/bin/scatterfit_bench [--points=N] [--grid=G]   (defaults: 10^6 points, a 2000 x 2000 grid)
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Interpolation_traits_2.h>
#include <CGAL/interpolation_functions.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "inter3d.h"
#include "kv/interp/scatter_fit.h"
#include "tile4.h"

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using DT = CGAL::Delaunay_triangulation_2<K>;
using Point = K::Point_2;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a)
{
    return std::chrono::duration<double>(Clock::now() - a).count();
}

// Survey lines with jitter: lines along x, nearly parallel, in UTM-like coordinates.
struct Survey {
    std::vector<float> x, y, z, v;
    float xc = 0, yc = 0, extent = 0;
};

Survey MakeSurvey(int points)
{
    Survey s;
    const int lines = std::max(1, int(std::sqrt(points / 4.0)));
    const int per = points / lines;
    const float along = 5.0f, across = 20.0f;
    std::mt19937 rng(42);
    std::normal_distribution<float> jx(0.0f, 0.5f), jy(0.0f, 1.5f);
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < per; ++k) {
            const float x = along * k + jx(rng);
            const float y = across * l + 0.002f * k + 3.0f * std::sin(0.001f * k + l) + jy(rng);
            s.x.push_back(500000.0f + x);
            s.y.push_back(6100000.0f + y);
            s.z.push_back(0.0f);
            s.v.push_back(50.0f * std::sin(x * 0.002f) * std::cos(y * 0.0015f) + 0.01f * x);
        }
    s.extent = std::max(along * per, across * lines);
    s.xc = 500000.0f + along * per / 2;
    s.yc = 6100000.0f + across * lines / 2;
    return s;
}

struct Store {
    std::vector<float> cn = std::vector<float>(12), pt;
    std::vector<int> lcn = std::vector<int>(4), lpt, heap;
    tile4::Store s;
};

// The store as the grid driver builds it, on centred coordinates.
double BuildStore(const Survey& d, Store& st, float& lo, float& hi)
{
    const int n = int(d.x.size());
    st.pt.resize(2 * std::size_t(n));
    float m = 0;
    for (int i = 0; i < n; ++i) {
        st.pt[2 * std::size_t(i)] = d.x[std::size_t(i)] - d.xc;
        st.pt[2 * std::size_t(i) + 1] = d.y[std::size_t(i)] - d.yc;
        m = std::max({m, std::fabs(st.pt[2 * std::size_t(i)]), std::fabs(st.pt[2 * std::size_t(i) + 1])});
    }
    lo = -m * 1.01f, hi = m * 1.01f;
    st.lpt.resize(std::size_t(n));
    st.heap.resize(10 * std::size_t(n));
    tile4::Tile4Box(st.cn.data(), 4, lo, hi, lo, hi);
    st.s.CN = st.cn.data(), st.s.NCN = 4, st.s.LCN = st.lcn.data(), st.s.PT = st.pt.data(), st.s.NPT = n;
    st.s.LPT = st.lpt.data(), st.s.HEAP = st.heap.data(), st.s.LTOP = 10 * n, st.s.EPS = 1.0e-5f;
    tile4::WalkHint hint;
    const auto t = Clock::now();
    hint.Setup(lo, hi, lo, hi, n);
    const int status = tile4::Tile4Build(st.s, &hint);
    const double sec = Seconds(t);
    if (status != 0) std::printf("build status %d\n", status);
    return sec;
}

struct LoopTimes {
    double sec = 0;
    double cpu = 0;  // processor time of the whole process during the loop
    std::vector<float> z;
};

double ProcessCpu()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

LoopTimes GridLoop(Store& st, const std::vector<float>& val, int nu, int nv, float gx0, float gx1, float gy0, float gy1,
                   int threads)
{
    LoopTimes r;
    std::vector<float> sarea(1000), dsarea(2000), dxy(2000), dz(1000);
    tile4::NeighbourWork w;
    w.SAREA = sarea.data(), w.DSAREA = dsarea.data(), w.DXY = dxy.data(), w.DZ = dz.data(), w.NW = 1000;
    r.z.assign(std::size_t(nu) * nv, 0.0f);
    // As the plane driver runs it: values only, no derivative grids.
    tile4::GridLoop g;
    g.VAL = val.data(), g.ZGRID = r.z.data();
    g.LDZ = g.NU = nu, g.NV = nv, g.GXMIN = gx0, g.GXMAX = gx1, g.GYMIN = gy0, g.GYMAX = gy1, g.threads = threads;
    const auto t = Clock::now();
    const double c = ProcessCpu();
    const int status = tile4::Tile4GridInterp(st.s, w, g);
    r.sec = Seconds(t);
    r.cpu = ProcessCpu() - c;
    if (status != 0) std::printf("grid loop status %d\n", status);
    return r;
}

// CGAL per node over the same nodes: the positions the loop visits, column by column.
double CgalNodes(const DT& dt, const std::map<Point, K::FT, K::Less_xy_2>& values,
                 const std::map<Point, K::Vector_2, K::Less_xy_2>& grads, int nu, int nv, float gx0, float gx1,
                 float gy0, float gy1, double& checksum)
{
    const float DX = (gx1 - gx0) / float(nu), DY = (gy1 - gy0) / float(nv);
    std::vector<std::pair<Point, K::FT>> coords;
    DT::Face_handle hint;
    checksum = 0;
    const auto t = Clock::now();
    float x = gx0 - DX * 0.5f;
    for (int i = 0; i < nu; ++i) {
        x += DX;
        float y = gy0 - DY * 0.5f;
        for (int j = 0; j < nv; ++j) {
            y += DY;
            const Point p(x, y);
            coords.clear();
            hint = dt.locate(p, hint);
            auto res = CGAL::natural_neighbor_coordinates_2(dt, p, std::back_inserter(coords), hint);
            if (!res.third) continue;
            const auto c1 =
                CGAL::sibson_c1_interpolation(coords.begin(), coords.end(), res.second, p,
                                              CGAL::Data_access<std::map<Point, K::FT, K::Less_xy_2>>(values),
                                              CGAL::Data_access<std::map<Point, K::Vector_2, K::Less_xy_2>>(grads),
                                              CGAL::Interpolation_traits_2<K>());
            checksum += c1.first;
        }
    }
    return Seconds(t);
}

int Arg(int argc, char** argv, const char* name, int fallback)
{
    const std::string key = std::string("--") + name + "=";
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], key.c_str(), key.size()) == 0) return std::atoi(argv[k] + key.size());
    return fallback;
}
}  // namespace

int main(int argc, char** argv)
{
    const int points = Arg(argc, argv, "points", 1000000);
    const int G = Arg(argc, argv, "grid", 2000);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const Survey d = MakeSurvey(points);
    const int n = int(d.x.size());
    std::printf("%d survey points, %d x %d grid, %d cores\n\n", n, G, G, cores);

    // Tessellation build.
    Store st;
    float lo, hi;
    const double ours = BuildStore(d, st, lo, hi);
    std::vector<Point> cp;
    cp.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) cp.emplace_back(st.pt[2 * std::size_t(i)], st.pt[2 * std::size_t(i) + 1]);
    auto t = Clock::now();
    DT dt;
    dt.insert(cp.begin(), cp.end());
    const double cgalBuild = Seconds(t);
    std::printf("tessellation build      ours %8.3f s   CGAL Delaunay insert %8.3f s   ratio %.2f\n", ours, cgalBuild,
                ours / cgalBuild);

    // The grid loop: nodes covering the data, cells as the plane driver forms them.
    std::vector<float> val(static_cast<std::size_t>(n));
    float vsum = 0;
    for (float f : d.v) vsum += f;
    const float mean = vsum / float(n);
    std::map<Point, K::FT, K::Less_xy_2> values;
    std::map<Point, K::Vector_2, K::Less_xy_2> grads;
    for (int i = 0; i < n; ++i) {
        val[std::size_t(i)] = d.v[std::size_t(i)] - mean;
        values[cp[std::size_t(i)]] = val[std::size_t(i)];
        grads[cp[std::size_t(i)]] = K::Vector_2(0, 0);
    }
    const float half = d.extent / 2 * 0.98f, cell = 2 * half / float(G - 1);
    const float gx0 = -half - cell / 2, gx1 = half + cell / 2;

    // A band of nodes, for the per-node comparison with CGAL.
    const int band = std::max(1, G / 10);
    const float by0 = -cell * band / 2, by1 = cell * band / 2;
    const LoopTimes oursBand = GridLoop(st, val, G, band, gx0, gx1, by0, by1, 1);
    double checksum = 0;
    const double cgalBand = CgalNodes(dt, values, grads, G, band, gx0, gx1, by0, by1, checksum);
    const double nodesBand = double(G) * band;
    double diff = 0;
    {
        double s = 0;
        for (float f : oursBand.z) s += f;
        diff = std::fabs(s - checksum) / nodesBand;
    }
    std::printf("grid loop, band %dx%d  ours %8.3f us/node   CGAL NN + Sibson %8.3f us/node   ratio %.2f   (mean "
                "value difference %.2g)\n",
                G, band, 1e6 * oursBand.sec / nodesBand, 1e6 * cgalBand / nodesBand, oursBand.sec / cgalBand, diff);

    const LoopTimes one = GridLoop(st, val, G, G, gx0, gx1, gx0, gx1, 1);
    const LoopTimes all = GridLoop(st, val, G, G, gx0, gx1, gx0, gx1, cores);
    const bool same = std::memcmp(one.z.data(), all.z.data(), one.z.size() * sizeof(float)) == 0;
    const double nodes = double(G) * G;
    std::printf("grid loop, whole grid   1 thread %8.3f s (%.3f us/node)   %d threads %8.3f s   speed-up %.2f = %.2f x "
                "cores   output %s\n",
                one.sec, 1e6 * one.sec / nodes, cores, all.sec, one.sec / all.sec, one.sec / all.sec / cores,
                same ? "bit-identical" : "DIFFERENT");
    // On a machine shared with other work the wall-clock speed-up also measures the others' load; the processor
    // time shows what the parallel run itself spends beyond the single-thread one.
    std::printf("                        processor time 1 thread %8.3f s   %d threads %8.3f s   (work ratio %.2f)\n",
                one.cpu, cores, all.cpu, one.cpu / all.cpu);

    // End to end through the entry point.
    OutputGrid grid{-half, half, -half, half, d.xc, d.yc, 0.0f, G, G};
    std::vector<float> out1(std::size_t(G) * G, 1e30f), outN(out1);
    Survey copy = d;
    float level = 0;
    int status = -1;
    setenv("KV_NUMERIC_THREADS", "1", 1);
    t = Clock::now();
    double c = ProcessCpu();
    Interp_2D_3D_no_grad(n, copy.x.data(), copy.y.data(), copy.z.data(), copy.v.data(), 1, &grid, &level, out1.data(),
                         &status, nullptr);
    const double e1 = Seconds(t), c1 = ProcessCpu() - c;
    const int status1 = status;
    setenv("KV_NUMERIC_THREADS", std::to_string(cores).c_str(), 1);
    t = Clock::now();
    c = ProcessCpu();
    Interp_2D_3D_no_grad(n, copy.x.data(), copy.y.data(), copy.z.data(), copy.v.data(), 1, &grid, &level, outN.data(),
                         &status, nullptr);
    const double eN = Seconds(t), cN = ProcessCpu() - c;
    const bool sameOut = std::memcmp(out1.data(), outN.data(), out1.size() * sizeof(float)) == 0;
    std::printf("entry point, end to end 1 thread %8.3f s (status %d)   %d threads %8.3f s (status %d)   output %s\n",
                e1, status1, cores, eN, status, sameOut ? "bit-identical" : "DIFFERENT");
    std::printf("                        processor time 1 thread %8.3f s   %d threads %8.3f s\n", c1, cores, cN);
    return 0;
}
