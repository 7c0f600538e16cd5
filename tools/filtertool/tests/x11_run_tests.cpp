// A long run in a real window on a virtual X display: the filter dialog's own modal loop carries a run of 200
// segments from Run to the end; once it is over the first segment's spectrum and the whole profile are drawn, the
// dialog is kept as a screenshot, and a posted Close ends it.
#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <functional>

#include "FilterDlg.h"
#include "FilterToolIds.h"
#include "filter_fixture.h"
#include "kv/sys/modal.h"
#include "kv/testing/ui_driver.h"

TEST(FilterOnX11, TwoHundredSegmentsEndThroughTheDialogsOwnLoop)
{
    const int n = 1600;
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 10.0 + std::sin(0.03 * i);
    fttest::Opened o(fttest::Survey({{"L1", n}}, {fttest::Numeric("V", v)}));
    ASSERT_TRUE(o.ok);
    // The real modal loop runs, not a responder's.
    const KVModalHook strict = KVSetModalHook({});
    CFilterDlg dlg;
    dlg.m_session = &o.s;
    std::vector<std::string> steps;
    bool started = false, shot = false;
    // Once the run has ended: the first page and "Plot All Selected Data ", the picture, then Close.
    std::function<void()> finish = [&] {
        if (!dlg.m_ended) {
            QTimer::singleShot(20, finish);
            return;
        }
        dlg.m_pages.SetCurSel(0);
        dlg.GetDlgItem(IDC_FT_PAGES)->KVNotifyParent(CBN_SELCHANGE);
        dlg.CheckDlgButton(IDC_FT_PLOT_ALL, 1);
        dlg.GetDlgItem(IDC_FT_PLOT_ALL)->KVNotifyParent(BN_CLICKED);
        KVPumpMessages();
        shot = kvtest::RenderToPng(&dlg, kvtest::ArtefactPath("filter-dialog-x11.png"));
        ::PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    };
    QTimer::singleShot(200, [&] {
        dlg.CheckDlgButton(IDC_FT_TRANSFORM_ONLY, 1);
        dlg.SetDlgItemText(IDC_FT_FFT_LENGTH, "16");
        dlg.GetDlgItem(IDC_FT_FFT_LENGTH)->KVNotifyParent(EN_KILLFOCUS);
        dlg.m_progressWatch = [&](const std::string& text) {
            steps.push_back(text);
            // The last piece's report (the files' prefill shows "100 %" too).
            if (text == "100 %" && started && dlg.m_chain && dlg.m_chain->Pieces() == 200)
                QTimer::singleShot(0, finish);
        };
        started = true;
        kvtest::ClickItem(&dlg, IDC_FT_RUN);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    KVSetModalHook(strict);
    EXPECT_EQ(dlg.m_chain->Pieces(), 200);
    EXPECT_EQ(dlg.m_chain->Processed(), dlg.m_chain->Total());
    EXPECT_TRUE(dlg.m_spectraReady);
    EXPECT_FALSE(dlg.m_filteredReady);
    EXPECT_FALSE(dlg.m_running);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(dlg.m_spectrumPlot->m_drawn);
    EXPECT_TRUE(dlg.m_resultPlot->m_hasData);
    o.s.changed = FALSE;
}
