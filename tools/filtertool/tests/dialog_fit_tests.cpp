// The filter tool's dialogs as a user opens them on a survey of real size (UTM metres, names as survey systems
// give them), with their first values: every text, number, list entry, header and grid cell shows whole, and the
// line grid shows rows enough to read a line by.
#include <gtest/gtest.h>

#include <cmath>

#include "BandFilterDlg.h"
#include "DigitalFilterDlg.h"
#include "ErrorInfoDlg.h"
#include "FilterDlg.h"
#include "FilterSettingsDlg.h"
#include "FilterToolIds.h"
#include "SaveFilteredDlg.h"
#include "filter_fixture.h"
#include "kv/testing/responder.h"
#include "kv/testing/text_fit.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/grid.h"

namespace {

fttest::Opened fieldSurvey()
{
    const int rows = 120;
    std::vector<double> x, y, mag, time;
    for (int line = 0; line < 2; ++line)
        for (int i = 0; i < rows; ++i) {
            x.push_back(452000.0 + 25.0 * i);
            y.push_back(5412000.0 + 100.0 * line);
            mag.push_back(48123.456 + 5.0 * std::sin(0.05 * i));
            time.push_back(8.0 + (line * rows + i) / 3600.0);
        }
    return fttest::Opened(fttest::Survey({{"M1", rows}, {"M2", rows}},
                                         {fttest::Numeric("UTM_Easting", x), fttest::Numeric("UTM_Northing", y),
                                          fttest::Numeric("Time_UTC", time), fttest::Numeric("Mag_Corrected", mag)}));
}

}  // namespace

TEST(FilterToolDialogs, TextsFitWithTheirFirstValues)
{
    fttest::Opened o = fieldSurvey();
    o.s.SetCurrentChannel(3);
    std::string report;
    kvtest::Responder r;
    r.ExpectDialog<CFilterDlg>(IDD_FILTER, [&](CFilterDlg& d) -> std::intptr_t {
        EXPECT_TRUE(KVPumpUntil([&] { return d.m_ended != FALSE; }, 30000));
        report += kvtest::TextMisfitReport(&d, "Filter");
        // The line grid shows at least six rows of values below its header, whole.
        EXPECT_TRUE(d.m_lineGrid && d.m_lineGrid->m_grid);
        if (d.m_lineGrid && d.m_lineGrid->m_grid) EXPECT_GE(d.m_lineGrid->m_grid->GetVisibleNonFixedRowCount(), 6);

        d.SetDlgItemText(IDC_FT_FFT_LENGTH, "64");
        d.GetDlgItem(IDC_FT_FFT_LENGTH)->KVNotifyParent(EN_KILLFOCUS);
        r.ExpectDialog<CFilterSettingsDlg>(IDD_FILTER_SETTINGS, [&](CFilterSettingsDlg& s) -> std::intptr_t {
            report += kvtest::TextMisfitReport(&s, "Filter Settings");
            return IDOK;
        });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        EXPECT_TRUE(KVPumpUntil([&] { return d.m_ended != FALSE; }, 30000));
        r.ExpectDialog<CSaveFilteredDlg>(IDD_SAVE_FILTERED, [&](CSaveFilteredDlg& s) -> std::intptr_t {
            report += kvtest::TextMisfitReport(&s, "Save filtered data");
            return IDCANCEL;
        });
        kvtest::ClickItem(&d, IDC_FT_SAVE);

        // The band filters and the digital filters ask for their own parameters.
        for (int filter : {2, 5}) {
            d.m_filters.SetCurSel(filter);
            d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
            r.ExpectModal("dialog", 0, [&](void* object) -> std::intptr_t {
                auto* p = static_cast<CDialog*>(object);
                report += kvtest::TextMisfitReport(p, p->GetWindowText());
                return IDCANCEL;
            });
            kvtest::ClickItem(&d, IDC_FT_RUN);
        }
        return IDCANCEL;
    });
    CFilterDlg dlg;
    dlg.m_session = &o.s;
    dlg.DoModal();
    EXPECT_TRUE(r.Done());

    // The list of segments a run could not filter.
    r.ExpectDialog<CErrorInfoDlg>(IDD_ERROR_INFO, [&](CErrorInfoDlg& d) -> std::intptr_t {
        report += kvtest::TextMisfitReport(&d, "Error Information");
        return IDCANCEL;
    });
    CErrorInfoDlg errors;
    errors.m_lineNames = {"L1000_repeat", "M2"};
    errors.m_segments = {11, 1203};
    errors.m_firstRows = {120000, 8};
    errors.m_lastRows = {120015, 23};
    errors.DoModal();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(report, "");
}
