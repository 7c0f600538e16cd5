#include "plotter_test_util.h"

#include "kv/testing/ui_driver.h"
#include "kv/ui/frame.h"

namespace kvplottest {

// The program's binding of the plotter (its initialiser, the toolbar the main frame owns) takes the same copy of
// the library as the tests: the entry points are linked in from the tests' own objects.
[[maybe_unused]] static void (*const kInit)() = &InitKVPlotter;

std::vector<double> Ramp(long n, double first, double step)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + i * step;
    return v;
}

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

PlotterRun::PlotterRun(const std::string& file, bool plot, int width, int height)
{
    app = std::make_unique<CKavrelApp>();
    app->m_startPauseMs = 0;
    app->SetCommandLine({file});
    if (!app->InitInstance()) {
        ADD_FAILURE() << "the program did not start";
        return;
    }
    if (app->GetSessionList().empty()) {
        ADD_FAILURE() << "the survey was not opened";
        return;
    }
    session = app->GetSessionList().front();
    app->SetActiveIndex(0);
    session->SetCurrentChannel(plot ? 1 : 0);
    if (plot) StartPlotter();
    if (frame) {
        frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER);
        Pump();
    }
}

PlotterRun::~PlotterRun()
{
    if (!app) return;
    if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
    KVPumpMessages();
    app.reset();
}

void PlotterRun::Pump()
{
    for (int i = 0; i < 3; ++i) KVPumpMessages();
}

void PlotterRun::StartPlotter()
{
    // The session asks the main frame for a plotter ("StartPlotter").
    session->BeReadyToPlot();
    Pump();
    doc = dynamic_cast<CKVPlotterDoc*>(session->GetPlotterDocument());
    if (!doc) {
        ADD_FAILURE() << "no plotter document";
        return;
    }
    auto* main = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    toolbar = main ? &main->m_plotToolBar : nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    pane = dynamic_cast<CKVYPaneView*>(doc->GetNextView(pos));
    view = dynamic_cast<CKVPlotterView*>(doc->GetNextView(pos));
    frame = view ? view->m_frame : nullptr;
}

void PlotterRun::Plot(int channel)
{
    session->SetCurrentChannel(channel);
    session->PlotCurrentColumn();
}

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

void TypeInto(CWnd* dialog, int id, const std::string& text)
{
    auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetFocus();
    edit->SetSel(0, -1);
    edit->Clear();
    if (!text.empty()) kvtest::Type(edit, text);
}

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
