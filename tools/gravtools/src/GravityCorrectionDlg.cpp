/*
 * Runs the gravity correction dialog, where each row of the algorithm list stands for one
 * correction and one child page. OnInitDialog reads the channel list once and then creates the
 * pages, which fill their own lists from it. Ticks are kept in m_checked, which decides whether
 * Apply is enabled and whether a page's controls are. On Apply, TakeSettings gathers the dialog
 * and its pages into one settings object, which OnOK hands to RunGravCorrection.
 */
#include "GravityCorrectionDlg.h"

#include "GravToolsIds.h"
#include "PageLayout.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr int kDialogWidth = 330, kDialogHeight = 200;

const KVDialogResource gravityCorrectionDialog(
    {IDD_GRAVITY_CORRECTION,
     "Gravity Correction",
     kDialogWidth,
     kDialogHeight,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
     {
         {-1, KVCtl::Static, "Latitude:", 7, 8, 50, 8},
         {IDC_GC_LATITUDE, KVCtl::ComboBox, "", 7, 18, 100, 80, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Longitude", 7, 36, 50, 8},
         {IDC_GC_LONGITUDE, KVCtl::ComboBox, "", 7, 46, 100, 80, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Elevation:", 7, 64, 50, 8},
         {IDC_GC_ELEVATION, KVCtl::ComboBox, "", 7, 74, 100, 80, kvgrav::kChannelCombo},
         {-1, KVCtl::Static, "Select Correction Algorithm:", 7, 94, 110, 8},
         {IDC_GC_ALGORITHMS, KVCtl::ListView, "", 7, 104, 110, 66,
          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "Apply", 204, 178, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED},
         {IDCANCEL, KVCtl::PushButton, "Exit", 266, 178, 55, 14, WS_TABSTOP},
     }});

// A row number is used directly as a GravAlgorithm value, so the names must stay in that enum's
// order.
const char* const kAlgorithmNames[kvgrav::kAlgorithmCount] = {"Theoretical (Latitude)", "Free Air", "Tidal", "Bouguer"};

}  // namespace

BEGIN_MESSAGE_MAP(CGravityCorrectionDlg, CDialog)
ON_REGISTERED_MESSAGE(WM_XLISTCTRL_CHECKBOX_CLICKED, &CGravityCorrectionDlg::OnCheckboxClicked)
ON_NOTIFY(NM_CLICK, IDC_GC_ALGORITHMS, &CGravityCorrectionDlg::OnAlgorithmClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_GC_ALGORITHMS, &CGravityCorrectionDlg::OnAlgorithmChanged)
END_MESSAGE_MAP()

CGravityCorrectionDlg::CGravityCorrectionDlg(CFileSession* session, CWnd* parent)
    : CDialog(IDD_GRAVITY_CORRECTION, parent), m_session(session)
{
}

void CGravityCorrectionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GC_LATITUDE, m_latitude);
    DDX_Control(dx, IDC_GC_LONGITUDE, m_longitude);
    DDX_Control(dx, IDC_GC_ELEVATION, m_elevation);
    DDX_Control(dx, IDC_GC_ALGORITHMS, m_algorithms);
}

CGravityPageDlg* CGravityCorrectionDlg::Page(int row)
{
    switch (row) {
    case kvgrav::kTheoretical: return &m_theoretical;
    case kvgrav::kFreeAir: return &m_freeAir;
    case kvgrav::kTidal: return &m_tidal;
    case kvgrav::kBouguer: return &m_bouguer;
    }
    return nullptr;
}

int CGravityCorrectionDlg::IsAlgorithmChecked(int row) const
{
    return row >= 0 && row < kvgrav::kAlgorithmCount ? m_checked[static_cast<std::size_t>(row)] : 0;
}

BOOL CGravityCorrectionDlg::OnInitDialog()
{
    // The base call runs the data exchange that binds the control members, so the lists can be
    // filled only after it.
    CDialog::OnInitDialog();
    if (m_session) m_channels = kvgrav::ListChannels(*m_session, false);
    kvgrav::FillChannelList(m_latitude, m_channels, kvgrav::Keyword("LAT"));
    kvgrav::FillChannelList(m_longitude, m_channels, kvgrav::Keyword("LONG"));
    kvgrav::FillChannelList(m_elevation, m_channels, kvgrav::Keyword("ELEV"));

    m_algorithms.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect list;
    m_algorithms.GetWindowRect(&list);
    m_algorithms.InsertColumn(0, " ", LVCFMT_LEFT, 15);
    m_algorithms.InsertColumn(1, "Algorithm", LVCFMT_LEFT, list.Width() - 17);
    for (int row = 0; row < kvgrav::kAlgorithmCount; ++row) {
        m_algorithms.InsertItem(row, "");
        m_algorithms.SetItemText(row, 1, kAlgorithmNames[row]);
        m_algorithms.SetCellCheck(row, 0, 0);
        m_algorithms.SetItemData(row, static_cast<DWORD_PTR>(row));
    }
    // This can raise LVN_ITEMCHANGED before the pages have windows; OnAlgorithmChanged ignores it
    // while m_ready is false.
    m_algorithms.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    // The pages, each with its own size, right edge 10 units inside the client's right edge, top 10 down.
    CRect client;
    GetClientRect(&client);
    // MapDialogRect turns 10 dialog units into pixels for each axis; with base units of 6 by 13
    // that is 15 across and 16 down, which is why margin.bottom serves as the distance from the
    // top.
    RECT margin{0, 0, 10, 10};
    MapDialogRect(&margin);
    for (int row = 0; row < kvgrav::kAlgorithmCount; ++row) {
        CGravityPageDlg* page = Page(row);
        // The owner must be set before Create: the page has no window yet, so SetOwner only stores
        // the pointer, and the page's OnInitDialog then fills its lists through it.
        page->SetOwner(this);
        if (!page->Create(page->GetTemplateId(), this)) continue;
        CRect size;
        page->GetWindowRect(&size);
        page->SetWindowPos(nullptr, client.right - margin.right - size.Width(), margin.bottom, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER);
        page->ShowWindow(row == 0 ? SW_SHOW : SW_HIDE);
    }
    m_shown = 0;
    m_ready = true;
    // The other pages get their enabled state from showPage when they are first chosen.
    m_theoretical.EnableByCheck();
    updateApply();
    return TRUE;
}

BOOL CGravityCorrectionDlg::DestroyWindow()
{
    // A page whose Create failed has no window and is skipped.
    for (int row = 0; row < kvgrav::kAlgorithmCount; ++row)
        if (Page(row)->m_hWnd) Page(row)->DestroyWindow();
    return CDialog::DestroyWindow();
}

void CGravityCorrectionDlg::showPage(int row)
{
    // m_shown starts at 0 and changes only after this check, so Page(m_shown) is never null.
    if (row < 0 || row >= kvgrav::kAlgorithmCount) return;
    if (row != m_shown) Page(m_shown)->ShowWindow(SW_HIDE);
    m_shown = row;
    Page(row)->ShowWindow(SW_SHOW);
    // The page may have missed a change of its check box while hidden, since OnCheckboxClicked
    // refreshes only the shown page.
    Page(row)->EnableByCheck();
}

void CGravityCorrectionDlg::updateApply()
{
    bool any = false;
    for (int c : m_checked) any = any || c != 0;
    if (CWnd* apply = GetDlgItem(IDOK)) apply->EnableWindow(any);
}

LRESULT CGravityCorrectionDlg::OnCheckboxClicked(WPARAM row, LPARAM)
{
    const int r = static_cast<int>(row);
    if (r < 0 || r >= kvgrav::kAlgorithmCount) return 0;
    // The flag is toggled here rather than read from the list, so both must start out clear, as
    // OnInitDialog and the member's initializer make them.
    m_checked[static_cast<std::size_t>(r)] = m_checked[static_cast<std::size_t>(r)] ? 0 : 1;
    updateApply();
    Page(m_shown)->EnableByCheck();
    return 0;
}

void CGravityCorrectionDlg::OnAlgorithmClick(NMHDR*, LRESULT*)
{
    const int row = m_algorithms.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) showPage(row);
}

void CGravityCorrectionDlg::OnAlgorithmChanged(NMHDR* header, LRESULT*)
{
    // The keyboard moves the selection without a click: the page follows it too.
    auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    // Moving the selection also notifies for the row that loses it; only the row that gains it is
    // followed.
    if (nm && (nm->uNewState & LVIS_SELECTED) && m_ready) showPage(nm->iItem);
}

bool CGravityCorrectionDlg::TakeSettings(kvgrav::GravCorrectionSettings& s)
{
    // On false the settings may be partly filled, so a caller must not use them.
    if (!UpdateData(TRUE)) return false;
    for (int row = 0; row < kvgrav::kAlgorithmCount; ++row) {
        s.checked[static_cast<std::size_t>(row)] = m_checked[static_cast<std::size_t>(row)] != 0;
        // The fields of a checked page only: an unchecked page's fields cannot be mended while disabled.
        if (s.checked[static_cast<std::size_t>(row)] && !Page(row)->UpdateData(TRUE)) return false;
        s.outputs[static_cast<std::size_t>(row)] = Page(row)->GetOutput();
    }
    s.latitude = kvgrav::SelectedChannel(m_latitude);
    s.longitude = kvgrav::SelectedChannel(m_longitude);
    s.elevation = kvgrav::SelectedChannel(m_elevation);
    // Values of unchecked pages are copied too; the run reads them only in the branch of a checked
    // correction.
    s.formula = m_theoretical.GetFormula();
    s.date = m_tidal.GetDateChannel();
    s.time = m_tidal.GetTimeChannel();
    // The run gets the rounded value: 3.7 typed becomes 3.5, so 210 minutes are taken off the
    // local time.
    s.gmtDifference = kvgrav::RoundGmtDifference(m_tidal.GetGmtDifference());
    s.density = m_bouguer.GetDensity();
    return true;
}

void CGravityCorrectionDlg::OnOK()
{
    kvgrav::GravCorrectionSettings settings;
    if (!m_session || !TakeSettings(settings)) return;
    // The dialog closes only on Done; after a refusal or failure it stays open with its entries,
    // so the user can change them and apply again.
    if (kvgrav::RunGravCorrection(*m_session, settings).status == KVToolStatus::Done) EndDialog(IDOK);
}
