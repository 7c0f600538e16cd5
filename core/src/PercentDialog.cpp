#include "kv/core/PercentDialog.h"

#include <cstdio>
#include <mutex>

#include "kv/user_messages.h"

namespace {

const KVDialogResource
    percentDialog({CPercentDialog::IDD,
                   "",
                   187,
                   33,
                   "MS Sans Serif",
                   8,
                   WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE,
                   {
                       {CPercentDialog::IDC_PERCENT_BAR, KVCtl::Progress, "", 7, 19, 173, 7, WS_BORDER},
                       {CPercentDialog::IDC_PERCENT_TEXT, KVCtl::Static, "", 67, 7, 43, 8, SS_CENTER},
                   }});

std::mutex g_makerMutex;
CPercentDialog::Maker g_maker;

}  // namespace

BEGIN_MESSAGE_MAP(CPercentDialog, CDialog)
ON_MESSAGE(UM_COPY_PERCENT, &CPercentDialog::OnCopyPercent)
END_MESSAGE_MAP()

CPercentDialog::CPercentDialog() : CDialog(IDD)
{
}

CPercentDialog::~CPercentDialog() = default;

void CPercentDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PERCENT_BAR, m_progress);
    DDX_Text(dx, IDC_PERCENT_TEXT, m_percent);
}

BOOL CPercentDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    SetPercent(0);
    return TRUE;
}

void CPercentDialog::SetPercent(int n)
{
    if (!m_hWnd) return;
    m_progress.SetPos(n);
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", n);
    m_percent = text;
    UpdateData(FALSE);
    // The work runs on this thread, so the window is drawn now rather than when the loop next runs.
    UpdateWindow();
}

LRESULT CPercentDialog::OnCopyPercent(WPARAM wParam, LPARAM)
{
    SetPercent(static_cast<int>(wParam));
    return 0;
}

CPercentDialog::Maker CPercentDialog::SetMaker(Maker maker)
{
    std::lock_guard<std::mutex> lock(g_makerMutex);
    std::swap(g_maker, maker);
    return maker;
}

std::unique_ptr<CPercentDialog> CPercentDialog::Make()
{
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(g_makerMutex);
        maker = g_maker;
    }
    return maker ? maker() : std::make_unique<CPercentDialog>();
}
