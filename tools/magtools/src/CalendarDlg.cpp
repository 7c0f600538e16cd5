/*
 * Shows a modal month calendar and passes one day in and out through m_date: the control is
 * attached in the data exchange, set to m_date as the dialog opens, and read back when Set is
 * pressed.
 */
#include "CalendarDlg.h"

#include "MagToolsIds.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

const KVDialogResource
    calendarDialog({IDD_MAG_CALENDAR,
                    "Calendar",
                    150,
                    126,
                    "MS Sans Serif",
                    8,
                    DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CENTER,
                    {
                        {IDC_CAL_MONTH, KVCtl::MonthCalendar, "", 7, 7, 136, 92, WS_TABSTOP},
                        {IDOK, KVCtl::PushButton, "Set", 20, 105, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                        {IDCANCEL, KVCtl::PushButton, "Cancel", 80, 105, 50, 14, WS_TABSTOP},
                    }});

}  // namespace

BEGIN_MESSAGE_MAP(CCalendarDlg, CDialog)
END_MESSAGE_MAP()

CCalendarDlg::CCalendarDlg(CWnd* parent) : CDialog(IDD_MAG_CALENDAR, parent)
{
    // Today is only the default: a caller wanting another opening day assigns m_date before
    // DoModal.
    GetLocalTime(&m_date);
}

void CCalendarDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAL_MONTH, m_calendar);
}

BOOL CCalendarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_calendar.SetCurSel(m_date);
    return TRUE;
}

void CCalendarDlg::OnOK()
{
    SYSTEMTIME day;
    if (m_calendar.GetCurSel(&day)) {
        m_date = day;
        // GetCurSel supplies a time as well, so it is cleared to midnight.
        m_date.wHour = m_date.wMinute = m_date.wSecond = m_date.wMilliseconds = 0;
    }
    CDialog::OnOK();
}
