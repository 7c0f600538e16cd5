/*
 * Runs a plotter for a test without the real program: it writes a small survey file, opens it in a
 * session and answers the session's request for a plotter with a main window of its own. The
 * request goes from PlotterRun::StartPlotter through the session to the window's OnViewCommand,
 * and the document, views and toolbar are then looked up as the run's parts. At the end the
 * sessions are closed before the main window is destroyed. The remaining helpers paint a view into
 * a list of drawing operations and work dialogs by keys and clicks.
 */
#include "plotter_test_util.h"

#include "kv/testing/ui_driver.h"
#include "kv/user_messages.h"

namespace kvplottest {

namespace {
constexpr UINT kMainFrame = 128, kSheetFrame = 129;
}  // namespace

// Multiplies instead of adding step after step, so rounding errors do not build up: Ramp(30, 100,
// 10) ends at 100 + 29 * 10 = 390. The count must not be negative, as it is cast to an unsigned
// size.
std::vector<double> Ramp(long n, double first, double step)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + i * step;
    return v;
}

// X becomes channel 0 and the given channels follow from 1. The line's length comes from x alone,
// so each channel needs as many values as x.
std::string WriteLine(const std::string& name, const std::vector<double>& x, const std::vector<Channel>& ys)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", static_cast<long>(x.size())}};
    kvtest::FixtureChannel cx;
    cx.name = "X";
    cx.units = "m";
    cx.values = x;
    f.channels.push_back(cx);
    for (const Channel& y : ys) {
        kvtest::FixtureChannel c;
        c.name = y.name;
        c.units = "nT";
        c.values = y.values;
        c.dataType = y.dataType;
        c.displayFormat = y.displayFormat;
        c.decimals = y.decimals;
        c.templateFormat = y.templateFormat;
        f.channels.push_back(c);
    }
    return f.Write(kvtest::TestPath(name));
}

BEGIN_MESSAGE_MAP(PlotterMainWindow, CMDIFrameWnd)
ON_MESSAGE(UM_VIEW_COMMAND, &PlotterMainWindow::OnViewCommand)
END_MESSAGE_MAP()

LRESULT PlotterMainWindow::OnViewCommand(WPARAM, LPARAM text)
{
    // LPARAM carries a pointer to the command's text. Other commands return 0; 1 is returned even
    // when StartPlotter gave up early.
    if (!text || std::string(reinterpret_cast<const char*>(text)) != "StartPlotter") return 0;
    StartPlotter();
    return 1;
}

// Serves a first plot and a later one: an existing plotter keeps its document, a hidden one is
// shown, and only a new document is handed the toolbar. Without a session, application or document
// it returns before the plot is marked as created.
void PlotterMainWindow::StartPlotter()
{
    CFileSession* session = host ? host->GetActiveSession() : nullptr;
    CWinApp* app = AfxGetApp();
    if (!session || !app) return;
    CDocument* document = session->GetPlotterDocument();
    // Read before SetPlotCreated changes the answer; the end of the method still needs to know
    // whether the document is new.
    const bool created = !session->IfPlotCreated();
    if (created) {
        const auto& templates = app->DocTemplates();
        document = templates.empty() ? nullptr : templates.front()->OpenDocumentFile({}, TRUE);
    }
    if (!document) return;
    session->PlotCurrentColumn();
    session->SetPlotCreated(TRUE);
    if (!session->GetPlotShowStatus()) {
        session->ShowPlotter(1);
        if (!m_toolbarMade)
            toolbar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
        LoadKVPlotterTool(&toolbar, m_toolbarMade ? 0 : 1);
        m_toolbarMade = true;
        host->toolBars[static_cast<int>(KVViewKind::Plotter)] = &toolbar;
    }
    if (created) SetPlotterToolBar(&toolbar, document);
    session->ActivatePlotView();
}

// A failed step is reported but does not end the test, and the parts stay null, so a test checks
// view or doc before using them.
PlotterRun::PlotterRun(const std::string& file, bool plot, int width, int height)
{
    main = new PlotterMainWindow;
    main->host = &host;
    if (!main->LoadFrame(kMainFrame)) {
        ADD_FAILURE() << "no main window";
        return;
    }
    app.m_pMainWnd = main;
    main->MoveWindow(0, 0, 1024, 768);
    main->ShowWindow(SW_SHOW);
    InitKVPlotter();
    session = OpenSession(file, false);
    if (!session) {
        ADD_FAILURE() << "the survey was not opened";
        return;
    }
    session->SetCurrentChannel(plot ? 1 : 0);
    if (plot) StartPlotter();
    if (frame) {
        frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
        Pump();
    }
}

PlotterRun::~PlotterRun()
{
    // The files written by a test are not saved; the sessions end as the program closes its files, the plotter's
    // documents and frames with them.
    host.CloseSessions();
    KVPumpMessages();
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    KVPumpMessages();
}

CFileSession* PlotterRun::OpenSession(const std::string& file, bool readOnly)
{
    return host.OpenSession(file, readOnly);
}

void PlotterRun::CloseSession(int index)
{
    host.CloseSession(index);
}

CMDIChildWnd* PlotterRun::OpenSheetFrame()
{
    auto* sheet = new CMDIChildWnd;
    if (!sheet->LoadFrame(kSheetFrame, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, main)) return nullptr;
    sheet->ShowWindow(SW_SHOW);
    Pump();
    return sheet;
}

void PlotterRun::Pump()
{
    for (int i = 0; i < 3; ++i) KVPumpMessages();
}

void PlotterRun::StartPlotter()
{
    // The session asks the main window for a plotter ("StartPlotter").
    session->BeReadyToPlot();
    Pump();
    // Making the plotter shows and hides its trend dialog, which offscreen leaves no window active. The user's
    // next click in the main window makes it the active one again, so that a dialog opened from the plot is the
    // active window while it is up (where the focus goes after a refusal).
    main->SetForegroundWindow();
    Pump();
    FindPlotter(&main->toolbar);
}

void PlotterRun::Plot(int channel)
{
    // PlotCurrentColumn takes no channel, so the current one has to be set first.
    session->SetCurrentChannel(channel);
    session->PlotCurrentColumn();
}

// Follows the order of a real paint, OnPrepareDC before OnDraw, with the recording already running
// for both.
static std::vector<KVDrawOp> record(CView* v)
{
    std::vector<KVDrawOp> ops;
    RECT r;
    v->GetClientRect(&r);
    CDC dc;
    dc.CreateRecording(r.right, r.bottom);
    dc.StartRecording(&ops);
    v->OnPrepareDC(&dc);
    v->OnDraw(&dc);
    dc.StopRecording();
    return ops;
}

std::vector<KVDrawOp> PlotterRun::RecordPlot()
{
    return record(view);
}

std::vector<KVDrawOp> PlotterRun::RecordPane()
{
    return record(pane);
}

// An id that is no edit fails the test but returns only from this helper; the caller goes on.
void TypeInto(CWnd* dialog, int id, const std::string& text)
{
    auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetFocus();
    edit->SetSel(0, -1);
    edit->Clear();
    if (!text.empty()) kvtest::Type(edit, text);
}

// The answer is queued before the click, because the box comes up during it. The dialog must still
// be open afterwards.
void ExpectRefusal(CDialog& dialog, int button, const std::string& message)
{
    kvtest::Responder says;
    says.Expect(message, IDOK);
    kvtest::ClickItem(&dialog, button);
    EXPECT_TRUE(says.Done()) << message;
    EXPECT_FALSE(dialog.KVEnded()) << message;
}

int Count(const std::vector<KVDrawOp>& ops, const std::string& op)
{
    int n = 0;
    for (const KVDrawOp& o : ops) n += o.op == op;
    return n;
}

}  // namespace kvplottest
