// The program's view host: registered while the application object lives, showing the object's shared state
// to the views, and carrying their calls to the main frame (status bar, view toolbars, activation, the line
// selector).
#include <gtest/gtest.h>

#include "app_test_util.h"
#include "kv/ui/resource.h"
#include "kv/ui/view_host.h"

using kvapptest::AppRun;
using kvapptest::WriteSurvey;

namespace {

TEST(ViewHost, TheApplicationObjectRegistersItForItsLifeAndItShowsTheObjectsState)
{
    CViewHost* host = nullptr;
    {
        AppRun run({}, false);
        host = KVGetViewHost();
        ASSERT_NE(host, nullptr);
        CKavrelApp& app = *run.app;
        EXPECT_EQ(&host->GetSessionList(), &app.GetSessionList());
        EXPECT_EQ(host->GetActiveIndex(), -1);
        EXPECT_EQ(host->GetActiveSession(), nullptr);

        // A reopen the views request is what the program reads, and the other way round.
        EXPECT_FALSE(host->ReopenPending());
        host->RequestReopen(KVReopenState{4, {5, 6}, {3, 1, 2}});
        EXPECT_EQ(app.ReloadLine(), 4);
        EXPECT_EQ(app.GetReloadChannels(), (std::vector<int>{5, 6}));
        EXPECT_EQ(app.ReloadGridDataChannel(), 3);
        EXPECT_EQ(app.ReloadGridXChannel(), 1);
        EXPECT_EQ(app.ReloadGridYChannel(), 2);
        EXPECT_TRUE(host->ReopenPending());
        EXPECT_EQ(host->PendingReopenLine(), 4);
        app.ReloadGridXChannel() = 7;
        EXPECT_EQ(host->GetGridChannelPreset().x, 7);
        app.ReloadLine() = -1;
        EXPECT_FALSE(host->ReopenPending());
        app.GetSpreadsheetFont().lfHeight = -23;
        app.GetSpreadsheetFontColor() = RGB(1, 2, 3);
        EXPECT_EQ(host->GetSpreadsheetFont().lfHeight, -23);
        EXPECT_EQ(host->GetSpreadsheetFontColor(), RGB(1, 2, 3));

        // No frame yet: no status bar, no toolbar, and the frame's calls do nothing.
        EXPECT_EQ(host->GetStatusBar(), nullptr);
        EXPECT_EQ(host->GetViewToolBar(KVViewKind::Grid), nullptr);
        EXPECT_FALSE(host->ReplaceGridButtonImage(15034, 1, 0));
        host->ViewActivated(KVViewKind::SpreadSheet);
    }
    EXPECT_EQ(KVGetViewHost(), nullptr);
}

TEST(ViewHost, TheViewsCallsReachTheMainFrame)
{
    const std::string file = WriteSurvey("line.kvt");
    kvtest::Responder r;
    AppRun run({file});
    ASSERT_EQ(run.Sessions().size(), 1u);
    CViewHost* host = KVGetViewHost();
    ASSERT_NE(host, nullptr);
    CMainFrame* frame = run.Frame();
    CFileSession* session = run.Sessions()[0];
    EXPECT_EQ(host->GetActiveSession(), session);
    EXPECT_EQ(host->GetStatusBar(), &frame->m_wndStatusBar);

    // The spreadsheet of the file is shown with its toolbar; the plotter's bar is made when a plotter becomes the
    // active view, and the spreadsheet's comes back with its view.
#ifdef KV_HAVE_SPREADSHEET
    EXPECT_EQ(host->GetViewToolBar(KVViewKind::SpreadSheet), &frame->m_ssToolBar);
#endif
#ifdef KV_HAVE_PLOTTER
    EXPECT_EQ(host->GetViewToolBar(KVViewKind::Plotter), nullptr);
    host->ViewActivated(KVViewKind::Plotter);
    EXPECT_TRUE(frame->m_plotToolBarShown);
    EXPECT_EQ(host->GetViewToolBar(KVViewKind::Plotter), &frame->m_plotToolBar);
#endif
#ifdef KV_HAVE_SPREADSHEET
    host->ViewActivated(KVViewKind::SpreadSheet);
    EXPECT_TRUE(frame->m_ssToolBarShown);
    EXPECT_FALSE(frame->m_plotToolBarShown);
#endif

    // The line selector follows the session's current line.
    session->currentProfile = 1;
    host->ShowCurrentLine();
    EXPECT_EQ(frame->m_lineCombo.GetCurSel(), 1);

    // The grid toolbar: its button rectangles and the replacement of a picture.
    EXPECT_EQ(host->GetViewToolBar(KVViewKind::Grid), nullptr);
    RECT rect{};
    EXPECT_FALSE(host->GetViewToolBarButtonRect(KVViewKind::Grid, 32902, &rect));
    constexpr UINT kBar = 15910, kStrip = 15911, kTool = 15912;
    KVRegisterBitmap(kStrip, 32, 15, std::vector<COLORREF>(32 * 15, RGB(0, 0, 255)));
    KVRegisterBitmap(kTool, 16, 15, std::vector<COLORREF>(16 * 15, RGB(255, 0, 0)));
    KVRegisterToolBar(KVToolBarTemplate{static_cast<int>(kBar), static_cast<int>(kStrip), 16, 15, {32901, 32902}, {}});
    ASSERT_TRUE(frame->m_gridToolBar.CreateEx(frame) && frame->m_gridToolBar.LoadToolBar(kBar));
    frame->AddBar(&frame->m_gridToolBar, CBRS_TOP);
    KVPumpMessages();
    EXPECT_EQ(host->GetViewToolBar(KVViewKind::Grid), &frame->m_gridToolBar);
    ASSERT_TRUE(host->GetViewToolBarButtonRect(KVViewKind::Grid, 32902, &rect));
    RECT second{};
    frame->m_gridToolBar.GetItemRect(1, &second);
    EXPECT_EQ(CRect(rect), CRect(second));
    EXPECT_FALSE(host->GetViewToolBarButtonRect(KVViewKind::Grid, 32999, &rect));
    EXPECT_TRUE(host->ReplaceGridButtonImage(kTool, 1, 0));
    EXPECT_FALSE(host->ReplaceGridButtonImage(15999, 1, 0));
}

}  // namespace
