/*
 * Shows the registered points in an editable table. The dialog works on its own copy, m_points:
 * cell edits change that copy, and Show Point or OK writes it to the document. Deleting goes the
 * other way, changing the document first and then reloading the copy. The dialog is modeless and
 * deletes itself once its window is gone, so it must be allocated with new and no member may be
 * touched after DestroyWindow.
 */
#include "EditPointsDlg.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"

namespace {
const KVDialogResource
    editPointsDialog({int(IDD_EDIT_POINTS),
                      "Edit registered points",
                      300,
                      170,
                      "MS Sans Serif",
                      8,
                      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      {
                          {int(IDC_POINT_LIST), KVCtl::ListView, "", 7, 7, 286, 130,
                           LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
                          {int(IDC_DELETE_POINT), KVCtl::PushButton, "&Delete Point", 7, 147, 60, 14, WS_TABSTOP},
                          {int(IDC_SHOW_POINT), KVCtl::PushButton, "&Show Point", 73, 147, 60, 14, WS_TABSTOP},
                          {IDOK, KVCtl::PushButton, "OK", 179, 147, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                          {IDCANCEL, KVCtl::PushButton, "Cancel", 243, 147, 50, 14, WS_TABSTOP},
                      }});

// The whole text (spaces around it aside) is one number of the kind.
bool parseInt(const std::string& text, std::int32_t& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left after the number rejects the text: "12.5" stops at the point and fails, while
    // "12 " passes.
    if (*end != '\0') return false;
    // Parsing in 64 bits lets a value such as 3000000000 be read and then refused here instead of
    // being cut to 32 bits.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool parseDouble(const std::string& text, double& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // strtod accepts "inf" and "nan" as numbers; the finite test keeps them out of the points.
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    out = v;
    return true;
}
}  // namespace

BEGIN_MESSAGE_MAP(CEditPointsDlg, CDialog)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_EDIT_CHANGED, &CEditPointsDlg::OnCellEdited)
ON_BN_CLICKED(IDC_DELETE_POINT, &CEditPointsDlg::OnDeletePoint)
ON_BN_CLICKED(IDC_SHOW_POINT, &CEditPointsDlg::OnShowPoint)
ON_NOTIFY(NM_RCLICK, IDC_POINT_LIST, &CEditPointsDlg::OnRightClick)
END_MESSAGE_MAP()

CEditPointsDlg::CEditPointsDlg(CZQGeoMapView* view) : CDialog(IDD_EDIT_POINTS, view), m_pView(view)
{
}

void CEditPointsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_POINT_LIST, m_list);
}

BOOL CEditPointsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_currentRow = -1;
    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    m_points = doc ? doc->m_points : std::vector<RegisteredPoint>{};
    CRect r;
    m_list.GetWindowRect(&r);
    const int w = r.Width();
    // The widths add up to slightly less than the control: for 400 pixels they are 100, 49, 49,
    // 100 and 100, or 398 in all.
    m_list.InsertColumn(0, "Index", LVCFMT_CENTER, w / 4);
    m_list.InsertColumn(1, "X", LVCFMT_CENTER, w / 8 - 1);
    m_list.InsertColumn(2, "Y", LVCFMT_CENTER, w / 8 - 1);
    m_list.InsertColumn(3, "UTM X", LVCFMT_CENTER, w / 4);
    m_list.InsertColumn(4, "UTM Y", LVCFMT_CENTER, w / 4);
    // Grid lines, full-row selection and the regional bit.
    m_list.SetExtendedStyle(0x221);
    FillList();
    UpdateData(FALSE);
    return TRUE;
}

// Map coordinates are shown to two decimals while the point keeps its full value. Only an edited
// cell is parsed back, so the other coordinates of that row lose nothing. Columns outside 1 to 4
// give an empty text.
std::string CEditPointsDlg::CellText(const RegisteredPoint& point, int column)
{
    char text[64];
    switch (column) {
    case 1: std::snprintf(text, sizeof text, "%i", int(point.column)); break;
    case 2: std::snprintf(text, sizeof text, "%i", int(point.row)); break;
    case 3: std::snprintf(text, sizeof text, "%.2f", point.X); break;
    case 4: std::snprintf(text, sizeof text, "%.2f", point.Y); break;
    default: return {};
    }
    return text;
}

bool CEditPointsDlg::ReadCell(const std::string& text, int column, RegisteredPoint& point)
{
    switch (column) {
    case 1: return parseInt(text, point.column);
    case 2: return parseInt(text, point.row);
    case 3: return parseDouble(text, point.X);
    case 4: return parseDouble(text, point.Y);
    default: return false;
    }
}

// Adds rows without clearing the list, so callers must start with an empty one, as OnInitDialog
// and Refresh do. List row k always stands for m_points[k], though its label is k + 1.
void CEditPointsDlg::FillList()
{
    for (std::size_t k = 0; k < m_points.size(); ++k) {
        const int row = m_list.InsertItem(int(k), std::to_string(k + 1));
        for (int c = 1; c <= 4; ++c) {
            m_list.SetItemText(row, c, CellText(m_points[k], c));
            m_list.SetCellKind(row, c, CListCtrl::EditCell);
        }
    }
    const int count = m_list.GetItemCount();
    // Keeps the remembered row when it still exists, else takes the last one: with 5 rows and
    // m_currentRow at -1, row 4 is chosen. An empty list gives -1 and selects nothing.
    const int chosen = m_currentRow >= 0 && m_currentRow < count ? m_currentRow : count - 1;
    if (chosen >= 0) {
        m_list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(chosen, FALSE);
    }
    m_list.SetFocus();
}

void CEditPointsDlg::Refresh()
{
    // Copy and list are both emptied first, so a missing document or one without points leaves an
    // empty table.
    m_points.clear();
    m_list.DeleteAllItems();
    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    if (doc && !doc->m_points.empty()) {
        m_points = doc->m_points;
        FillList();
    }
}

LRESULT CEditPointsDlg::OnCellEdited(WPARAM wRow, LPARAM lColumn)
{
    const int row = int(wRow), column = int(lColumn);
    if (row < 0 || row >= int(m_points.size()) || column < 1 || column > 4) return 0;
    RegisteredPoint& point = m_points[std::size_t(row)];
    // The list already holds the new text here. If it cannot be read, the point is unchanged, so
    // CellText restores the previous value.
    if (!ReadCell(m_list.GetItemText(row, column), column, point)) {
        AfxMessageBox("Input data format is wrong. \nPlease input it again");
        m_list.SetItemText(row, column, CellText(point, column));
    }
    return 0;
}

void CEditPointsDlg::OnRightClick(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A click outside the rows resets this to -1. The value enables the Delete key and tells
    // FillList which row to select; the row deleted is the list's selected one.
    m_currentRow = nm && nm->iItem >= 0 && nm->iItem < m_list.GetItemCount() ? nm->iItem : -1;
    if (result) *result = 0;
}

BOOL CEditPointsDlg::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && m_currentRow >= 0) {
        CWnd* focus = CWnd::GetFocus();
        if (focus && (focus == &m_list || focus->GetParent() == &m_list)) {
            OnDeletePoint();
            // Returning TRUE marks the key as handled, so it is not dispatched to the focused
            // window as well.
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

void CEditPointsDlg::OnDeletePoint()
{
    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    if (!doc || doc->m_points.empty()) return;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= int(doc->m_points.size())) return;
    doc->m_points.erase(doc->m_points.begin() + row);
    const int left = int(doc->m_points.size());
    // Selects the point that moves into the gap, or the new last one. Deleting row 2 of 3 leaves 2
    // points, so row 1 is chosen; deleting row 1 keeps 1. This must be set before Refresh, whose
    // FillList call uses it.
    m_currentRow = left == 0 ? -1 : (row < left ? row : row - 1);
    Refresh();
    m_pView->Invalidate(FALSE);
    m_pView->EstimateExtentFromPoints();
}

void CEditPointsDlg::OnShowPoint()
{
    UpdateData(TRUE);
    CZQGeoMapDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    if (!doc) return;
    // The document keeps these points even if the dialog is cancelled afterwards, because OnCancel
    // only destroys the window.
    doc->m_points = m_points;
    m_pView->Invalidate(FALSE);
}

void CEditPointsDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // Held in a local because DestroyWindow leads to PostNcDestroy, which deletes this object
    // before the last line runs.
    CZQGeoMapView* view = m_pView;
    // Unchanged points leave the extent as it is (a resampled raster's own, for one).
    if (CZQGeoMapDoc* doc = view ? view->GetDocument() : nullptr; doc && doc->m_points != m_points) {
        doc->m_points = m_points;
        view->EstimateExtentFromPoints();
    }
    DestroyWindow();
    if (view) view->Invalidate(FALSE);
}

void CEditPointsDlg::OnCancel()
{
    // The base OnCancel is not called: it ends a modal loop, and a modeless dialog has to be
    // destroyed instead.
    DestroyWindow();
}

void CEditPointsDlg::PostNcDestroy()
{
    // The view drops its pointer before the object goes, so it is not left pointing at freed
    // memory.
    if (m_pView) m_pView->ForgetEditPointsDialog(this);
    delete this;
}
