/*
 * Shows how far a long pass has come, as a bar and a number in a modeless window. Both SetPos
 * overloads end in show, which compares with the values last shown and touches the controls only
 * on a change. The range may be set before Create: it is kept in the members and OnInitDialog
 * hands it to the bar.
 */
#include "LoadingDlg.h"

#include <cmath>

#include "XyzConvertIds.h"
#include "kv/ui/resource.h"

namespace {
const KVDialogResource
    loadingDialog(KVDialogTemplate{int(IDD_LOADING),
                                   "Loading...",
                                   160,
                                   40,
                                   "MS Sans Serif",
                                   8,
                                   DS_MODALFRAME | DS_CENTER,
                                   {
                                       {IDC_LOADING_BAR, KVCtl::Progress, "", 7, 7, 146, 10, 0},
                                       {IDC_LOADING_NUMBER, KVCtl::Static, "0", 60, 24, 24, 8, SS_RIGHT},
                                       {-1, KVCtl::Static, "%", 86, 24, 10, 8, SS_LEFT},
                                   }});
}  // namespace

CLoadingDlg::CLoadingDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CLoadingDlg::Create(CWnd* parent)
{
    if (!CDialog::Create(IDD, parent)) return FALSE;
    CenterWindow(parent);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CLoadingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOADING_BAR, m_bar);
}

BOOL CLoadingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bar.SetRange32(m_lower, m_upper);
    m_bar.SetPos(0);
    // The remembered values must match the fresh controls, or show could take the first real value
    // for one already on screen.
    m_shownBar = 0;
    m_number = "0";
    SetDlgItemText(IDC_LOADING_NUMBER, m_number);
    return TRUE;
}

void CLoadingDlg::SetRange(short lower, int upper)
{
    m_lower = lower;
    // The cap keeps a large upper bound within a short, which ends at 32767: 100000 becomes 32000.
    m_upper = static_cast<short>(upper > kUpperLimit ? kUpperLimit : upper);
    if (m_bar.GetSafeHwnd()) m_bar.SetRange32(m_lower, m_upper);
}

void CLoadingDlg::show(int bar, const std::string& number)
{
    if (bar == m_shownBar && number == m_number) return;
    m_shownBar = bar;
    m_number = number;
    if (!m_bar.GetSafeHwnd()) return;
    ++m_repaints;
    m_bar.SetPos(bar);
    SetDlgItemText(IDC_LOADING_NUMBER, number);
    // Paints at once, since a busy pass may not get back to the message loop.
    UpdateWindow();
}

void CLoadingDlg::SetPos(float value)
{
    // A value that is no number (or none an int holds) shows as 0.
    const auto whole = [](double v) {
        return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : 0;
    };
    const int span = m_upper - m_lower;
    // With the range 0 to 200, a value of 50 puts the bar at 50 and the number at 25.
    const int percent = span != 0 ? whole(double(value) * 100.0 / span) : 0;
    show(whole(value), std::to_string(percent));
}

void CLoadingDlg::SetPos(short value)
{
    show(value, std::to_string(value));
}

void CLoadingDlg::SetTitle(const std::string& title)
{
    SetWindowText(title);
}
