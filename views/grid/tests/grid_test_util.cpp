#include "grid_test_util.h"

#include <QImage>

#include <algorithm>

#include "GridToolsDlg.h"
#include "kv/testing/temp_dir.h"

#include <cmath>
#include <cstring>

#include "kv/grid/KVGrid.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/controls.h"
#include "kv/user_messages.h"

namespace kvgridtest {

// The program's binding of the grid view takes the same copy of the library as the tests.
[[maybe_unused]] static void (*const kInit)() = &InitKVGrid;

// Each channel holds nine values in line order, 3 + 2 + 4, so indices 0-2 belong to L1, 3-4 to L2
// and 5-8 to L3. The one missing MAGX value is at index 6, the second location of L3. A change to
// the line lengths needs the same change in every channel.
kvtest::SurveyFixture MagFixture()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 2}, {"L3", 4}};
    const double m = kvtest::kMissing;
    // Fills in units "u", which the numeric channels below leave to their own helper.
    auto channel = [](const std::string& name, std::vector<double> v) {
        kvtest::FixtureChannel c;
        c.name = name;
        c.units = "u";
        c.values = std::move(v);
        return c;
    };
    f.channels.push_back(kvtest::Numeric("LINE", {1, 1, 1, 2, 2, 3, 3, 3, 3}));
    f.channels.push_back(kvtest::Numeric("EASTING", {100, 110, 120, 500, 510, 200, 210, 220, 230}));
    f.channels.push_back(kvtest::Numeric("NORTHING", {0, 0, 0, 900, 900, 50, 50, 50, 50}));
    f.channels.push_back(kvtest::Numeric("MAGX", {10, 20, 30, 1000, 2000, 40, m, 60, 70}));
    f.channels.push_back(kvtest::Numeric("MAGY", {5, 5, 5, 5, 5, 6, 6, 6, 6}));
    kvtest::FixtureChannel note;
    note.name = "NOTE";
    note.dataType = 4;
    note.width = 4;
    note.texts = std::vector<std::string>(9, "ok");
    f.channels.push_back(note);
    return f;
}

namespace {
constexpr UINT kMainFrame = 128;
// The message pane, then the five information panes, as the program's status bar has them.
const UINT kIndicators[] = {ID_SEPARATOR, 61446, 61447, 61448, 61449, 61450};

// A new grid frame where the program's main frame, maximised on the test screen, puts it: its view 550 x 430.
void placeFrame(CDocument& document)
{
    CView* view = document.Views().empty() ? nullptr : document.Views().front();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return;
    RECT outer, inner;
    frame->GetWindowRect(&outer);
    view->GetClientRect(&inner);
    // A client rectangle starts at 0, so its right and bottom are its width and height. Outer size
    // less client size is what the borders take: an outer width of 600 round a client of 580 asks
    // for 550 + 20 = 570.
    const int w = 550 + (outer.right - outer.left) - inner.right, h = 430 + (outer.bottom - outer.top) - inner.bottom;
    frame->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
}

}  // namespace

BEGIN_MESSAGE_MAP(GridMainWindow, CMDIFrameWnd)
ON_MESSAGE(UM_VIEW_COMMAND, &GridMainWindow::OnViewCommand)
END_MESSAGE_MAP()

bool GridMainWindow::MakeStatusBar()
{
    if (!statusBar.Create(this) || !statusBar.SetIndicators(kIndicators, 6)) return false;
    // Starts at 1 so that the message pane keeps the style and width it was given by
    // SetIndicators, which must come first because it makes the panes.
    for (int i = 1; i < 6; ++i) statusBar.SetPaneInfo(i, kIndicators[i], SBPS_NORMAL, 120);
    host->statusBar = &statusBar;
    return true;
}

// The LPARAM carries a pointer to a C string, copied here before anything else runs. The result is
// 1 for a command taken, whether acted on or written down, and 0 for a null pointer.
LRESULT GridMainWindow::OnViewCommand(WPARAM, LPARAM text)
{
    if (!text) return 0;
    const std::string command = reinterpret_cast<const char*>(text);
    if (command == "StartGrid")
        StartGrid();
    else
        heard.push_back(command);
    return 1;
}

void GridMainWindow::StartGrid()
{
    CFileSession* session = host ? host->GetActiveSession() : nullptr;
    if (!session) return;
    CDocument* document = nullptr;
    // A first request opens a document with the host's preset; a later one keeps the document and
    // grids the current column in it.
    if (!session->IfGridCreated()) {
        document = OpenKVGridDocument(session, host->gridPreset);
    } else {
        document = session->GetGridDocument();
        session->GridCurrentColumn();
    }
    if (!document) return;
    // The created flag is still unset for a new document, which is how a frame is placed just
    // once. Setting the flag before this test would leave new frames at their default size.
    if (!session->IfGridCreated()) placeFrame(*document);
    session->SetGridCreated(TRUE);
    if (!session->GetGridShowStatus()) {
        session->ShowGrid(1);
        // No prompts of its buttons on the status bar: the bar stands where the pointer rests offscreen, and the
        // status bar's message pane is the tests' to read.
        if (!m_toolbarMade) toolbar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS);
        LoadKVGridTool(&toolbar);
        m_toolbarMade = true;
        host->toolBars[static_cast<int>(KVViewKind::Grid)] = &toolbar;
    }
    // Activation comes last, after the toolbar has been shown.
    session->ActivateGridView();
}

// A failure here is reported and leaves session null; StartGrid and StartGridWithPreset then
// return null instead of going on.
GridRun::GridRun(const std::string& file, int dataChannel)
{
    main = new GridMainWindow;
    main->host = &host;
    if (!main->LoadFrame(kMainFrame) || !main->MakeStatusBar()) {
        ADD_FAILURE() << "no main window";
        return;
    }
    app.m_pMainWnd = main;
    // Maximised on the screen, as the program shows its main frame.
    main->ShowWindow(SW_SHOWMAXIMIZED);
    InitKVGrid();
    session = host.OpenSession(file);
    if (!session) {
        ADD_FAILURE() << "the survey was not opened";
        return;
    }
    session->SetCurrentChannel(dataChannel);
    Pump();
}

// Sessions are closed while the main window still exists, then messages are handled, and only then
// is the window destroyed. The application's pointer is cleared so that it doesn't outlive the
// window.
GridRun::~GridRun()
{
    // The files written by a test are not saved; the sessions end as the program closes its files, the grid's
    // documents and frames with them.
    host.CloseSessions();
    KVPumpMessages();
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    KVPumpMessages();
}

void GridRun::CloseSession(int index)
{
    // The run's own pointer is dropped before the host ends the session, while the comparison with
    // the host's list can still be made.
    if (index >= 0 && index < static_cast<int>(host.sessions.size()) &&
        host.sessions[static_cast<std::size_t>(index)] == session)
        session = nullptr;
    host.CloseSession(index);
}

void GridRun::Pump()
{
    // Repeated so that messages posted while one pass is handled get a further pass.
    for (int i = 0; i < 3; ++i) KVPumpMessages();
}

CKVGridDoc* GridRun::StartGrid(std::function<std::intptr_t(CSetChannelsDlg&)> answer)
{
    if (!session) return nullptr;
    // The answer has to be registered before BeReadyToGrid, since the dialog may come up inside
    // that call.
    if (answer)
        responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, std::move(answer));
    else
        responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [](CSetChannelsDlg&) { return IDCANCEL; });
    session->BeReadyToGrid();
    Pump();
    doc = dynamic_cast<CKVGridDoc*>(session->GetGridDocument());
    return doc;
}

CKVGridDoc* GridRun::StartGridWithPreset(int data, int x, int y)
{
    if (!session) return nullptr;
    // The preset is stored in the host, where the main window's StartGrid reads it when the
    // session's request arrives.
    host.gridPreset = {data, x, y};
    session->BeReadyToGrid();
    Pump();
    doc = dynamic_cast<CKVGridDoc*>(session->GetGridDocument());
    return doc;
}

void Choose(CDialog& dialog, int box, const std::string& name)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(box));
    ASSERT_NE(combo, nullptr);
    const int item = combo->FindStringExact(-1, name);
    ASSERT_GE(item, 0) << name;
    combo->SetCurSel(item);
    // Setting a selection in code sends no notification, so the change is announced by hand;
    // otherwise the dialog would not learn of the choice.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(box, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
}

std::string Selected(CDialog& dialog, int box)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(box));
    // An empty string stands both for a control that is no combo box and for a box with nothing
    // selected.
    if (!combo || combo->GetCurSel() < 0) return "";
    std::string text;
    combo->GetLBText(combo->GetCurSel(), text);
    return text;
}

// Nodes run along u first, so node (i, j) is at index j * nU + i. The extents count intervals, not
// nodes: 3 nodes at 100 give uMax 200. With an angle of 90, node (1, 0) at du 100 lands at about
// (x0, y0 + 100).
NodeGrid MakeGrid(int nU, int nV, double x0, double y0, double du, double dv, float angle,
                  const std::function<double(int, int)>& value)
{
    NodeGrid g;
    g.nU = nU;
    g.nV = nV;
    g.uMin = 0;
    g.uMax = (nU - 1) * du;
    g.vMin = 0;
    g.vMax = (nV - 1) * dv;
    g.xc = x0;
    g.yc = y0;
    g.angle = angle;
    const double a = angle * 0.017453292522222223, c = std::cos(a), s = std::sin(a);
    for (int j = 0; j < nV; ++j)
        for (int i = 0; i < nU; ++i) {
            const double u = i * du, v = j * dv;
            g.x.push_back(u * c - v * s + x0);
            g.y.push_back(u * s + v * c + y0);
            g.z.push_back(value(i, j));
        }
    return g;
}

// Hands the document its own copies of the nodes, then describes them to the gridding object,
// which is made here if the document has none. The buffers take their size from x, so y and z must
// have the same length.
void Install(CKVGridDoc& doc, const NodeGrid& g)
{
    const std::size_t n = g.x.size();
    auto copy = [n](const std::vector<double>& v) {
        auto p = std::make_unique<double[]>(n);
        std::copy(v.begin(), v.end(), p.get());
        return p;
    };
    doc.SetNodes(copy(g.x), copy(g.y), copy(g.z), static_cast<long>(n));
    if (!doc.m_pGridding) doc.m_pGridding = std::make_unique<CKVGridding>(&doc);
    doc.m_pGridding->SetGridFromFile(g.uMin, g.uMax, g.vMin, g.vMax, g.nU, g.nV, g.xc, g.yc, g.angle, g.radius);
    doc.m_bHasGrid = TRUE;
}

// Lines are named L1, L2 and so on, and their locations are laid end to end in the channels, so
// the line lengths are what divides the values again.
std::string surveyFile(const std::string& name, const std::vector<std::vector<Location>>& lines)
{
    kvtest::SurveyFixture f;
    std::vector<double> xs, ys, vs;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        f.lines.push_back({"L" + std::to_string(l + 1), static_cast<long>(lines[l].size())});
        for (const Location& p : lines[l]) {
            xs.push_back(p.x);
            ys.push_back(p.y);
            vs.push_back(p.v);
        }
    }
    f.channels = {kvtest::Numeric("X", xs), kvtest::Numeric("Y", ys), kvtest::Numeric("V", vs)};
    return f.Write(kvtest::TestPath(name));
}

std::vector<std::vector<Location>> gravityLayout()
{
    std::vector<std::vector<Location>> out;
    for (int l = 0; l < 5; ++l) {
        std::vector<Location> line;
        for (int k = 0; k < 81; ++k) {
            const double x = 452000 + 25.0 * k, y = 5412000 + 100.0 * l;
            // Values fall by 0.004 per location and rise by 0.01 per line: the first line ends at
            // x 454000 with 980837.8 - 0.32 = 980837.48.
            line.push_back({x, y, 980837.8 - 0.004 * k + 0.01 * l});
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::vector<Location>> threeLines()
{
    return {{{0, 0, 1}, {100, 0, 2}, {200, 0, 3}},
            {{0, 50, 4}, {100, 50, 5}, {200, 50, 6}},
            {{0, 100, 7}, {100, 100, 8}, {200, 100, 9}}};
}

// Channel 2 is V and the preset names V, X and Y in that order. When no view comes up, view stays
// null, which tests check before using the run.
MapRun::MapRun(const std::string& file, int w, int h) : GridRun(file, 2)
{
    StartGridWithPreset(2, 0, 1);
    if (!doc || doc->Views().empty()) {
        ADD_FAILURE() << "no grid view";
        return;
    }
    view = dynamic_cast<CKVGridView*>(doc->Views().front());
    client = {0, 0, w, h};
    // The window painted itself at its own size: the tests' pictures start from a full redraw.
    view->m_bStretchLayers = FALSE;
    view->SetLayerDirty(CKVGridView::LayerAll);
}

COLORREF MapRun::Paint()
{
    // A fresh canvas for each paint keeps pixels of an earlier picture out of this one. At reads
    // from this canvas, so it needs a Paint first.
    canvas = std::make_unique<Canvas>(client.right, client.bottom);
    view->PaintInto(&canvas->dc, client);
    return 0;
}

CSize recordedTextExtent(CDC& dc, const KVDrawOp& text)
{
    LOGFONT lf{};
    lf.lfHeight = text.fontHeight;
    lf.lfWeight = text.fontWeight;
    lf.lfItalic = text.fontItalic ? 1 : 0;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", text.fontFace.c_str());
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    const CSize e = dc.GetTextExtent(text.text);
    // The font is taken out of the context before it goes out of scope, since a selected font must
    // not be deleted.
    dc.SelectObject(old);
    return e;
}

// The result points into ops, so it holds only while that vector lives and is not changed.
std::vector<const KVDrawOp*> opsOf(const std::vector<KVDrawOp>& ops, const std::string& kind)
{
    std::vector<const KVDrawOp*> out;
    for (const KVDrawOp& op : ops)
        if (op.op == kind) out.push_back(&op);
    return out;
}

void typeInto(CDialog& dialog, int id, const std::string& text)
{
    CWnd* edit = dialog.GetDlgItem(id);
    ASSERT_NE(edit, nullptr);
    // The field takes the focus before it is emptied, as the user's selection of its text does: the field left
    // is read whole.
    edit->SetFocus();
    edit->SetWindowText("");
    kvtest::Type(edit, text);
}

// The printer's page of 4960 x 7016 dots at 600 dpi is about 8.27 x 11.69 inches.
RecordingContext::RecordingContext(bool printer)
{
    if (printer) {
        dc.CreateRecording(4960, 7016, 600);
        dc.m_bPrinting = TRUE;
    } else {
        dc.CreateRecording(800, 600, 96);
    }
    dc.StartRecording(&list);
}

ToolsRun::ToolsRun(const std::function<void(ToolsRun&)>& before, const std::vector<std::vector<Location>>& lines)
    : MapRun(surveyFile("tools.kvt", lines))
{
    if (!view) return;
    if (before) before(*this);
    Open();
    if (!tools || !tools->GetSafeHwnd()) ADD_FAILURE() << "no Tools dialog";
}

void ToolsRun::Open()
{
    // The message is sent, not posted, so the command has been handled when the dialog pointer is
    // read.
    view->SendMessage(WM_COMMAND, ID_GRID_TOOLS, 0);
    tools = view->m_pToolsDlg.get();
}

void ToolsRun::WithGrid()
{
    // The node values in storage order are 0, 10, 20, 1, 11, 21, over x 0 to 200 and y 0 to 100.
    Install(*doc, MakeGrid(3, 2, 0, 0, 100, 100, 0, [](int i, int j) { return 10.0 * i + j; }));
    doc->m_bHasGrid = TRUE;
}

// Takes the baseline for Marked, MarkedLayers and Expected, so it must run before the action under
// test.
void ToolsRun::Clean()
{
    Paint();
    clean.clear();
    for (int slot = 0; slot < CKVGridView::kLayerSlots; ++slot)
        if (!view->IsLayerDirty(slot)) clean.push_back(slot);
}

bool ToolsRun::Marked(int slot) const
{
    // A layer that was still dirty after Clean gives false, since its mark can't be put down to
    // the action.
    return std::find(clean.begin(), clean.end(), slot) != clean.end() && view->IsLayerDirty(slot);
}

std::vector<int> ToolsRun::MarkedLayers() const
{
    std::vector<int> out;
    for (int slot : clean)
        if (view->IsLayerDirty(slot)) out.push_back(slot);
    return out;
}

// Walks clean in the same order as MarkedLayers, so the two results can be compared directly,
// whatever the order of want.
std::vector<int> ToolsRun::Expected(const std::vector<int>& want) const
{
    std::vector<int> out;
    for (int slot : clean)
        if (std::find(want.begin(), want.end(), slot) != want.end()) out.push_back(slot);
    return out;
}

void ToolsRun::Click(CWnd& page, int id)
{
    // The click alone, no events handled after it: a paint of the view would take the marks away.
    auto* button = dynamic_cast<CButton*>(page.GetDlgItem(id));
    if (!button) {
        ADD_FAILURE() << "no button " << id;
        return;
    }
    button->Click();
}

void ToolsRun::Press(CWnd& page, int id)
{
    CWnd* b = page.GetDlgItem(id);
    // Sends the page the command a button would send, without going through the button itself, so
    // the handler runs whatever the button's state.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b ? b->GetSafeHwnd() : nullptr));
}

bool ToolsRun::Enabled(CWnd& page, int id)
{
    // The control must exist on the page: there is no check for a missing one.
    return page.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

std::string writePng(const std::string& name)
{
    const std::string p = kvtest::TestPath(name);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    image.save(QString::fromStdString(p), "PNG");
    return p;
}

}  // namespace kvgridtest
