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

namespace kvgridtest {

// The program's binding of the grid view takes the same copy of the library as the tests.
[[maybe_unused]] static void (*const kInit)() = &InitKVGrid;

kvtest::SurveyFixture MagFixture()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 2}, {"L3", 4}};
    const double m = kvtest::kMissing;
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

GridRun::GridRun(const std::string& file, int dataChannel)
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
    session->SetCurrentChannel(dataChannel);
    Pump();
}

GridRun::~GridRun()
{
    if (!app) return;
    if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
    KVPumpMessages();
    app.reset();
}

void GridRun::Pump()
{
    for (int i = 0; i < 3; ++i) KVPumpMessages();
}

CKVGridDoc* GridRun::StartGrid(std::function<std::intptr_t(CSetChannelsDlg&)> answer)
{
    if (!session) return nullptr;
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
    app->ReloadGridDataChannel() = data;
    app->ReloadGridXChannel() = x;
    app->ReloadGridYChannel() = y;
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
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(box, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
}

std::string Selected(CDialog& dialog, int box)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(box));
    if (!combo || combo->GetCurSel() < 0) return "";
    std::string text;
    combo->GetLBText(combo->GetCurSel(), text);
    return text;
}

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

void Install(CKVGridDoc& doc, const NodeGrid& g)
{
    const std::size_t n = g.x.size();
    auto copy = [n](const std::vector<double>& v) {
        auto* p = new double[n];
        std::copy(v.begin(), v.end(), p);
        return p;
    };
    doc.SetNodes(copy(g.x), copy(g.y), copy(g.z), static_cast<long>(n));
    if (!doc.m_pGridding) doc.m_pGridding = new CKVGridding(&doc);
    doc.m_pGridding->SetGridFromFile(g.uMin, g.uMax, g.vMin, g.vMax, g.nU, g.nV, g.xc, g.yc, g.angle, g.radius);
    doc.m_bHasGrid = TRUE;
}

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
    dc.SelectObject(old);
    return e;
}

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
    view->SendMessage(WM_COMMAND, ID_GRID_TOOLS, 0);
    tools = view->m_pToolsDlg.get();
}

void ToolsRun::WithGrid()
{
    Install(*doc, MakeGrid(3, 2, 0, 0, 100, 100, 0, [](int i, int j) { return 10.0 * i + j; }));
    doc->m_bHasGrid = TRUE;
}

void ToolsRun::Clean()
{
    Paint();
    clean.clear();
    for (int slot = 0; slot < CKVGridView::kLayerSlots; ++slot)
        if (!view->IsLayerDirty(slot)) clean.push_back(slot);
}

bool ToolsRun::Marked(int slot) const
{
    return std::find(clean.begin(), clean.end(), slot) != clean.end() && view->IsLayerDirty(slot);
}

std::vector<int> ToolsRun::MarkedLayers() const
{
    std::vector<int> out;
    for (int slot : clean)
        if (view->IsLayerDirty(slot)) out.push_back(slot);
    return out;
}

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
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b ? b->GetSafeHwnd() : nullptr));
}

bool ToolsRun::Enabled(CWnd& page, int id)
{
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
