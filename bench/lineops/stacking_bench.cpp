// Data stacking (K = 4, P = 64) of one channel of 10^7 records in one line, as the Stack button runs it (the "~"
// file written, reopened and shown in the plot), against what it cannot do without: reading the channel with
// FillDblArrTotalChanData and appending a block of the result's size with WriteHuge to a new survey file. Both
// in the same run, taken turn about, the fastest of 5 each (the machine is shared). The goal: at most 3 times.
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_stacking [folder for the survey files]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataStackingDlg.h"
#include "kv/core/KVFileUtil.h"
#include "kv/testing/survey_fixture.h"

namespace {

constexpr long kRecords = 10000000;
constexpr int kStacks = 4, kSamplings = 64, kRuns = 5;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Reads the channel and appends a block of the result's size to a new file.
double baseline(const std::string& input, const std::string& output)
{
    const double t0 = now();
    CKVFileUtil in, out;
    in.SetFileName(input, SVY_READ_ONLY, nullptr);
    long count = 0;
    double* raw = nullptr;
    in.FillDblArrTotalChanData(0, count, raw, 0, -1);
    std::unique_ptr<double[]> owned(raw);
    const long result = kvlineops::StackedCount(count, kStacks, kSamplings);
    out.SetFileName(output, SVY_CREATE, nullptr);
    out.AddProfileToStructure("LINE1", result);
    out.AddChannelToStructure("V", "", DT_DOUBLE, RT_NUMERIC, 1, 0, DF_FIXED, 3, 0);
    out.SaveProfileStructure();
    out.SaveChannelStructure();
    out.StartWriteData();
    out.WriteHuge(raw, static_cast<std::size_t>(result) * sizeof(double));
    out.EndWriteData();
    out.CloseCurFile();
    return now() - t0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    kvtest::SurveyFixture f;
    f.lines = {{"L1", kRecords}};
    kvtest::FixtureChannel v;
    v.name = "V";
    v.dataType = DT_DOUBLE;
    v.values.resize(static_cast<std::size_t>(kRecords));
    for (long k = 0; k < kRecords; ++k) v.values[static_cast<std::size_t>(k)] = (k % 64) * 0.5 + (k % 7) * 1e-3;
    f.channels = {v};
    const std::string input = f.Write(folder + "/stacking-bench.kvt");
    const std::string plain = folder + "/stacking-bench-plain.kvt";

    CDataStackingDlg dlg;
    dlg.m_inputPath = input;
    if (!dlg.Create(IDD_DATA_STACKING, nullptr)) {
        std::fprintf(stderr, "the dialog could not be made\n");
        return 1;
    }
    dlg.SetDlgItemText(IDC_DS_STACKS, std::to_string(kStacks));
    dlg.SetDlgItemText(IDC_DS_SAMPLINGS, std::to_string(kSamplings));

    std::vector<double> stacking, reading;
    for (int r = 0; r < kRuns; ++r) {
        const double t0 = now();
        if (!dlg.Stack()) {
            std::fprintf(stderr, "stacking failed\n");
            return 1;
        }
        stacking.push_back(now() - t0);
        reading.push_back(baseline(input, plain));
    }
    dlg.m_result.CloseCurFile();
    std::filesystem::remove(input + "~");
    std::filesystem::remove(plain);
    std::filesystem::remove(input);
    dlg.DestroyWindow();

    const double ratio = fastest(stacking) / fastest(reading);
    std::printf("stacking K=%d P=%d of %ld records: %.3f s; reading the channel and writing the result's block: "
                "%.3f s (fastest of %d)\n",
                kStacks, kSamplings, kRecords, fastest(stacking), fastest(reading), kRuns);
    std::printf("ratio: %.2f (goal: at most 3)\n", ratio);
    return ratio <= 3 ? 0 : 1;
}
