// All four gravity corrections of 10^5 and of 10^6 locations through the session (five channels read, four
// written; the dates of a survey day of 2000 readings), beside the floor of the same work in the same run: the five
// channels read and four written through the session, and one direct tide call per location, the closed forms being
// cheap beside it. The fastest of 5 runs of each, taken turn about (the machine is shared). The goal: within 1.5 times
// the floor, and ten times the locations about ten times the time. The peak growth of resident memory of one run is
// reported too.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_gravtools [folder for the survey files]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "GravChannels.h"
#include "GravCorrection.h"
#include "kv/core/FileSession.h"
#include "kv/gravity/grav_reduce.h"
#include "kv/testing/peak_memory.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr int kRuns = 5;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string writeSurvey(const std::string& folder, long n)
{
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(0, 1);
    kvtest::SurveyFixture f;
    f.lines = {{"L1", n / 2}, {"L2", n - n / 2}};
    const char* names[] = {"Lat", "Long", "Elev", "Date", "Time", "Theor", "FreeAir", "Tidal", "Bouguer"};
    for (const char* name : names) {
        kvtest::FixtureChannel c;
        c.name = name;
        c.values.resize(static_cast<std::size_t>(n), 0.0);
        f.channels.push_back(c);
    }
    for (long k = 0; k < n; ++k) {
        f.channels[0].values[k] = -60 + 120 * u(rng);
        f.channels[1].values[k] = -180 + 360 * u(rng);
        f.channels[2].values[k] = 3000 * u(rng);
        // A survey day of 2000 readings (KV_BENCH_DISTINCT_DATES: a new day at every reading).
        const long day = std::getenv("KV_BENCH_DISTINCT_DATES") ? k : k / 2000;
        f.channels[3].values[k] = 2021 + (1 + day % 365) / 365.0;
        f.channels[4].values[k] = 24 * u(rng);
    }
    return f.Write(folder + "/gravtools-bench-" + std::to_string(n) + ".kvt");
}

kvgrav::GravCorrectionSettings settings()
{
    kvgrav::GravCorrectionSettings s;
    s.latitude = 0, s.longitude = 1, s.elevation = 2, s.date = 3, s.time = 4, s.gmtDifference = 5.5f;
    s.checked = {true, true, true, true};
    for (int a = 0; a < 4; ++a) s.outputs[a] = {false, 5 + a, "", ""};
    return s;
}

double tool(CFileSession& s, int only = -1)
{
    kvgrav::GravCorrectionSettings settings = ::settings();
    if (only >= 0)
        for (int a = 0; a < 4; ++a) settings.checked[a] = a == only;
    const double t0 = now();
    kvgrav::RunGravCorrection(s, settings);
    return now() - t0;
}

// The floor: the same reads and writes through the session, and one tide per location.
double floorRun(CFileSession& s)
{
    const double t0 = now();
    std::vector<std::vector<double>> in;
    for (int c = 0; c < 5; ++c) in.push_back(kvtools::ReadChannel(s, c));
    std::vector<double> out(in[0].size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        double tide = 0;
        Export_TIDAL(2021, 6, 1 + static_cast<int>(i % 28), static_cast<int>(in[4][i]), 30, in[0][i], in[1][i],
                     in[2][i], tide);
        out[i] = -tide;
    }
    for (int c = 5; c < 9; ++c) kvgrav::WriteWholeChannel(s, c, out);
    return now() - t0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    double toolBest[2] = {1e9, 1e9}, floorBest[2] = {1e9, 1e9};
    long memory[2] = {0, 0};
    const long sizes[2] = {100000, 1000000};
    for (int k = 0; k < 2; ++k) {
        std::string path = writeSurvey(folder, sizes[k]);
        CFileSession s;
        if (s.Open(OSM_OPEN, nullptr, path, 0) != 1) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        memory[k] = kvtest::PeakGrowthKb([&] { tool(s); });
        for (int run = 0; run < kRuns; ++run) {
            toolBest[k] = std::min(toolBest[k], tool(s));
            floorBest[k] = std::min(floorBest[k], floorRun(s));
        }
        if (std::getenv("KV_BENCH_EACH"))
            for (int a = 0; a < 4; ++a) std::printf("  correction %d alone: %.3f s\n", a, tool(s, a));
        s.changed = FALSE;
        std::filesystem::remove(path);
    }
    for (int k = 0; k < 2; ++k)
        std::printf("%8ld locations: corrections %.3f s, floor %.3f s, ratio %.2f, peak memory growth %ld kB\n",
                    sizes[k], toolBest[k], floorBest[k], toolBest[k] / floorBest[k], memory[k]);
    std::printf("10^6 over 10^5: corrections %.2f, floor %.2f\n", toolBest[1] / toolBest[0],
                floorBest[1] / floorBest[0]);
    return 0;
}
