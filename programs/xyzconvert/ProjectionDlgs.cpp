/*
 * Runs two parameter dialogs. In the UTM one, typing a zone or a central meridian recomputes the
 * other value and rewrites both edits, with m_showing set meanwhile so that the rewriting does not
 * start the handlers again. The Lambert one splits signed angles into magnitude and hemisphere on
 * opening and joins them in OnOK, which writes to the caller's parameters through a reference that
 * must stay valid while the dialog lives.
 */
#include "ProjectionDlgs.h"

#include <cmath>

#include "XyzConvertIds.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"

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
    // An edit sends EN_CHANGE for text set by the program too, and the base call fills both edits;
    // without the flag the handlers would answer before the user typed anything.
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
    // UpdateData overwrites m_zone, so the old value is saved first for the refusal below.
    const int before = m_zone;
    if (!UpdateData(TRUE)) return;
    if (m_zone >= 1 && m_zone <= 60) {
        // Meridians are counted eastward up to 360: the class defaults pair zone 17 with 279,
        // which is 81 degrees west.
        Export_ZoneToCM(m_zone, &m_centralMeridian);
    } else {
        AfxMessageBox("Zone number is incorrect");
        m_zone = before;
    }
    // Runs after a refusal as well: typing 61 brings the former zone back into the edit.
    show();
}

void CUtmDefinitionsDlg::OnMeridianChanged()
{
    if (m_showing) return;
    const int before = m_centralMeridian;
    if (!UpdateData(TRUE)) return;
    // 0 is refused and 360 accepted; the zone is recomputed only for a meridian in range.
    if (m_centralMeridian >= 1 && m_centralMeridian <= 360) {
        Export_CMToZone(&m_zone, m_centralMeridian);
    } else {
        AfxMessageBox("Central Meridian is incorrect");
        m_centralMeridian = before;
    }
    show();
}

BEGIN_MESSAGE_MAP(CLambertDefinitionsDlg, CDialog)
END_MESSAGE_MAP()

CLambertDefinitionsDlg::CLambertDefinitionsDlg(CWnd* parent, xyz::LambertParameters& parameters)
    : CDialog(IDD, parent), m_parameters(parameters)
{
}

void CLambertDefinitionsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LAMBERT_ORIGIN_LAT_SIDE, m_originLatitudeSide);
    DDX_Control(dx, IDC_LAMBERT_ORIGIN_LON_SIDE, m_originLongitudeSide);
    DDX_Control(dx, IDC_LAMBERT_SOUTHERN_SIDE, m_southernSide);
    DDX_Control(dx, IDC_LAMBERT_NORTHERN_SIDE, m_northernSide);
    DDX_Text(dx, IDC_LAMBERT_ORIGIN_LAT, m_originLatitude);
    DDX_Text(dx, IDC_LAMBERT_ORIGIN_LON, m_originLongitude);
    DDX_Text(dx, IDC_LAMBERT_SOUTHERN, m_southernParallel);
    DDX_Text(dx, IDC_LAMBERT_NORTHERN, m_northernParallel);
    DDX_Text(dx, IDC_LAMBERT_FALSE_NORTHING, m_falseNorthing);
    DDX_Text(dx, IDC_LAMBERT_FALSE_EASTING, m_falseEasting);
}

BOOL CLambertDefinitionsDlg::OnInitDialog()
{
    const xyz::LambertParameters& p = m_parameters;
    m_originLatitude = std::fabs(p.originLatitude);
    m_originLongitude = std::fabs(p.originLongitude);
    m_southernParallel = std::fabs(p.parallel2);
    m_northernParallel = std::fabs(p.parallel1);
    // The false origin's offsets keep their sign: they have no hemisphere beside them.
    m_falseNorthing = p.falseNorthing;
    m_falseEasting = p.falseEasting;
    // Sits between the two halves of the setup: the numbers go from the members to the edits in
    // this call, and the lists can be filled once it has attached them.
    CDialog::OnInitDialog();
    for (CComboBox* combo : {&m_originLatitudeSide, &m_southernSide, &m_northernSide}) {
        combo->AddString("South");
        combo->AddString("North");
    }
    m_originLongitudeSide.AddString("East");
    m_originLongitudeSide.AddString("West");
    auto side = [](CComboBox& combo, bool negative, const char* negativeText, const char* positiveText) {
        // A value of 0 counts as positive and selects "North" or "East".
        combo.SetCurSel(combo.FindStringExact(-1, negative ? negativeText : positiveText));
    };
    side(m_originLatitudeSide, p.originLatitude < 0, "South", "North");
    side(m_originLongitudeSide, p.originLongitude < 0, "West", "East");
    side(m_southernSide, p.parallel2 < 0, "South", "North");
    side(m_northernSide, p.parallel1 < 0, "South", "North");
    return TRUE;
}

void CLambertDefinitionsDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    auto shows = [](const CComboBox& combo, const char* text) {
        const int at = combo.GetCurSel();
        // GetCurSel gives -1 with nothing selected; the test keeps that from being used as an
        // index, and the number is then stored without a change of sign.
        return at >= 0 && combo.GetLBText(at) == text;
    };
    xyz::LambertParameters p;
    p.originLatitude = shows(m_originLatitudeSide, "South") ? -m_originLatitude : m_originLatitude;
    p.originLongitude = shows(m_originLongitudeSide, "West") ? -m_originLongitude : m_originLongitude;
    p.parallel2 = shows(m_southernSide, "South") ? -m_southernParallel : m_southernParallel;
    p.parallel1 = shows(m_northernSide, "South") ? -m_northernParallel : m_northernParallel;
    p.falseNorthing = m_falseNorthing;
    p.falseEasting = m_falseEasting;
    m_parameters = p;
    EndDialog(IDOK);
}
