// Binning of one channel of 10^7 records (sampled at 1 kHz, a 10 Hz base frequency, 64 windows) against the time
// it takes to read the channels it reads (the fiducial and the channel, with FillDblArrTotalChanData) and to append
// a block of the result's size with WriteHuge, in the same run; the fastest of 3 runs of each, taken turn about
// (the machine is shared). The goal: binning within 3 times the reading and writing.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_binning [folder for the survey files]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataBinning.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr long kRecords = 10000000;
constexpr int kRuns = 3, kWindows = 64;
constexpr float kFrequency = 10.0f;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string writeSurvey(const std::string& folder)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", kRecords}};
    kvtest::FixtureChannel time, mag;
    time.name = "Time_fid";
    mag.name = "Mag";
    time.values.resize(kRecords);
    mag.values.resize(kRecords);
    for (long k = 0; k < kRecords; ++k) {
        time.values[k] = k * 0.001;
        mag.values[k] = 48000 + 30 * std::sin(k * 0.0628) + (k % 17) * 0.01;
    }
    f.channels = {time, mag};
    return f.Write(folder + "/binning-bench.kvt");
}

// Reading what the binning reads and writing a block of the result's size.
double baseline(CFileSession& s, std::size_t resultValues, const std::string& out)
{
    const double t0 = now();
    for (int chan : {0, 1}) {
        long count = 0;
        double* values = nullptr;
        s.FillDblArrTotalChanData(chan, count, values, 0, -1);
        std::unique_ptr<double[]> owned(values);
    }
    CKVFileUtil file;
    file.SetFileName(out, SVY_CREATE, nullptr);
    std::vector<double> block(resultValues, 1.0);
    file.WriteHuge(block.data(), block.size() * sizeof(double));
    file.CloseCurFile();
    const double t = now() - t0;
    std::filesystem::remove(out);
    return t;
}

double binning(CFileSession& s, const std::string& path, long& periods)
{
    kvlineops::DataBinningSettings settings;
    settings.fiducial = 0;
    settings.channels = {1};
    settings.frequency = kFrequency;
    settings.windows = kWindows;
    const double t0 = now();
    const kvlineops::DataBinningResult result = kvlineops::RunDataBinning(s, settings);
    const double t = now() - t0;
    periods = 0;
    for (long c : result.periodCounts) periods += c;
    if (result.status != KVToolStatus::Done) std::fprintf(stderr, "binning failed\n");
    std::filesystem::remove(path + "~");
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const std::string path = writeSurvey(folder);
    CFileSession s;
    std::string opened = path;
    if (!s.Open(OSM_OPEN, nullptr, opened, 1)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    long periods = 0;
    std::vector<double> base, bin;
    for (int r = 0; r < kRuns; ++r) {
        bin.push_back(binning(s, path, periods));
        base.push_back(baseline(s, static_cast<std::size_t>(periods) * (2 + kWindows), path + ".block"));
    }
    const double b = *std::min_element(base.begin(), base.end()), n = *std::min_element(bin.begin(), bin.end());
    std::printf("binning of %ld records, N = %d: %ld periods\n", kRecords, kWindows, periods);
    std::printf("read + write baseline: %.3f s, binning: %.3f s, ratio %.2f (goal: at most 3)\n", b, n, n / b);
    std::filesystem::remove(path);
    return 0;
}
