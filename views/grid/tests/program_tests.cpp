// The grid view in the program itself, for what only the program does around it: the spreadsheet's block and the
// main frame's line selector that follow a station made current on the map.
#include "GridIds.h"
#include "KVGridView.h"
#include "MainFrm.h"
#include "grid_test_util.h"
#include "kv/app/KavrelApp.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/ui/bars.h"
#include "kv/ui/view_host.h"

using namespace kvgridtest;

namespace {

// The program with a survey file open, the grid view opened from the main frame on the preset X, Y and V
// channels, its pictures painted at 400 x 300.
struct ProgramRun {
    explicit ProgramRun(const std::string& file)
    {
        app = std::make_unique<CKavrelApp>();
        app->m_startPauseMs = 0;
        app->SetCommandLine({file});
        if (!app->InitInstance() || app->GetSessionList().empty()) {
            ADD_FAILURE() << "the survey was not opened";
            return;
        }
        session = app->GetSessionList().front();
        app->SetActiveIndex(0);
        session->SetCurrentChannel(2);
        app->GridChannelPreset() = {2, 0, 1};
        session->BeReadyToGrid();
        Pump();
        auto* doc = dynamic_cast<CKVGridDoc*>(session->GetGridDocument());
        view = doc && !doc->Views().empty() ? dynamic_cast<CKVGridView*>(doc->Views().front()) : nullptr;
        if (!view) {
            ADD_FAILURE() << "no grid view";
            return;
        }
        view->m_bStretchLayers = FALSE;
        view->SetLayerDirty(CKVGridView::LayerAll);
    }
    ~ProgramRun()
    {
        if (CWnd* main = app ? app->m_pMainWnd : nullptr; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void Pump()
    {
        for (int i = 0; i < 3; ++i) KVPumpMessages();
    }
    void Paint()
    {
        canvas = std::make_unique<MapRun::Canvas>(client.right, client.bottom);
        view->PaintInto(&canvas->dc, client);
    }
    COLORREF At(int x, int y) const { return canvas->dc.GetPixel(x, y); }
    POINT Device(double x, double y) const { return {view->WorldToDeviceX(x), view->WorldToDeviceY(y)}; }

    kvtest::Responder responder;
    std::unique_ptr<CKavrelApp> app;
    CFileSession* session = nullptr;
    CKVGridView* view = nullptr;
    RECT client{0, 0, 400, 300};
    std::unique_ptr<MapRun::Canvas> canvas;
};

}  // namespace

TEST(GridView, PointingMakesTheStationCurrentAndTheOtherViewsMovesMoveTheMark)
{
    ProgramRun run(surveyFile("three.kvt", threeLines()));
    ASSERT_NE(run.view, nullptr);
    CKVGridView& v = *run.view;
    run.Paint();
    const POINT p = run.Device(100, 50);
    v.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(p.x + 1, p.y - 1));
    v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x + 1, p.y - 1));
    run.Pump();
    EXPECT_EQ(run.session->GetCurrentProfile(), 1);
    EXPECT_EQ(run.session->GetCurrentLocation(), 1);
    EXPECT_EQ(v.m_nCurLine, 1);
    EXPECT_EQ(v.m_nCurRecord, 1);
    // The spreadsheet's block is on that row and the line selector on that line.
    auto* ssDoc = run.session->GetSSDocument();
    ASSERT_NE(ssDoc, nullptr);
    ASSERT_FALSE(ssDoc->Views().empty());
    auto* sheet = dynamic_cast<CKVSpreadSheetView*>(ssDoc->Views().front());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->GetGrid(), nullptr);
    EXPECT_EQ(sheet->GetGrid()->GetFocusCell().row, 2) << "grid row 2: record 2 of line 2";
    auto* frame = dynamic_cast<CMainFrame*>(run.app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_lineCombo.GetCurSel(), 1);
    run.Paint();
    CStatusBar* bar = KVGetViewHost()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPaneText(1), "Line:2   Rec:2");
    EXPECT_EQ(bar->GetPaneText(3), "Y:50.00");
    EXPECT_EQ(v.m_ptMark.x, p.x);
    EXPECT_EQ(v.m_ptMark.y, p.y);
    // The mark keeps its own point: a press elsewhere with the zoom box does not move it.
    v.SendMessage(WM_COMMAND, ID_GRID_ZOOM_SELECTED);
    v.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(p.x + 30, p.y + 20));
    EXPECT_EQ(v.m_ptMark.x, p.x);
    EXPECT_EQ(v.m_ptDown.x, p.x + 30);
    v.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x + 30, p.y + 20));
    v.SendMessage(WM_COMMAND, ID_GRID_POINTING);
    // The spreadsheet makes line 3, record 3 current.
    run.session->SetCurrentProfile(2);
    dynamic_cast<CKVSpreadSheetDoc*>(ssDoc)->SetCurrentLocation(2);
    EXPECT_EQ(bar->GetPaneText(1), "Line:3   Rec:3");
    run.Paint();
    const POINT q = run.Device(200, 100);
    EXPECT_EQ(v.m_ptMark.x, q.x);
    EXPECT_EQ(v.m_ptMark.y, q.y);
    EXPECT_EQ(run.At(q.x, (run.view->m_rcDevice.bottom + run.view->m_rcDevice.top) / 2), RGB(255, 0, 0))
        << "the mark's vertical line";
}
