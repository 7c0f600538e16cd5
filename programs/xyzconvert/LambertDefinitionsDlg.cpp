/*
 * Lets the user edit a set of Lambert conformal conic parameters, showing an angle as an unsigned
 * number with a hemisphere list beside it. OnInitDialog splits the caller's signed angles into
 * magnitude and side, DoDataExchange carries the numbers between the members and the edits, and
 * OnOK joins the two halves again. The caller's object is held by reference and written in OnOK
 * alone, so it must outlive the dialog and stays as it was after Cancel.
 */
#include "LambertDefinitionsDlg.h"

#include <cmath>

#include "ToolSetup.h"
#include "kv/ui/resource.h"

namespace {
constexpr DWORD kNumberEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Labels have the id -1 because no code here looks them up. The height of 60 for a combo box
// includes its opened list.
const KVDialogResource
    lambertDialog(KVDialogTemplate{int(IDD_LAMBERT_DEFINITIONS),
                                   "Lambert Conformal Conic System Definitions",
                                   250,
                                   140,
                                   "MS Sans Serif",
                                   8,
                                   DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
                                   {
                                       {-1, KVCtl::Static, "Latitude of False Origin", 7, 9, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_ORIGIN_LAT, KVCtl::Edit, "", 110, 7, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_ORIGIN_LAT_SIDE, KVCtl::ComboBox, "", 186, 7, 56, 60, kList},
                                       {-1, KVCtl::Static, "Longitude of False Origin", 7, 27, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_ORIGIN_LON, KVCtl::Edit, "", 110, 25, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_ORIGIN_LON_SIDE, KVCtl::ComboBox, "", 186, 25, 56, 60, kList},
                                       {-1, KVCtl::Static, "Southern Parallel", 7, 45, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_SOUTHERN, KVCtl::Edit, "", 110, 43, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_SOUTHERN_SIDE, KVCtl::ComboBox, "", 186, 43, 56, 60, kList},
                                       {-1, KVCtl::Static, "Northern Parallel", 7, 63, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_NORTHERN, KVCtl::Edit, "", 110, 61, 70, 12, kNumberEdit},
                                       {IDC_LAMBERT_NORTHERN_SIDE, KVCtl::ComboBox, "", 186, 61, 56, 60, kList},
                                       {-1, KVCtl::Static, "False Northing (m)", 7, 81, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_FALSE_NORTHING, KVCtl::Edit, "", 110, 79, 70, 12, kNumberEdit},
                                       {-1, KVCtl::Static, "False Easting (m)", 7, 99, 100, 8, SS_LEFT},
                                       {IDC_LAMBERT_FALSE_EASTING, KVCtl::Edit, "", 110, 97, 70, 12, kNumberEdit},
                                       {IDOK, KVCtl::PushButton, "OK", 136, 119, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                                       {IDCANCEL, KVCtl::PushButton, "Cancel", 192, 119, 50, 14, WS_TABSTOP},
                                   }});
}  // namespace

BEGIN_MESSAGE_MAP(CLambertDefinitionsDlg, CDialog)
END_MESSAGE_MAP()

CLambertDefinitionsDlg::CLambertDefinitionsDlg(CWnd* parent, xyz::LambertParameters& parameters)
    : CDialog(IDD, parent), m_parameters(parameters)
{
}

// The hemisphere lists are bound here as controls, not as values, so their choice is set in
// OnInitDialog and read in OnOK by hand.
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
    // The numbers must be in the members before the base call below, which puts them in the edits.
    // An originLatitude of -33.5 becomes 33.5 here, and its sign comes back as "South" further
    // down.
    m_originLatitude = std::fabs(p.originLatitude);
    m_originLongitude = std::fabs(p.originLongitude);
    m_southernParallel = std::fabs(p.parallel2);
    m_northernParallel = std::fabs(p.parallel1);
    // The false origin's offsets keep their sign: they have no hemisphere beside them.
    m_falseNorthing = p.falseNorthing;
    m_falseEasting = p.falseEasting;
    // The base call runs the first data exchange, which also attaches the combo boxes; adding
    // strings or selecting before it would reach no window.
    CDialog::OnInitDialog();
    for (CComboBox* combo : {&m_originLatitudeSide, &m_southernSide, &m_northernSide}) {
        combo->AddString("South");
        combo->AddString("North");
    }
    m_originLongitudeSide.AddString("East");
    m_originLongitudeSide.AddString("West");
    auto side = [](CComboBox& combo, bool negative, const char* negativeText, const char* positiveText) {
        // Choosing by text keeps this right whatever order the list holds its strings in; -1
        // starts the search at the top. Zero is not negative, so it shows as "North" or "East".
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
    // If the exchange fails, the dialog stays open and the caller's parameters are untouched.
    if (!UpdateData(TRUE)) return;
    xyz::LambertParameters p;
    // The inverse of the split in OnInitDialog: 33.5 with "South" is stored as -33.5.
    p.originLatitude = ComboShows(m_originLatitudeSide, "South") ? -m_originLatitude : m_originLatitude;
    p.originLongitude = ComboShows(m_originLongitudeSide, "West") ? -m_originLongitude : m_originLongitude;
    p.parallel2 = ComboShows(m_southernSide, "South") ? -m_southernParallel : m_southernParallel;
    p.parallel1 = ComboShows(m_northernSide, "South") ? -m_northernParallel : m_northernParallel;
    p.falseNorthing = m_falseNorthing;
    p.falseEasting = m_falseEasting;
    // The caller's object changes in one step, before the dialog ends, so it is complete when the
    // modal call returns.
    m_parameters = p;
    EndDialog(IDOK);
}
