// Natural-neighbour gridding of three survey shapes at 10^5, 10^6 and 3 x 10^6 locations, to show how the time
// grows with the input:
// - long lines east-west: 100 straight lines of stations 1 m apart along x, 50 m between the lines; the gridding
//   sorts the points by x, so the stations go in across the lines, a hundred at a time;
// - long lines north-south: the same lines along y; sorted by x, every line goes in whole after the one before
//   (collinear, evenly spaced points: the shape whose gridding grew as about n^1.5 to n^2);
// - a survey: 200 lines 25 m apart, stations 5 m apart along each, a little jitter across.
// Each onto the grid the grid layout proposes for the lines (its own cell size and node counts, printed), median
// of the runs, with the load average at the start and the end of each size.
//   interp_long_lines_bench [sizes, default 100000,1000000,3000000] [runs, default 3] [shapes, default ew,ns,survey]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_field.h"
#include "kv/gridding/grid_layout.h"
#include "kv/interp/scatter_fit.h"

namespace {
struct Survey {
    std::vector<float> x, y, z, v;
    std::vector<long> lineStarts;
};

Survey longLines(long n, bool northSouth)
{
    Survey s;
    const long perLine = n / 100;
    for (int l = 0; l < 100; ++l)
        for (long k = 0; k < perLine; ++k) {
            if (k == 0) s.lineStarts.push_back(long(s.x.size()));
            if (northSouth)
                s.x.push_back(float(50 * l)), s.y.push_back(float(k));
            else
                s.x.push_back(float(k)), s.y.push_back(float(50 * l));
            s.v.push_back(float(kvbench::Field(double(k), 50.0 * l, double(perLine))));
        }
    s.z.assign(s.x.size(), 0.0f);
    return s;
}

Survey survey(long n)
{
    Survey s;
    const long perLine = n / 200;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    for (int l = 0; l < 200; ++l)
        for (long k = 0; k < perLine; ++k) {
            if (k == 0) s.lineStarts.push_back(long(s.x.size()));
            const float x = 5.0f * float(k), y = 25.0f * float(l) + jitter(rng);
            s.x.push_back(x), s.y.push_back(y);
            s.v.push_back(float(kvbench::Field(x, y, 5.0 * perLine)));
        }
    s.z.assign(s.x.size(), 0.0f);
    return s;
}

// The grid the layout proposes for the survey's lines.
OutputGrid proposed(const Survey& s)
{
    CProfileGeometry_dbl lines;
    for (std::size_t l = 0; l < s.lineStarts.size(); ++l) {
        const long first = s.lineStarts[l], end = l + 1 < s.lineStarts.size() ? s.lineStarts[l + 1] : long(s.x.size());
        double** points = new double*[std::size_t(end - first)];
        for (long k = first; k < end; ++k)
            points[k - first] = new double[3]{s.x[std::size_t(k)], s.y[std::size_t(k)], 0.0};
        lines.SetProfile(points, int(end - first), "");
    }
    CDataGridding_dbl layout(&lines, 20);
    layout.Initialize(0, 1);
    layout.AutoCalculGridCell();
    OutputGrid g{};
    layout.GetGridInOutputStruct(&g, 1);
    return g;
}

double grid(Survey s, const OutputGrid& proposal)
{
    OutputGrid g = proposal;
    const std::size_t nodes = std::size_t(g.nU) * std::size_t(g.nV);
    std::vector<float> level(nodes, 1.0f), out(nodes, 1e30f);
    int status = 0;
    const auto t0 = std::chrono::steady_clock::now();
    Interp_2D_3D_no_grad_remove(int(s.x.size()), s.x.data(), s.y.data(), s.z.data(), s.v.data(), 1, &g, level.data(),
                                out.data(), &status, nullptr);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 0) std::printf("  (status %d)\n", status);
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes{100000, 1000000, 3000000};
    if (argc > 1) {
        sizes.clear();
        std::stringstream in(argv[1]);
        for (std::string s; std::getline(in, s, ',');) sizes.push_back(std::atol(s.c_str()));
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    struct Shape {
        const char* name;
        Survey (*make)(long);
    };
    const std::vector<Shape> all = {{"ew",
                                     [](long n) {
                                         return longLines(n, false);
                                     }},
                                    {"ns",
                                     [](long n) {
                                         return longLines(n, true);
                                     }},
                                    {"survey", survey}};
    std::vector<Shape> shapes;
    {
        std::stringstream in(argc > 3 ? argv[3] : "ew,ns,survey");
        for (std::string s; std::getline(in, s, ',');)
            for (const Shape& sh : all)
                if (s == sh.name) shapes.push_back(sh);
    }
    std::printf("shapes: ew = long lines east-west, ns = long lines north-south, survey = 200 lines\n");
    std::vector<double> previous(shapes.size(), 0.0);
    long previousN = 0;
    for (long n : sizes) {
        double load[2] = {0, 0};
        getloadavg(load, 1);
        std::printf("%10ld locations, load %.1f\n", n, load[0]);
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const Survey s = shapes[k].make(n);
            const OutputGrid g = proposed(s);
            std::vector<double> times;
            for (int r = 0; r < runs; ++r) times.push_back(grid(s, g));
            const double t = median(times);
            std::printf("  %-7s grid %5d x %5d  median %8.3f s  (", shapes[k].name, g.nU, g.nV, t);
            for (std::size_t r = 0; r < times.size(); ++r) std::printf("%s%.3f", r ? " " : "", times[r]);
            std::printf(")");
            if (previousN)
                std::printf("  growth exponent %.2f", std::log(t / previous[k]) / std::log(double(n) / previousN));
            std::printf("\n");
            std::fflush(stdout);
            previous[k] = t;
        }
        getloadavg(load + 1, 1);
        std::printf("%10s load at the end %.1f\n", "", load[1]);
        previousN = n;
    }
    return 0;
}
