/*
 * Edits a UTM zone and its central meridian as a pair, recomputing one whenever the other is
 * typed. Each change handler reads both fields, checks the range of the one that changed, then
 * converts it or puts its former value back, and ends in show(). Writing to an edit raises the
 * same notice as typing does, so m_showing is set around each write to stop the handlers from
 * answering themselves.
 */
#include "UtmDefinitionsDlg.h"

#include "kv/projection/map_proj.h"
#include "kv/prompt.h"
#include "kv/ui/resource.h"

namespace {
constexpr DWORD kNumberEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;

const KVDialogResource
    utmDialog(KVDialogTemplate{int(IDD_UTM_DEFINITIONS),
                               "UTM System Definitions",
                               200,
                               70,
                               "MS Sans Serif",
                               8,
                               DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                               {
                                   {-1, KVCtl::Static, "Zone", 7, 9, 70, 8, SS_LEFT},
                                   {IDC_UTM_ZONE, KVCtl::Edit, "", 80, 7, 80, 12, kNumberEdit},
                                   {-1, KVCtl::Static, "Centarl Meridian", 7, 27, 70, 8, SS_LEFT},
                                   {IDC_UTM_MERIDIAN, KVCtl::Edit, "", 80, 25, 80, 12, kNumberEdit},
                                   {IDOK, KVCtl::PushButton, "OK", 56, 49, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                   {IDCANCEL, KVCtl::PushButton, "Cancel", 112, 49, 50, 14, WS_TABSTOP},
                               }});
}  // namespace

BEGIN_MESSAGE_MAP(CUtmDefinitionsDlg, CDialog)
ON_EN_CHANGE(IDC_UTM_ZONE, &CUtmDefinitionsDlg::OnZoneChanged)
ON_EN_CHANGE(IDC_UTM_MERIDIAN, &CUtmDefinitionsDlg::OnMeridianChanged)
END_MESSAGE_MAP()

CUtmDefinitionsDlg::CUtmDefinitionsDlg(CWnd* parent, int zone, int centralMeridian)
    : CDialog(IDD, parent), m_centralMeridian(centralMeridian), m_zone(zone)
{
}

void CUtmDefinitionsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_UTM_MERIDIAN, m_centralMeridian);
    DDX_Text(dx, IDC_UTM_ZONE, m_zone);
}

BOOL CUtmDefinitionsDlg::OnInitDialog()
{
    // The base call fills both edits from the members, and those writes must not count as typing.
    m_showing = true;
    CDialog::OnInitDialog();
    m_showing = false;
    return TRUE;
}

void CUtmDefinitionsDlg::show()
{
    m_showing = true;
    UpdateData(FALSE);
    m_showing = false;
}

void CUtmDefinitionsDlg::OnZoneChanged()
{
    if (m_showing) return;
    // UpdateData overwrites the members, so the value to fall back on is taken first.
    const int before = m_zone;
    if (!UpdateData(TRUE)) return;
    // The check runs at each keystroke. Typing 61 first accepts 6 and sets its meridian; the 1
    // then makes 61, which is refused, and the field returns to 6. Zone 17 pairs with 279, the
    // values the class starts with.
    if (m_zone >= 1 && m_zone <= 60) {
        Export_ZoneToCM(m_zone, &m_centralMeridian);
    } else {
        AfxMessageBox("Zone number is incorrect");
        m_zone = before;
    }
    show();
}

void CUtmDefinitionsDlg::OnMeridianChanged()
{
    if (m_showing) return;
    const int before = m_centralMeridian;
    if (!UpdateData(TRUE)) return;
    // Degrees count eastward from 1 to 360, with no negative values. Typing 279 passes through 2
    // and 27, both in range, so the zone is worked out three times.
    if (m_centralMeridian >= 1 && m_centralMeridian <= 360) {
        Export_CMToZone(&m_zone, m_centralMeridian);
    } else {
        AfxMessageBox("Central Meridian is incorrect");
        m_centralMeridian = before;
    }
    show();
}
