#pragma once
// The calendar of the IGRF calculator: a month calendar opening on a date and returning the day chosen.
#include "kv/sys/clock.h"
#include "kv/ui/datetime.h"
#include "kv/ui/dialog.h"

class CCalendarDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CCalendarDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CMonthCalCtrl m_calendar;
    SYSTEMTIME m_date;  // the day it opens on and returns (at 00:00:00)
};
