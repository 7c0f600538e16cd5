// Drift correction of one line of 10^5 and of 10^6 records, 1 000 stations revisited at random, through the
// session (the line's channels read, loops built and evaluated, the drift written), the fastest of 7 runs of
// each, taken turn about (the machine is shared); the
// next reading of a station comes from an index, so the ten times longer line should take about ten times as
// long (the goal: at most 15 times).
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_drift [folder for the survey files]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DriftCorrectionDlg.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr int kStations = 1000, kRuns = 7;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

std::string writeSurvey(const std::string& folder, long n)
{
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_int_distribution<int> station(0, kStations - 1);
    kvtest::SurveyFixture f;
    f.lines = {{"L1", n}};
    kvtest::FixtureChannel ids, time, grav;
    ids.name = "Station";
    time.name = "Time";
    grav.name = "Grav";
    ids.dataType = time.dataType = grav.dataType = 1;
    for (long k = 0; k < n; ++k) {
        const int s = station(rng);
        ids.values.push_back(s);
        time.values.push_back(k * 0.01);
        grav.values.push_back(980000 + s * 0.37 + 0.002 * k * 0.01 + (k % 13) * 1e-4);
    }
    f.channels = {ids, time, grav};
    return f.Write(folder + "/drift-bench-" + std::to_string(n) + ".kvt");
}

// Seconds for one correction of the line, and the number of loops of the last run.
double correct(CFileSession& s, std::size_t& loops)
{
    CDriftCorrectionDlg dlg;
    dlg.m_session = &s;
    dlg.m_station = 0;
    dlg.m_stationType = DT_DOUBLE;
    dlg.m_reference = 1;
    dlg.m_data = 2;
    dlg.m_timeAndDate = 0;
    const double t0 = now();
    const std::vector<double> drift = dlg.LineDrift(0);
    s.WriteProfChanDataToFile(drift.data(), static_cast<long>(drift.size()), 3, 0, 0);
    const double t = now() - t0;
    loops = drift.size();
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const long sizes[2] = {100000, 1000000};
    std::vector<double> runs[2];
    CFileSession sessions[2];
    std::string paths[2];
    for (int k = 0; k < 2; ++k) {
        paths[k] = writeSurvey(folder, sizes[k]);
        std::string opened = paths[k];
        if (!sessions[k].Open(OSM_OPEN, nullptr, opened, 0)) {
            std::fprintf(stderr, "could not open %s\n", paths[k].c_str());
            return 1;
        }
        sessions[k].InsertColumn(3, DT_DOUBLE, "DriftCorr", "");
    }
    std::size_t records = 0;
    for (int r = 0; r < kRuns; ++r)
        for (int k = 0; k < 2; ++k) runs[k].push_back(correct(sessions[k], records));
    for (int k = 0; k < 2; ++k) {
        std::printf("drift correction, %ld records, %d stations: %.3f s (fastest of %d)\n", sizes[k], kStations,
                    fastest(runs[k]), kRuns);
        std::filesystem::remove(paths[k]);
    }
    const double ratio = fastest(runs[1]) / fastest(runs[0]);
    std::printf("ratio 10^6 / 10^5: %.1f (goal: at most 15)\n", ratio);
    return ratio <= 15 ? 0 : 1;
}
