/*
 * Holds what the pages of the Tools dialog share: number and slider conversions, builders for
 * dialog templates, and the base page that links controls, view and document. A control's command
 * reaches OnCommand, which runs the page's handler and then passes the command to the parent. OK
 * reads the controls into the members, and ApplyPage marks the page's layers dirty and repaints.
 * m_bLoading is set while code fills the controls, so that the resulting commands are not passed
 * on like user edits.
 */
#include "ToolsPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"

namespace kvtools {

const std::vector<std::string> kSizeList = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "15",
                                            "20", "25", "30", "40", "50", "60", "70", "80", "90", "100"};
const std::vector<std::string> kShapeList = {"Transparent Circle",
                                             "Transparent Square",
                                             "Transparent Romb",
                                             "Filled Circle",
                                             "Filled Square",
                                             "Filled Romb",
                                             "Crest",
                                             "Rotated Crest"};

// Codes start at 1 and follow the order of kShapeList. An index outside the list, such as -1 for
// no selection, gives 4, the code of "Filled Circle".
int ShapeCode(int index)
{
    if (index < 0 || index >= static_cast<int>(kShapeList.size())) return 4;
    return index + 1;
}

// The percentage of the way through the full range, cut towards zero: 25 in 0 to 50 gives 50. An
// empty range counts as 1 to avoid dividing by zero, a result that is not finite gives 0, and the
// clamp keeps the cast to int defined. Values outside the range give positions below 0 or above
// 100.
int SliderPosition(double value, double fullMin, double fullMax)
{
    double range = fullMax - fullMin;
    if (range == 0) range = 1.0;
    const double p = std::trunc((value - fullMin) * 100 / range);
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::clamp(p, -1e6, 1e6));
}

// Position 25 in 10 to 50 gives 20. SliderPosition drops fractions of a percent, so a value sent
// through both may come back changed.
double SliderValue(int position, double fullMin, double fullMax)
{
    return position * (fullMax - fullMin) * 0.01 + fullMin;
}

// The whole text must be a number, with blanks allowed around it: "5 " passes, "5 m" and an empty
// text fail. On failure value is left as it was.
bool ParseNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// "5.0" counts as whole, "5.5" does not; lo and hi are themselves allowed.
bool ParseWhole(const std::string& text, int lo, int hi, int& value)
{
    double v = 0;
    if (!ParseNumber(text, v) || v != std::trunc(v) || v < lo || v > hi) return false;
    value = static_cast<int>(v);
    return true;
}

namespace {
// Room for a text in dialog units of the page font.
int textWidth(const std::string& text)
{
    // An '&' that marks a shortcut letter takes no room, and "A&&B" counts as 3. Each character
    // gets 4.5 units, rounded up, plus 4 in all: "&Size" has n = 4 and gives 22.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')) ++n;
    return 4 + (n * 9 + 1) / 2;
}
}  // namespace

// Set two units lower, so that the 8 high text is centred on a 12 high EditBox with the same y.
KVControlTemplate Label(const std::string& text, int x, int y, int id)
{
    return {id, KVCtl::Static, text, x, y + 2, textWidth(text), 8};
}

KVControlTemplate Check(int id, const std::string& text, int x, int y)
{
    return {id, KVCtl::CheckBox, text, x, y, textWidth(text) + 14, 10, BS_AUTOCHECKBOX | WS_TABSTOP};
}

// Pass group for the first button of each set; WS_GROUP ends the set before it.
KVControlTemplate Radio(int id, const std::string& text, int x, int y, bool group)
{
    return {id, KVCtl::RadioButton,   text, x,
            y,  textWidth(text) + 14, 10,   BS_AUTORADIOBUTTON | WS_TABSTOP | (group ? WS_GROUP : 0)};
}

KVControlTemplate Button(int id, const std::string& text, int x, int y, int cx)
{
    return {id, KVCtl::PushButton, text, x, y, std::max(cx, textWidth(text) + 10), 14, WS_TABSTOP};
}

KVControlTemplate EditBox(int id, int x, int y, int cx, DWORD style)
{
    return {id, KVCtl::Edit, "", x, y, cx, 12, style | WS_BORDER | WS_TABSTOP};
}

KVControlTemplate DropList(int id, int x, int y, int cx, bool editable)
{
    return {id,  KVCtl::ComboBox,
            "",  x,
            y,   cx,
            100, (editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST) | WS_VSCROLL | WS_TABSTOP};
}

KVControlTemplate Group(const std::string& text, int x, int y, int cx, int cy)
{
    return {-1, KVCtl::GroupBox, text, x, y, std::max(cx, textWidth(text) + 10), cy, 0};
}

KVControlTemplate SwatchBox(int id, int x, int y)
{
    // Without SS_NOTIFY the static would send no STN_CLICKED, and OnCommand would never see a
    // click on the swatch.
    return {id, KVCtl::Static, "", x, y, 22, 12, SS_NOTIFY | SS_SUNKEN};
}

KVDialogTemplate PageTemplate(int id, const std::string& caption, std::vector<KVControlTemplate> controls)
{
    controls.push_back({IDOK, KVCtl::PushButton, "OK", 0, 0, 50, 14, BS_DEFPUSHBUTTON, true});
    return {id, caption, kPageWidth, kPageHeight, "MS Sans Serif", 8, WS_CHILD | DS_CONTROL, std::move(controls)};
}

KVControlTemplate SliderBar(int id, int x, int y, int cx)
{
    return {id, KVCtl::Slider, "", x, y, cx, 14, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP};
}

}  // namespace kvtools

BEGIN_MESSAGE_MAP(CToolsPage, CDialog)
ON_WM_SHOWWINDOW()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CToolsPage::CToolsPage(UINT idd, int index) : CDialog(idd, nullptr), m_nPageIndex(index)
{
}

CToolsPage::~CToolsPage() = default;

BOOL CToolsPage::OnInitDialog()
{
    // The dialog may be several parents up, as a page can sit in a tab control. The pointers are
    // set before the base call, so code that runs within it finds them.
    for (CWnd* w = GetParent(); w && !m_pToolsDlg; w = w->GetParent()) m_pToolsDlg = dynamic_cast<CGridToolsDlg*>(w);
    if (m_pToolsDlg) m_pView = m_pToolsDlg->m_pView;
    if (m_pView) m_pDoc = m_pView->m_pDoc;
    m_bLoading = true;
    CDialog::OnInitDialog();
    m_bLoading = false;
    // The buttons every page may have show their icons beside their texts.
    const std::pair<int, UINT> icons[] = {{IDC_PAGE_APPLY, IDI_PAGE_APPLY},
                                          {IDC_PAGE_INTERPOLATE, IDI_PAGE_INTERPOLATE},
                                          {15110, IDI_PAGE_CHANNELS},
                                          {15105, IDI_PAGE_LOAD_GRID},
                                          {15104, IDI_PAGE_SAVE_GRID},
                                          {15106, IDI_PAGE_LOAD_DIFFERENCE}};
    for (const auto& [id, icon] : icons) SetButtonIcon(id, icon);
    return TRUE;
}

void CToolsPage::SetButtonIcon(int id, UINT icon)
{
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        if (HICON h = LoadIcon(nullptr, icon)) button->SetIcon(h);
}

BOOL CToolsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    if (!parent || !m_pView) {
        // Nothing to edit: the page says so and takes the command.
        if (!m_bLoading && lParam) Message("Selected data value isn't available.");
        return TRUE;
    }
    if (m_bLoading) return CDialog::OnCommand(wParam, lParam);
    // A handler may destroy the page, so the flag is taken before the handlers and read after
    // them; from then on only locals are used.
    auto alive = KVAdoptedAlive();
    const UINT id = LOWORD(wParam);
    const auto swatch = m_swatches.find(static_cast<int>(id));
    // IDCANCEL skips the page's own handlers and only goes to the parent, so it cannot close the
    // page by itself.
    if (id == IDOK) {
        OnOK();
    } else if (swatch != m_swatches.end() && HIWORD(wParam) == STN_CLICKED) {
        if (OnSwatchClick(static_cast<int>(id))) {
            if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->Invalidate();
            OnSwatchChanged(static_cast<int>(id));
        }
    } else if (id != IDCANCEL)
        CDialog::OnCommand(wParam, lParam);
    if (!*alive) return TRUE;
    return static_cast<BOOL>(parent->SendMessage(WM_COMMAND, wParam, lParam));
}

BOOL CToolsPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CWnd* parent = GetParent()) *result = parent->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

// CDialog::OnOK is not called, since it would end the page. If the exchange fails, nothing is
// applied.
void CToolsPage::OnOK()
{
    if (!UpdateData(TRUE)) return;
    ApplyPage();
}

void CToolsPage::OnShowWindow(BOOL show, UINT)
{
    if (show && m_pToolsDlg) m_pToolsDlg->m_nActivePage = m_nPageIndex;
}

void CToolsPage::ApplyPage()
{
    if (!m_pView) return;
    for (int layer : m_applyLayers) m_pView->SetLayerDirty(layer);
    // In raster mode the whole-map picture is drawn again (it does nothing otherwise).
    m_pView->BuildMapBitmap();
    m_pView->RepaintRule();
}

// The old flag is put back rather than cleared, so a call during OnInitDialog does not end the
// loading state early.
void CToolsPage::ShowData()
{
    const bool loading = m_bLoading;
    m_bLoading = true;
    UpdateData(FALSE);
    m_bLoading = loading;
}

int CToolsPage::Message(const std::string& text, UINT type)
{
    // An unpinned dialog asks to be closed when it loses activation; pin prevents that while the
    // box is open and then restores the former state.
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    return AfxMessageBox(text, type);
}

BOOL CToolsPage::ChooseColour(COLORREF& colour)
{
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    CColorDialog dialog(colour, CC_RGBINIT | CC_FULLOPEN, this);
    if (dialog.DoModal() != IDOK) return FALSE;
    colour = dialog.GetColor();
    return TRUE;
}

BOOL CToolsPage::ChooseFont(LOGFONT& font, COLORREF& colour)
{
    if (!m_pView) return FALSE;
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    return m_pView->ChooseFontAndColor(&font, &colour);
}

BOOL CToolsPage::OnSwatchClick(int id)
{
    const auto it = m_swatches.find(id);
    return it != m_swatches.end() && it->second.colour && ChooseColour(*it->second.colour);
}

// Only the pointer is kept, and later painting and colour choices go through it, so the colour
// must outlive its use by the page.
void CToolsPage::AddSwatch(int id, COLORREF* colour)
{
    m_swatches[id].colour = colour;
    if (CWnd* w = GetDlgItem(id)) w->Invalidate();
}

HBRUSH CToolsPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind)
{
    if (wnd) {
        auto it = m_swatches.find(wnd->GetDlgCtrlID());
        if (it != m_swatches.end() && it->second.colour) {
            Swatch& s = it->second;
            // The swatch owns the brush because Windows paints with it after the return. It is
            // made anew only when the colour differs from the one shown, so a change made through
            // the pointer appears at the next repaint.
            if (!s.brush || s.shown != *s.colour) {
                s.brush = std::make_unique<CBrush>();
                s.brush->CreateSolidBrush(*s.colour);
                s.shown = *s.colour;
            }
            return s.brush.get();
        }
    }
    return CDialog::OnCtlColor(dc, wnd, kind);
}

void CToolsPage::FillList(int id, const std::vector<std::string>& entries)
{
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(id));
    if (!box) return;
    box->ResetContent();
    for (const std::string& e : entries) box->AddString(e);
}

std::string CToolsPage::ListEntry(int id) const
{
    auto* box = dynamic_cast<CComboBox*>(GetDlgItem(id));
    // An empty string stands for a missing list as well as for no selection.
    if (!box || box->GetCurSel() < 0) return {};
    return box->GetLBText(box->GetCurSel());
}

void CToolsPage::Enable(int id, BOOL enable)
{
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}
