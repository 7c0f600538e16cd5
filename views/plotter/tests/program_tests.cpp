// The plotter in the program itself: the application object with the survey file open, the plotter made by the
// program's main frame on the session's request. This test stays with the program because what it checks is the
// main frame's own: the plotter toolbar it owns, shows and hides as the kind of the active view changes, and the
// program's window as a whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/testing/pictures.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"
#include "plotter_parts.h"

namespace {

// The program's binding of the plotter (its initialiser, the toolbar the main frame owns) takes the same copy of
// the library as the tests: the entry points are linked in from the tests' own objects.
[[maybe_unused]] void (*const kInit)() = &InitKVPlotter;

// The program with the file open and channel 1 plotted.
struct ProgramRun : kvplottest::PlotterParts {
    kvtest::Responder responder;
    std::unique_ptr<CKavrelApp> app = std::make_unique<CKavrelApp>();

    explicit ProgramRun(const std::string& file)
    {
        app->m_startPauseMs = 0;
        app->SetCommandLine({file});
        if (!app->InitInstance() || app->GetSessionList().empty()) {
            ADD_FAILURE() << "the program did not open the survey";
            return;
        }
        session = app->GetSessionList().front();
        app->SetActiveIndex(0);
        session->SetCurrentChannel(1);
        session->BeReadyToPlot();
        for (int i = 0; i < 3; ++i) KVPumpMessages();
        auto* main = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        FindPlotter(main ? &main->m_plotToolBar : nullptr);
        if (frame) frame->SetWindowPos(nullptr, 0, 0, 640, 400, SWP_NOZORDER);
        for (int i = 0; i < 3; ++i) KVPumpMessages();
    }
    ~ProgramRun()
    {
        if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
};

// One line of 15000 locations: X and A (0, 0.1, ...).
std::string writeLine(const std::string& name)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 15000}};
    kvtest::FixtureChannel x, a;
    x.name = "X";
    x.units = "m";
    a.name = "A";
    a.units = "nT";
    for (int i = 0; i < 15000; ++i) {
        x.values.push_back(i);
        a.values.push_back(i * 0.1);
    }
    f.channels = {x, a};
    return f.Write(kvtest::TestPath(name));
}

}  // namespace

TEST(PlotterInTheProgram, StartPlotterShowsThePlotterWithToolbarAndSegmentList)
{
    const std::string file = writeLine("start.kvt");
    ProgramRun run(file);
    ASSERT_NE(run.doc, nullptr);
    EXPECT_TRUE(run.session->IfPlotCreated());
    EXPECT_TRUE(run.frame->IsWindowVisible());
    EXPECT_EQ(run.doc->GetCurveCount(), 2);
    EXPECT_EQ(run.doc->GetCurveChannel(1), 1);
    EXPECT_EQ(run.doc->TitleText(), "Plotter: " + file);
    ASSERT_NE(run.toolbar, nullptr);
    EXPECT_TRUE(run.toolbar->IsWindowVisible());
    ASSERT_TRUE(run.toolbar->m_segments.GetSafeHwnd());
    EXPECT_EQ(run.toolbar->m_segments.GetCount(), 2);
    EXPECT_EQ(run.toolbar->GetCount(), 12);
    // One picture of its own per button, from the program folder's "resources".
    EXPECT_EQ(kvtest::ToolbarStripFaults(IDR_KVPLOTTER, 12), std::vector<std::string>{});
    EXPECT_EQ(KVCommandTip(ID_PLOT_Y_RESCALE), " Y Axis Rescale");
    // The split bar is 4 pixels wide; the Y pane is the narrow one on the left.
    EXPECT_EQ(run.frame->m_splitter->BarWidth(), 4);
    EXPECT_LT(kvtest::Geometry(run.pane).right, kvtest::Geometry(run.view).left);
    const std::string shot = kvtest::ArtefactPath("plotter-in-program-frame.png");
    EXPECT_TRUE(kvtest::RenderToPng(run.app->m_pMainWnd, shot));

    // Activated again (after another kind of view), the toolbar keeps the list it made the first time.
    const HWND list = run.toolbar->m_segments.GetSafeHwnd();
    CWnd* main = run.app->m_pMainWnd;
    main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("NoApplicationView"));
    main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>("ActivatePlotterView"));
    EXPECT_EQ(run.toolbar->m_segments.GetSafeHwnd(), list);
    EXPECT_EQ(run.toolbar->m_segments.GetCount(), 2);
    EXPECT_EQ(run.toolbar->GetCount(), 12);
}
