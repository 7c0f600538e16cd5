// The line tools' dialogs as a user opens them on surveys of real size (UTM metres, station names, channels named
// as survey systems name them), with their first values and once their files are chosen: every text, number, list
// entry and list header shows whole.
#include <gtest/gtest.h>

#include <cmath>

#include "AppendFilesDlg.h"
#include "LinesLinkTableDlg.h"
#include "MergeFilesDlg.h"
#include "MergingModeDlg.h"
#include "NextStepDlg.h"
#include "SelectColumnsDlg.h"
#include "kv/core/FileSession.h"
#include "kv/lineops/LineOps.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/responder.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "merge_fixture.h"

namespace {

// Two lines of gravity stations with their positions, heights, times and readings; the longest name, 18
// characters, is one a list of channels shows whole.
kvtest::SurveyFixture stations(double reading)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L100", 4}, {"L110", 4}};
    std::vector<double> x, y, elev, time, grav;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        x.push_back(452000.0 + 25.0 * (i % 4));
        y.push_back(5412000.0 + 100.0 * (i / 4));
        elev.push_back(412.35 + i);
        time.push_back(8.0 + i / 60.0);
        grav.push_back(reading + 0.0123 * i);
        names.push_back(i % 4 ? "ST_000" + std::to_string(i) : "BASE_01");
    }
    f.channels = {kvtest::Text("Station", 8, names),         lotest::Num("UTM_Easting", 1, x),
                  lotest::Num("UTM_Northing", 1, y),         lotest::Num("Elevation_m", 1, elev),
                  lotest::Num("Time_UTC", 1, time),          lotest::Num("Gravity_mGal", 1, grav),
                  lotest::Num("Gravity_Drift_Corr", 1, grav)};
    return f;
}

// Expects the next modal dialog, whichever it is, and checks it before it is cancelled.
void ExpectChecked(kvtest::Responder& r, std::string& report)
{
    r.ExpectModal("dialog", 0, [&report](void* object) -> std::intptr_t {
        auto* d = static_cast<CDialog*>(object);
        report += kvtest::TextMisfitReport(d, d->GetWindowText());
        return IDCANCEL;
    });
}

void Choose(CDialog& d, int button, const std::string& path, bool save = false)
{
    kvtest::Responder files;
    if (save)
        files.ExpectSaveFile(path);
    else
        files.ExpectOpenFile({path});
    kvtest::ClickItem(&d, button);
    EXPECT_TRUE(files.Done());
}

}  // namespace

TEST(LineOpsDialogs, TextsFitWithTheirFirstValues)
{
    const std::string one = stations(980912.345678).Write(kvtest::TestPath("gravity-day1.kvt"));
    const std::string two = stations(980913.5).Write(kvtest::TestPath("gravity-day2.kvt"));
    std::string report;
    kvtest::Responder r;

    // Merge Files: the mode, the dialog with both files, its columns to update and its line pairs.
    r.ExpectDialog<CMergingModeDlg>(IDD_MERGING_MODE, [&](CMergingModeDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Merging Mode");
        return IDOK;
    });
    r.ExpectDialog<CMergeFilesDlg>(IDD_MERGE_FILES, [&](CMergeFilesDlg& d) -> std::intptr_t {
        Choose(d, IDC_MF_BROWSE1, one);
        Choose(d, IDC_MF_BROWSE2, two);
        report += kvtest::TextMisfitReport(&d, "Merge Files");
        kvtest::Responder inner;
        ExpectChecked(inner, report);
        kvtest::ClickItem(&d, IDC_MF_SET_CHANNELS);
        kvtest::ClickItem(&d, IDC_MF_RESPECTIVE);
        ExpectChecked(inner, report);
        kvtest::ClickItem(&d, IDC_MF_SET_PAIRS);
        EXPECT_TRUE(inner.Done());
        return IDCANCEL;
    });
    std::string result;
    int next = 0;
    MergeFiles(&result, &next, nullptr);
    EXPECT_TRUE(r.Done());

    r.ExpectDialog<CNextStepDlg>(IDD_NEXT_STEP, [&](CNextStepDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Next Step");
        return IDCANCEL;
    });
    CNextStepDlg nextStep;
    nextStep.DoModal();

    // Append Files with both files: the pairing of their channels.
    r.ExpectDialog<CAppendFilesDlg>(IDD_APPEND_FILES, [&](CAppendFilesDlg& d) -> std::intptr_t {
        Choose(d, IDC_AF_BROWSE1, one);
        Choose(d, IDC_AF_BROWSE2, two);
        report += kvtest::TextMisfitReport(&d, "Append Files");
        return IDCANCEL;
    });
    AppendFiles(&result, nullptr);

    ExpectChecked(r, report);
    StackData(one, &result, nullptr);
    ExpectChecked(r, report);
    CreateNewFile(&result, nullptr);

    // The tools of the open file, each on the gravity channel.
    kvtest::OpenedSession o(stations(980912.345678));
    using Tool = int (*)(CFileSession*, int, int, CWnd*);
    for (Tool tool : {Tool(ChannelInterpolation), Tool(HalfSineFlip), Tool(BinData), Tool(SortAllByChannel),
                      Tool(DriftCorrection)}) {
        ExpectChecked(r, report);
        tool(&o.s, 0, 5, nullptr);
    }
    ExpectChecked(r, report);
    CoordShift(&o.s, nullptr);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(report, "");
}
