#pragma once
// The month calendar: one month at a time, a selected day, a range of days that may be chosen, today.
// A user's choice sends MCN_SELCHANGE (and MCN_SELECT for a click or Enter) with the selection.
#include "kv/sys/clock.h"
#include "kv/ui/controls.h"

constexpr int MCN_SELCHANGE = -749, MCN_SELECT = -746;
constexpr DWORD GDTR_MIN = 0x1, GDTR_MAX = 0x2;
constexpr DWORD MCS_DAYSTATE = 0x1, MCS_MULTISELECT = 0x2, MCS_WEEKNUMBERS = 0x4, MCS_NOTODAYCIRCLE = 0x8,
                MCS_NOTODAY = 0x10;

struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
using NMSELECT = NMSELCHANGE;

class KV_EXPORT CMonthCalCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Selects the day (no notice); FALSE, with nothing changed, for a day that does not exist or lies
    // outside the range.
    BOOL SetCurSel(const SYSTEMTIME& day);
    BOOL GetCurSel(SYSTEMTIME* day) const;
    BOOL SetToday(const SYSTEMTIME& day);
    BOOL GetToday(SYSTEMTIME* day) const;
    // The days that may be chosen; a null end leaves that side open. FALSE for a day that does not exist
    // or a minimum after the maximum.
    BOOL SetRange(const SYSTEMTIME* first, const SYSTEMTIME* last);
    // GDTR_MIN and GDTR_MAX for the ends that are set.
    DWORD GetRange(SYSTEMTIME* first, SYSTEMTIME* last) const;
    // A user's click on a day of the month shown (as the mouse gives it).
    BOOL KVClickDay(const SYSTEMTIME& day);
};
