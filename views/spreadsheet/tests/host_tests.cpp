// The spreadsheet library with a stand-in of the program (the program itself not linked): its template joins
// the running application, its document takes the host's active session, its view the host's font and, while a
// reopen is pending, the saved placement; a reload leaves its state with the host before it asks the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/spreadsheet/KVSpreadSheet.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/testing/view_host.h"
#include "kv/ui/app.h"
#include "kv/ui/frame.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"

namespace {

constexpr UINT kMainFrame = 128;

// The main window: it writes down the file messages of a reload with what the host held when each arrived.
class MainWindow : public CMDIFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    kvtest::StandInViewHost* host = nullptr;
    std::vector<std::string> received;

    LRESULT OnCloseActiveFile(WPARAM, LPARAM)
    {
        received.push_back("close, line " + std::to_string(host->reloadLine));
        return 0;
    }
    LRESULT OnOpenFile(WPARAM location, LPARAM path)
    {
        received.push_back("open " + std::string(reinterpret_cast<const char*>(path)) + " at " +
                           std::to_string(location));
        return 0;
    }
};
BEGIN_MESSAGE_MAP(MainWindow, CMDIFrameWnd)
ON_MESSAGE(UM_CLOSE_ACTIVE_FILE, &MainWindow::OnCloseActiveFile)
ON_MESSAGE(UM_OPEN_FILE, &MainWindow::OnOpenFile)
END_MESSAGE_MAP()

// A file of two lines (2 and 1 locations) with one double channel of the values given.
std::string WriteSurvey(const std::string& name, std::vector<double> values)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 2}, {"L2", 1}};
    kvtest::FixtureChannel c;
    c.name = "Grav";
    c.units = "mGal";
    c.dataType = 1;
    c.values = std::move(values);
    c.displayFormat = 0;
    c.decimals = 2;
    f.channels = {c};
    return f.Write(kvtest::TestPath(name));
}

// The application, its main window and the host with two sessions, the second active.
struct HostedSheet : ::testing::Test {
    kvtest::Responder responder;
    CWinApp app{"KVSpreadSheet host test"};
    kvtest::StandInViewHost host;
    std::vector<std::unique_ptr<CFileSession>> owned;
    MainWindow* main = nullptr;

    void SetUp() override
    {
        main = new MainWindow;
        main->host = &host;
        ASSERT_TRUE(main->LoadFrame(kMainFrame));
        app.m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        for (const auto& [name, values] : {std::pair{"first.kvt", std::vector<double>{1, 2, 3}},
                                           std::pair{"second.kvt", std::vector<double>{100.25, 200.5, 300.75}}}) {
            auto session = std::make_unique<CFileSession>();
            std::string path = WriteSurvey(name, values);
            ASSERT_TRUE(session->Open(OSM_OPEN, nullptr, path, 0));
            host.sessions.push_back(session.get());
            owned.push_back(std::move(session));
        }
        host.activeIndex = 1;
        host.font.lfHeight = -19;
        host.font.lfWeight = FW_BOLD;
        host.fontColor = RGB(170, 20, 40);
        InitKVSpreadSheet();
    }
    void TearDown() override
    {
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        KVPumpMessages();
        for (auto& s : owned) s->changed = FALSE;
    }

    CDocTemplate* Template() const { return app.DocTemplates().empty() ? nullptr : app.DocTemplates().front(); }
    CKVSpreadSheetDoc* Open()
    {
        CDocTemplate* t = Template();
        CKVSpreadSheetDoc* doc = t ? dynamic_cast<CKVSpreadSheetDoc*>(t->OpenDocumentFile({}, TRUE)) : nullptr;
        KVPumpMessages();
        return doc;
    }
    static CKVSpreadSheetView* View(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? dynamic_cast<CKVSpreadSheetView*>(doc->GetNextView(pos)) : nullptr;
    }
    static GV_ITEM Cell(CKVSpreadSheetView* view, int row, int col)
    {
        GV_ITEM item;
        item.row = row;
        item.col = col;
        EXPECT_EQ(view->FillCell(item), 1);
        return item;
    }
};

TEST_F(HostedSheet, TheDocumentShowsTheActiveSessionInTheHostsFontAndTellsTheHostItIsActive)
{
    ASSERT_NE(Template(), nullptr);
    std::string name;
    Template()->GetDocString(name, CDocTemplate::docName);
    EXPECT_EQ(name, "KVSpreadSheet");

    CKVSpreadSheetDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSession(), host.sessions[1]);
    EXPECT_EQ(doc->GetSessionIndex(), 1);
    EXPECT_EQ(CKVSpreadSheetDoc::GetActiveSessionIndex(), 1);
    CKVSpreadSheetView* view = View(doc);
    ASSERT_NE(view, nullptr);
    const GV_ITEM cell = Cell(view, 2, 1);
    EXPECT_EQ(cell.strText, "200.50");
    EXPECT_EQ(cell.crFgClr, RGB(170, 20, 40));
    EXPECT_EQ(cell.lfFont.lfHeight, -19);
    EXPECT_EQ(cell.lfFont.lfWeight, FW_BOLD);

    // Shown, the view has told the program it is the active one; activated again, it does so again.
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "activated spreadsheet");
    host.calls.clear();
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"activated spreadsheet"}));
}

TEST_F(HostedSheet, ThePlacementKeptIsTakenOnlyWhileAReopenIsPendingAndSavedWhenTheSessionEnds)
{
    host.placements[static_cast<int>(KVViewKind::SpreadSheet)].rcNormalPosition = RECT{30, 40, 330, 240};
    CKVSpreadSheetDoc* plain = Open();
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(kvtest::Geometry(View(plain)->GetParentFrame()), CRect(30, 40, 330, 240));

    host.reloadLine = 0;
    CKVSpreadSheetDoc* reopened = Open();
    ASSERT_NE(reopened, nullptr);
    CFrameWnd* frame = View(reopened)->GetParentFrame();
    EXPECT_EQ(kvtest::Geometry(frame), CRect(30, 40, 330, 240));
    host.reloadLine = -1;

    // The session ends: the frame's placement goes to the host, and the document goes.
    frame->MoveWindow(12, 14, 250, 180);
    KVPumpMessages();
    host.placements[static_cast<int>(KVViewKind::SpreadSheet)] = WINDOWPLACEMENT{};
    View(reopened)->SendMessage(UM_SESSION_END);
    KVPumpMessages();
    EXPECT_EQ(CRect(host.placements[static_cast<int>(KVViewKind::SpreadSheet)].rcNormalPosition),
              CRect(12, 14, 262, 194));
}

TEST_F(HostedSheet, TheHostKeepsAMaximisedFrameAsANormalOneAndGivesItBackOnlyWhileAReopenIsPending)
{
    CKVSpreadSheetDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    auto* frame = static_cast<CMDIChildWnd*>(View(doc)->GetParentFrame());
    WINDOWPLACEMENT& kept = host.placements[static_cast<int>(KVViewKind::Plotter)];
    CRect client;
    main->GetClientRect(&client);

    // A frame shown normally is kept as it stands; a maximised one as a normal one over 0.92 of the main window.
    frame->MoveWindow(12, 14, 250, 180);
    KVPumpMessages();
    host.SavePlacement(KVViewKind::Plotter, *frame);
    EXPECT_EQ(CRect(kept.rcNormalPosition), CRect(12, 14, 262, 194));
    frame->MDIMaximize();
    KVPumpMessages();
    host.SavePlacement(KVViewKind::Plotter, *frame);
    EXPECT_EQ(kept.flags, 0u);
    EXPECT_EQ(kept.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(CRect(kept.rcNormalPosition),
              CRect(client.left, client.top, client.right, client.top + static_cast<int>(client.Height() * 0.92)));
    frame->MDIRestore();
    KVPumpMessages();

    // Taken back only while a reopen is pending: shown normal, the top within the main window.
    kept.flags = 2;
    kept.showCmd = SW_SHOWMAXIMIZED;
    kept.rcNormalPosition = RECT{30, -20, 330, 240};
    frame->MoveWindow(5, 6, 200, 150);
    KVPumpMessages();
    EXPECT_FALSE(host.TakePlacement(KVViewKind::Plotter, *frame));
    EXPECT_EQ(kvtest::Geometry(frame), CRect(5, 6, 205, 156));
    host.RequestReopen(KVReopenState{0, {}, {}});
    EXPECT_TRUE(host.ReopenPending());
    EXPECT_TRUE(host.TakePlacement(KVViewKind::Plotter, *frame));
    KVPumpMessages();
    EXPECT_FALSE(frame->IsZoomed());
    EXPECT_EQ(kvtest::Geometry(frame), CRect(30, 0, 330, 240));
    host.reloadLine = -1;
}

TEST_F(HostedSheet, AReloadLeavesTheViewStateWithTheHostBeforeItAsksTheMainWindow)
{
    CKVSpreadSheetDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    CFileSession* session = host.sessions[1];
    session->currentProfile = 1;
    session->currentLocation = 2;
    host.reloadChannels = {7, 8};
    host.gridPreset = {4, 5, 6};
    const std::string path = session->GetFileName();
    doc->ReloadFile(path);
    // No plotter and no grid for the session: no channels to plot again, the grid's defaults.
    EXPECT_TRUE(host.reloadChannels.empty());
    EXPECT_EQ(host.gridPreset.data, 0);
    EXPECT_EQ(host.gridPreset.x, -1);
    EXPECT_EQ(host.gridPreset.y, -1);
    EXPECT_EQ(host.reloadLine, 1);
    EXPECT_EQ(main->received, (std::vector<std::string>{"close, line 1", "open " + path + " at 2"}));
}

TEST_F(HostedSheet, WithoutAHostOrAnActiveSessionNoDocumentOpens)
{
    const struct {
        const char* what;
        bool registered;
        int activeIndex;
    } cases[] = {{"no host", false, 1}, {"no active session", true, -1}, {"an index past the list", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KVSetViewHost(c.registered ? &host : nullptr);
        host.activeIndex = c.activeIndex;
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(CKVSpreadSheetDoc::GetActiveSessionIndex(), c.registered ? c.activeIndex : -1);
    }
    KVSetViewHost(&host);
}

}  // namespace
