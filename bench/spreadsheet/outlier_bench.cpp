// Outlier Removal's "Set Dummy Value" over all lines of one double channel of 10^7 locations in 100 lines, one
// location in a thousand an outlier, against one read and one write of the channel's whole block through the
// session (the least any such pass does), turn about in one run; medians of 5 runs each:
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_outlier [folder for the survey file]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OutlierRemovalDlg.h"
#include "kv/core/FileSession.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace {

constexpr long kLocations = 10000000;
constexpr int kLines = 100, kRuns = 5;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double value(long k)
{
    return k % 1000 == 7 ? 5000.0 : (k % 997) * 0.001234567891;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    kvtest::SurveyFixture f;
    for (int l = 0; l < kLines; ++l) f.lines.push_back({"L" + std::to_string(l + 1), kLocations / kLines});
    kvtest::FixtureChannel ch;
    ch.name = "G";
    ch.dataType = 1;
    ch.values.resize(kLocations);
    for (long k = 0; k < kLocations; ++k) ch.values[static_cast<std::size_t>(k)] = value(k);
    f.channels = {ch};
    const std::string path = f.Write(folder + "/outlier-bench.kvt");
    f.channels.clear();

    CFileSession session;
    std::string name = path;
    if (!session.Open(OSM_OPEN, nullptr, name, 0)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    COutlierRemovalDlg dlg(nullptr);
    if (!dlg.Create(IDD_OUTLIER_REMOVAL)) return 1;
    dlg.SetSession(&session);
    dlg.CheckDlgButton(IDC_OR_MAXIMUM_ON, 1);
    dlg.CheckRadioButton(IDC_OR_CURRENT_LINE, IDC_OR_ALL_LINES, IDC_OR_ALL_LINES);
    dlg.CheckRadioButton(IDC_OR_DELETE, IDC_OR_SET_DUMMY, IDC_OR_SET_DUMMY);

    std::vector<double> original(static_cast<std::size_t>(kLocations));
    for (long k = 0; k < kLocations; ++k) original[static_cast<std::size_t>(k)] = value(k);
    std::vector<double> dummy, block;
    long replaced = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Every run starts from the outliers in place (not timed).
        for (int l = 0; l < kLines; ++l)
            session.WriteProfChanDataToFile(original.data() + static_cast<std::size_t>(l) * (kLocations / kLines),
                                            kLocations / kLines, 0, l, 0);
        double t = now();
        dlg.RemoveOutliers(0, 10);
        dummy.push_back(now() - t);
        long n = 0;
        double* check = nullptr;
        session.FillDblArrTotalChanData(0, n, check, 0, -1);
        std::unique_ptr<double[]> checked(check);
        replaced = std::count(check, check + n, 1e30);

        t = now();
        long count = 0;
        double* raw = nullptr;
        session.FillDblArrTotalChanData(0, count, raw, 0, -1);
        std::unique_ptr<double[]> values(raw);
        session.WriteProfChanDataToFile(values.get(), count, 0, 0, 0);
        block.push_back(now() - t);
        if (count != kLocations) std::fprintf(stderr, "read %ld values\n", count);
    }
    const double d = median(dummy), b = median(block);
    std::printf("Set Dummy Value, all lines, 10^7 doubles in %d lines: %.3f s\n", kLines, d);
    std::printf("one read and one write of the whole block:          %.3f s\n", b);
    std::printf("ratio: %.2f (goal: at most 3); %ld outliers set to the missing value per run\n", d / b, replaced);
    session.changed = FALSE;
    return 0;
}
