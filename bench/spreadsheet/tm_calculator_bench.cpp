// The Transverse Mercator Calculator's Lat/Long -> UTM over 10^7 points in 100 lines (Process in Overwrite mode,
// in the running program, offscreen) against the least such a pass does: one block read of the two inputs, the
// same projection calls on arrays in memory, and one block write of the two outputs through the session; turn
// about in one run, medians of 5 runs each:
//   QT_QPA_PLATFORM=offscreen build/bin/kv_bench_tm_calculator [folder for the survey file]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/spreadsheet/TMCalculatorDlg.h"
#include "kv/testing/survey_fixture.h"
#include "kv/ui/app.h"

namespace {

// The points must divide evenly over the lines, here 100000 to each: main gives every line kPoints
// / kLines points, and integer division would drop a remainder that the channel arrays still hold.
constexpr long kPoints = 10000000;
constexpr int kLines = 100, kRuns = 5;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes its own copy, so sorting leaves the caller's list in run order. With 5 runs the result is
// element 2 of the sorted times; an empty list is not allowed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    kvtest::SurveyFixture f;
    for (int l = 0; l < kLines; ++l) f.lines.push_back({"L" + std::to_string(l + 1), kPoints / kLines});
    // Builds one channel in memory with a value for every point. A null function gives a channel
    // of zeros, which is how the two output channels start.
    const auto channel = [](const char* name, double (*value)(long)) {
        kvtest::FixtureChannel c;
        c.name = name;
        c.dataType = 1;
        c.values.resize(kPoints);
        for (long k = 0; k < kPoints; ++k) c.values[static_cast<std::size_t>(k)] = value ? value(k) : 0.0;
        return c;
    };
    // The order here fixes the channel numbers used below: 0 and 1 are read, 2 and 3 are written.
    // The periods 10007 and 9973 have no common factor, so no longitude and latitude pair comes
    // twice within 10^7 points.
    f.channels = {channel("Longitude", [](long k) { return 6.5 + (k % 10007) * 1e-4; }),
                  channel("Latitude", [](long k) { return 45.0 + (k % 9973) * 1e-4; }), channel("UTM_X", nullptr),
                  channel("UTM_Y", nullptr)};
    const std::string path = f.Write(folder + "/tm-calculator-bench.kvt");
    // Lets go of the four arrays of 10^7 values once they are on disk, so that they take no memory
    // during the timed passes.
    f.channels.clear();

    CKavrelApp app;
    app.m_startPauseMs = 0;
    if (!app.InitInstance()) return 2;
    app.m_firstRunFolder.clear();
    // Every prompt that reaches the hook is answered with OK at once, since nobody is there to
    // press a button in the middle of a timing.
    KVSetPromptHook([](const KVPrompt&) { return IDOK; });
    if (!app.OpenSurveyFile(OSM_OPEN, nullptr, path, 0)) return 2;
    CFileSession& session = *app.GetActiveSession();
    auto* doc = dynamic_cast<CKVSpreadSheetDoc*>(session.GetSSDocument());
    // A null document gives a null position and then a null view, so the single test below catches
    // a failure at each step.
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    auto* view = pos ? dynamic_cast<CKVSpreadSheetView*>(doc->GetNextView(pos)) : nullptr;
    if (!view) return 2;

    CTMCalculatorDlg dlg(view);
    dlg.SetView(view);
    if (!dlg.Create(CTMCalculatorDlg::IDD, view) || !dlg.m_forward) return 3;
    // In MFC, checking a radio button from code sends no click message, so the handler for the
    // output mode is called by hand afterwards.
    dlg.CheckRadioButton(CTMCalculatorDlg::IDC_OVERWRITE, CTMCalculatorDlg::IDC_CREATE,
                         CTMCalculatorDlg::IDC_OVERWRITE);
    dlg.OnOutputMode();
    std::printf("zone %d, %ld points in %d lines\n", dlg.m_zone, kPoints, kLines);

    std::vector<double> calculator, plain;
    double worst = 0;
    for (int run = 0; run < kRuns; ++run) {
        double t = now();
        dlg.OnOK();
        calculator.push_back(now() - t);

        t = now();
        long n = 0, m = 0;
        double *lonRaw = nullptr, *latRaw = nullptr;
        session.FillDblArrTotalChanData(0, n, lonRaw, 0, -1);
        session.FillDblArrTotalChanData(1, m, latRaw, 0, -1);
        // Takes over the arrays that the session handed back through the raw pointers, so that
        // they are freed at the end of each run.
        std::unique_ptr<double[]> lon(lonRaw), lat(latRaw);
        std::vector<double> e(static_cast<std::size_t>(n)), north(static_cast<std::size_t>(n));
        for (long k = 0; k < n; ++k)
            Export_DefenseFromLatLonToMercSpecifiedZone(dlg.m_zone, 0, 0, 1, std::fabs(lon[k]), std::fabs(lat[k]), 22,
                                                        &e[k], &north[k]);
        session.WriteProfChanDataToFile(e.data(), n, 2, 0, 0);
        session.WriteProfChanDataToFile(north.data(), n, 3, 0, 0);
        // The time covers the reads, the allocation of the results, the projection and both
        // writes, but not the freeing of the arrays.
        plain.push_back(now() - t);
        if (n != kPoints || m != kPoints) std::fprintf(stderr, "read %ld and %ld values\n", n, m);
        // Both passes store the same numbers.
        long count = 0;
        double* stored = nullptr;
        session.FillDblArrTotalChanData(2, count, stored, 0, -1);
        std::unique_ptr<double[]> check(stored);
        for (long k = 0; k < count; k += 9999) worst = std::max(worst, std::fabs(check[k] - e[k]));
    }
    const double c = median(calculator), b = median(plain);
    std::printf("Process, Lat/Long -> UTM, Overwrite:                %.3f s\n", c);
    std::printf("block reads, MapProj calls on arrays, block writes: %.3f s\n", b);
    std::printf("ratio: %.2f (goal: at most 2); largest difference of the stored eastings %.3g m\n", c / b, worst);
    dlg.DestroyWindow();
    session.changed = FALSE;
    return 0;
}
