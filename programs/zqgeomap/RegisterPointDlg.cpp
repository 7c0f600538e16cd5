/*
 * Collects map coordinates for the pixel picked in the view and registers the pair in the
 * document. OnInitDialog copies the view's remembered settings into the members, and readMembers
 * and showMembers then carry values between members and controls. Both raise m_exchanging, which
 * stops the change handlers from answering texts the dialog writes itself. CalculateCoordinates
 * converts between UTM and longitude/latitude, and OnOK validates, stores the point, its
 * projection and the settings, and refreshes the view. The window is modeless and deletes its own
 * object at the end, so it must be created with new.
 */
#include "RegisterPointDlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "EditPointsDlg.h"
#include "ZQGeoMapDoc.h"
#include "ZQGeoMapIds.h"
#include "ZQGeoMapView.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"

namespace {
// WS_GROUP opens a radio group that runs to the next control with WS_GROUP. DDX_Radio depends on
// this, so the edit or label after each radio pair carries WS_GROUP to close the group.
constexpr DWORD kRadioFirst = WS_GROUP | WS_TABSTOP;
const KVDialogResource registerDialog(
    {int(IDD_REGISTER_POINT),
     "Register Point",
     280,
     154,
     "MS Sans Serif",
     8,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     {
         {-1, KVCtl::GroupBox, "", 13, 7, 254, 44},
         {int(IDC_POLAR), KVCtl::CheckBox, "Polar  :      ", 20, 17, 50, 10, kRadioFirst},
         {-1, KVCtl::Static, "Ellipsoid  : ", 80, 18, 40, 8},
         {int(IDC_ELLIPSOID), KVCtl::ComboBox, "", 122, 16, 138, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {int(IDC_USE_CM), KVCtl::RadioButton, "CM", 20, 34, 30, 10, kRadioFirst},
         {int(IDC_USE_ZONE), KVCtl::RadioButton, "Zone", 122, 34, 33, 10, 0},
         {int(IDC_CM), KVCtl::Edit, "", 52, 33, 50, 12, WS_GROUP | WS_TABSTOP},
         {int(IDC_ZONE), KVCtl::Edit, "", 156, 33, 50, 12, WS_TABSTOP},
         {-1, KVCtl::GroupBox, "", 13, 58, 254, 64},
         {int(IDC_KIND_UTM), KVCtl::RadioButton, "UTM", 20, 66, 40, 10, kRadioFirst},
         {int(IDC_KIND_LONLAT), KVCtl::RadioButton, "Lon/Lat", 140, 66, 40, 10, 0},
         {-1, KVCtl::Static, "X : ", 20, 84, 16, 8, WS_GROUP},
         {int(IDC_X), KVCtl::Edit, "", 38, 82, 90, 12, WS_TABSTOP},
         {-1, KVCtl::Static, "Y : ", 20, 102, 16, 8},
         {int(IDC_Y), KVCtl::Edit, "", 38, 100, 90, 12, WS_TABSTOP},
         {-1, KVCtl::Static, "Lon : ", 140, 84, 20, 8},
         {int(IDC_LONGITUDE), KVCtl::Edit, "", 162, 82, 50, 12, WS_TABSTOP},
         {int(IDC_EAST_WEST), KVCtl::ComboBox, "", 216, 82, 44, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {-1, KVCtl::Static, "Lat : ", 140, 102, 20, 8},
         {int(IDC_LATITUDE), KVCtl::Edit, "", 162, 100, 50, 12, WS_TABSTOP},
         {int(IDC_SOUTH_NORTH), KVCtl::ComboBox, "", 216, 100, 44, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
         {int(IDC_CALCULATE), KVCtl::PushButton, "&Calculate", 13, 130, 60, 14, WS_TABSTOP},
         {IDOK, KVCtl::PushButton, "&Add Point", 150, 130, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
         {IDCANCEL, KVCtl::PushButton, "Cancel", 212, 130, 55, 14, WS_TABSTOP},
     }});

// A value through "%.3f" and read back.
double threeDecimals(double v)
{
    // The buffer holds even the largest double, which needs 309 digits before the point.
    // 500000.12345 comes back as 500000.123, and 0.0004 comes back as 0, which OnOK treats as a
    // missing coordinate.
    char text[400];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::strtod(text, nullptr);
}
}  // namespace

// The longitude box and the east/west list share a handler because both decide the zone. The
// south/north list needs no action of its own, as ReadHemispheres reads it when a calculation or
// OK needs it.
BEGIN_MESSAGE_MAP(CRegisterPointDlg, CDialog)
ON_BN_CLICKED(IDC_KIND_UTM, &CRegisterPointDlg::OnKindUtm)
ON_BN_CLICKED(IDC_KIND_LONLAT, &CRegisterPointDlg::OnKindLonLat)
ON_BN_CLICKED(IDC_CALCULATE, &CRegisterPointDlg::CalculateCoordinates)
ON_CBN_SELCHANGE(IDC_ELLIPSOID, &CRegisterPointDlg::OnEllipsoidChange)
ON_BN_CLICKED(IDC_USE_CM, &CRegisterPointDlg::OnUseCM)
ON_BN_CLICKED(IDC_USE_ZONE, &CRegisterPointDlg::OnUseZone)
ON_EN_CHANGE(IDC_ZONE, &CRegisterPointDlg::OnZoneChange)
ON_EN_CHANGE(IDC_CM, &CRegisterPointDlg::OnMeridianChange)
ON_EN_CHANGE(IDC_LONGITUDE, &CRegisterPointDlg::OnLongitudeChange)
ON_EN_CHANGE(IDC_LATITUDE, &CRegisterPointDlg::OnMembersChange)
ON_EN_CHANGE(IDC_X, &CRegisterPointDlg::OnMembersChange)
ON_EN_CHANGE(IDC_Y, &CRegisterPointDlg::OnMembersChange)
ON_CBN_SELCHANGE(IDC_EAST_WEST, &CRegisterPointDlg::OnLongitudeChange)
ON_CBN_SELCHANGE(IDC_SOUTH_NORTH, &CRegisterPointDlg::OnNothing)
ON_COMMAND(ID_IMAGE_MODIFY, &CRegisterPointDlg::OnNothing)
END_MESSAGE_MAP()

CRegisterPointDlg::CRegisterPointDlg(CZQGeoMapView* view) : CDialog(IDD_REGISTER_POINT, view), m_pView(view)
{
}

BOOL CRegisterPointDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_REGISTER_POINT, parent);
}

// The radio members hold the position within their group: m_nKind is 0 for UTM and 1 for Lon/Lat,
// m_nMeridianOrZone is 0 for CM and 1 for Zone. Each range check must directly follow the exchange
// of its own box, since it refers to the control exchanged last. A CM of 400 or a zone of 61 makes
// UpdateData fail.
void CRegisterPointDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, int(IDC_EAST_WEST), m_eastWest);
    DDX_Control(dx, int(IDC_SOUTH_NORTH), m_southNorth);
    DDX_Control(dx, int(IDC_ELLIPSOID), m_ellipsoid);
    DDX_Text(dx, int(IDC_X), m_dX);
    DDX_Text(dx, int(IDC_Y), m_dY);
    DDX_Radio(dx, int(IDC_KIND_UTM), m_nKind);
    DDX_Text(dx, int(IDC_LATITUDE), m_dLatitude);
    DDX_Text(dx, int(IDC_LONGITUDE), m_dLongitude);
    DDX_Check(dx, int(IDC_POLAR), m_bPolar);
    DDX_Radio(dx, int(IDC_USE_CM), m_nMeridianOrZone);
    DDX_Text(dx, int(IDC_CM), m_nCM);
    DDV_MinMaxInt(dx, m_nCM, 0, 360);
    DDX_Text(dx, int(IDC_ZONE), m_nZone);
    DDV_MinMaxInt(dx, m_nZone, 0, 60);
}

// The earlier flag is put back instead of a plain false, so a call made inside another exchange
// does not let the change handlers in too soon.
bool CRegisterPointDlg::readMembers()
{
    const bool was = m_exchanging;
    m_exchanging = true;
    const bool ok = UpdateData(TRUE) != FALSE;
    m_exchanging = was;
    return ok;
}

void CRegisterPointDlg::showMembers()
{
    // Writing the texts back does not run the change handlers again.
    const bool was = m_exchanging;
    m_exchanging = true;
    UpdateData(FALSE);
    m_exchanging = was;
}

// An id without a control is passed over silently.
void CRegisterPointDlg::enable(int id, bool on)
{
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
}

// Only the pair to be typed is open; the other pair still displays what CalculateCoordinates
// writes into it. m_nKind must be up to date before the call.
void CRegisterPointDlg::enableByKind()
{
    const bool lonLat = m_nKind == 1;
    for (int id : {int(IDC_LATITUDE), int(IDC_LONGITUDE), int(IDC_EAST_WEST), int(IDC_SOUTH_NORTH)}) enable(id, lonLat);
    enable(int(IDC_X), !lonLat);
    enable(int(IDC_Y), !lonLat);
}

BOOL CRegisterPointDlg::OnInitDialog()
{
    if (m_pView) {
        // The members are filled before the base call below, because that call exchanges them into
        // the controls.
        const RegisterSettings& s = m_pView->m_register;
        m_nKind = s.kind;
        m_nMeridianOrZone = s.meridianOrZone;
        m_nSouth = s.south;
        m_nEastWest = s.eastWest;
        m_bPolar = s.polar;
        m_nCM = s.centralMeridian;
        m_nZone = s.zone;
        m_dX = threeDecimals(s.x);
        m_dY = threeDecimals(s.y);
        m_dLatitude = s.latitude;
        m_dLongitude = s.longitude;
    }
    // Filling the edit boxes raises change notifications. Without the flag, the handlers would
    // read a dialog that is only partly filled and overwrite the members just loaded.
    m_exchanging = true;
    CDialog::OnInitDialog();
    m_exchanging = false;
    // The lists can be filled only now that the base call has attached the combo box members. An
    // entry's position is later used as an index into kMapProjEllipsoidChoices, so the list must
    // keep the table's order and must not be sorted.
    for (const MapProjEllipsoidChoice& e : kMapProjEllipsoidChoices) m_ellipsoid.AddString(e.name);
    for (const char* side : {"EAST", "WEST"}) m_eastWest.AddString(side);
    for (const char* side : {"SOUTH", "NORTH"}) m_southNorth.AddString(side);
    const int index = m_pView ? m_pView->m_register.ellipsoid : 27;
    // A remembered position outside the table falls back to the WGS84 entry.
    m_ellipsoid.SetCurSel(index >= 0 && index < kMapProjChoices ? index : kMapProjWgs84Choice);
    m_bIrish = 0;
    m_southNorth.SetCurSel(m_nSouth == 1 ? 0 : 1);
    m_eastWest.SetCurSel(m_nEastWest == -1 ? 1 : 0);
    enableByKind();
    if (m_ellipsoid.GetCurSel() == kMapProjIrishGridChoice) {
        m_bIrish = 1;
        for (int id : {int(IDC_ZONE), int(IDC_CM), int(IDC_POLAR), int(IDC_USE_CM), int(IDC_USE_ZONE)})
            enable(id, false);
        // The members may already hold the fixed Irish pair from an earlier registration, so
        // leaving the Irish grid goes back to this default pair instead.
        m_nSavedCM = 279;
        m_nSavedZone = 17;
    } else {
        enable(int(IDC_CM), true);
        enable(int(IDC_ZONE), false);
    }
    showMembers();
    return TRUE;
}

// The kind is set directly instead of through readMembers, so a half-typed number in another box
// brings up no prompt when the button is clicked.
void CRegisterPointDlg::OnKindUtm()
{
    m_nKind = 0;
    enableByKind();
}

void CRegisterPointDlg::OnKindLonLat()
{
    m_nKind = 1;
    enableByKind();
}

// Only the meridian can be typed in this mode, and the zone box shows what OnMeridianChange
// derives from it. OnUseZone is the mirror case.
void CRegisterPointDlg::OnUseCM()
{
    m_nMeridianOrZone = 0;
    enable(int(IDC_CM), true);
    enable(int(IDC_ZONE), false);
    showMembers();
}

void CRegisterPointDlg::OnUseZone()
{
    m_nMeridianOrZone = 1;
    enable(int(IDC_CM), false);
    enable(int(IDC_ZONE), true);
    showMembers();
}

void CRegisterPointDlg::OnEllipsoidChange()
{
    if (m_exchanging || !readMembers()) return;
    if (m_ellipsoid.GetCurSel() == kMapProjIrishGridChoice) {
        m_bIrish = 1;
        for (int id : {int(IDC_ZONE), int(IDC_CM), int(IDC_POLAR), int(IDC_USE_ZONE), int(IDC_USE_CM)})
            enable(id, false);
        // The typed pair is kept before the fixed one replaces it. With CM 285 and zone 18,
        // choosing the Irish grid shows 352 and 29, and choosing another ellipsoid afterwards
        // brings 285 and 18 back.
        m_nSavedCM = m_nCM;
        m_nSavedZone = m_nZone;
        m_nZone = 29;
        m_nCM = 352;
    } else {
        enable(int(IDC_USE_ZONE), true);
        enable(int(IDC_USE_CM), true);
        enable(int(IDC_ZONE), m_nMeridianOrZone == 1);
        enable(int(IDC_CM), m_nMeridianOrZone != 1);
        enable(int(IDC_POLAR), true);
        // Only a change away from the Irish grid restores the saved pair; a change between two
        // other ellipsoids keeps what is typed.
        if (m_bIrish) {
            m_nCM = m_nSavedCM;
            m_nZone = m_nSavedZone;
        }
        m_bIrish = 0;
    }
    showMembers();
}

// The meridian is derived from the zone, and OnMeridianChange does the reverse. Because
// showMembers blocks the handlers, writing one box does not set off the conversion back.
void CRegisterPointDlg::OnZoneChange()
{
    if (m_exchanging || !readMembers()) return;
    if (m_nZone >= 0 && m_nZone <= 60) Export_ZoneToCM(m_nZone, &m_nCM);
    showMembers();
}

void CRegisterPointDlg::OnMeridianChange()
{
    if (m_exchanging || !readMembers()) return;
    if (m_nCM >= 0 && m_nCM <= 360) Export_CMToZone(&m_nZone, m_nCM);
    showMembers();
}

// The side is read first because it is half of the longitude: in the standard numbering, 77 west
// lies in zone 18 and 77 east in zone 43. The meridian is then taken from the new zone, so that
// the two boxes agree.
void CRegisterPointDlg::OnLongitudeChange()
{
    if (m_exchanging || !readMembers()) return;
    ReadHemispheres();
    Export_LongitudeToZone(m_nEastWest, m_dLongitude, &m_nZone);
    Export_ZoneToCM(m_nZone, &m_nCM);
    showMembers();
}

// The members follow the typing, but nothing is written back, so an unfinished text such as "12."
// is not reformatted under the caret.
void CRegisterPointDlg::OnMembersChange()
{
    if (m_exchanging) return;
    readMembers();
}

// The positions match the order in which OnInitDialog fills the lists: SOUTH then NORTH, EAST then
// WEST.
void CRegisterPointDlg::ReadHemispheres()
{
    const int ns = m_southNorth.GetCurSel();
    if (ns == 0) m_nSouth = 1;
    if (ns == 1) m_nSouth = 0;
    const int ew = m_eastWest.GetCurSel();
    if (ew == 0) m_nEastWest = 1;
    if (ew == 1) m_nEastWest = -1;
}

void CRegisterPointDlg::CalculateCoordinates()
{
    if (!readMembers()) return;
    ReadHemispheres();
    const int index = m_ellipsoid.GetCurSel();
    if (index < 0 || index >= kMapProjChoices) return;
    // The conversion functions take the table's code, which is not the position in the list.
    m_nEllipsoidCode = kMapProjEllipsoidChoices[index].code;
    // Both directions use the zone shown in the box. For longitude/latitude input, a zone typed by
    // hand therefore stays in force even when the longitude belongs to a neighbouring one.
    if (m_nKind == 0) {
        Export_DefenseFromMercToLatLon(m_bPolar, m_dX, m_dY, m_nSouth, m_nEllipsoidCode, m_nZone, &m_dLatitude,
                                       &m_dLongitude);
    } else {
        Export_DefenseFromLatLonToMercSpecifiedZone(m_nZone, m_bPolar, m_nSouth, m_nEastWest, m_dLongitude, m_dLatitude,
                                                    m_nEllipsoidCode, &m_dX, &m_dY);
    }
    // A failed conversion's 1e30 passes through the rounding still huge, so the limit in OnOK
    // catches it.
    m_dX = threeDecimals(m_dX);
    m_dY = threeDecimals(m_dY);
    // The two boxes hold magnitudes: -77.5 is shown as 77.5, within the 0 to 180 that
    // ValidateCoordinates accepts.
    m_dLatitude = std::fabs(m_dLatitude);
    m_dLongitude = std::fabs(m_dLongitude);
    showMembers();
}

// "-12.5" and ".5" pass. "-" and "." fail as single characters, "5-" fails because a minus may
// only lead, and "+5" and "1e5" fail as well.
bool CRegisterPointDlg::IsNumberText(const std::string& text)
{
    if (text.empty()) return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9';
    };
    if (text.size() == 1) return digit(text[0]);
    if (!digit(text[0]) && text[0] != '.' && text[0] != '-') return false;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!digit(text[i]) && text[i] != '.') return false;
    return true;
}

// Texts are checked from the controls but ranges from the members, so the caller must have run
// readMembers just before. A refusal shows a message and moves the focus to the box concerned.
bool CRegisterPointDlg::ValidateCoordinates()
{
    auto refuse = [this](const char* message, int focus) {
        AfxMessageBox(message, MB_OK);
        if (CWnd* item = GetDlgItem(focus)) item->SetFocus();
        return false;
    };
    if (m_nKind == 0) {
        const std::string x = GetDlgItemText(int(IDC_X)), y = GetDlgItemText(int(IDC_Y));
        if (!IsNumberText(x)) return refuse("Input data format is wrong. \nPlease input it again", int(IDC_X));
        if (!IsNumberText(y)) return refuse("Input data format is wrong. \nPlease input it again", int(IDC_Y));
        // This catches the untouched zeros by their exact text; "0.0" gets past it and is stopped
        // by the zero test in OnOK.
        if (x == "0" && y == "0") return refuse("Please input the data of coordinate", int(IDC_X));
        return true;
    }
    if (!IsNumberText(GetDlgItemText(int(IDC_LATITUDE))))
        return refuse("Data input is error!Please check it again", int(IDC_LATITUDE));
    if (!IsNumberText(GetDlgItemText(int(IDC_LONGITUDE))))
        return refuse("Data input is error!Please check it again", int(IDC_LONGITUDE));
    if (m_dLongitude < 0 || m_dLongitude > 180)
        return refuse("Please input the correct data of longitude coordinate (0-180)", int(IDC_LONGITUDE));
    if (m_dLatitude < 0 || m_dLatitude > 90)
        return refuse("Please input the correct data of latitude coordinate (0-90)", int(IDC_LATITUDE));
    // Converting here makes OnOK register an X and Y that match the longitude and latitude now
    // typed, even if Calculate was not pressed.
    CalculateCoordinates();
    return true;
}

// A refusal at any check returns with the dialog still open and nothing stored.
void CRegisterPointDlg::OnOK()
{
    if (!readMembers()) return;
    if (!ValidateCoordinates()) return;
    // A conversion that could not be made leaves its "no value" 1e30, which is no place on a map.
    if (m_dX == 0 || m_dY == 0 || std::fabs(m_dX) >= 1e29 || std::fabs(m_dY) >= 1e29) {
        AfxMessageBox("UTM coordinates should be entered or calculated", MB_OK);
        ReadHemispheres();
        return;
    }
    ReadHemispheres();
    CZQGeoMapView* view = m_pView;
    if (view) {
        RegisterSettings& s = view->m_register;
        s.kind = m_nKind;
        s.meridianOrZone = m_nMeridianOrZone;
        s.south = m_nSouth;
        s.eastWest = m_nEastWest;
        s.polar = m_bPolar;
        s.centralMeridian = m_nCM;
        s.zone = m_nZone;
        s.ellipsoid = m_ellipsoid.GetCurSel();
        if (CZQGeoMapDoc* doc = view->GetDocument()) {
            RegisteredPoint p;
            // The pixel has to be copied before SetPickPoint below resets the pick to (0, 0).
            p.column = view->PickPoint().x;
            p.row = view->PickPoint().y;
            p.X = m_dX;
            p.Y = m_dY;
            doc->m_points.push_back(p);
            // The coordinates are UTM in this zone and hemisphere on this ellipsoid (polar ones are not).
            doc->m_projection =
                m_bPolar ? MapProjection{}
                         : MapProjection{m_nZone, m_nSouth == 1,
                                         kMapProjEllipsoidChoices[m_ellipsoid.GetCurSel() >= 0 ? m_ellipsoid.GetCurSel()
                                                                                               : kMapProjWgs84Choice]
                                             .code};
        }
        view->SetPickPoint(CPoint(0, 0));
        view->Invalidate();
        // The estimate comes after push_back so that the new point is part of it.
        view->EstimateExtentFromPoints();
        // Longitude and latitude are remembered only when they were the input; after UTM input the
        // earlier ones stay for the next opening.
        if (m_nKind == 1) {
            s.latitude = m_dLatitude;
            s.longitude = m_dLongitude;
        }
        s.x = m_dX;
        s.y = m_dY;
        view->Invalidate();
        if (CEditPointsDlg* table = view->EditPointsDialog()) table->Refresh();
        // The view is told before DestroyWindow, which leads to PostNcDestroy and the deletion of
        // this object. No member may be used after that call.
        view->ForgetRegisterPointDialog(this);
    }
    DestroyWindow();
}

// The view's remembered settings are left alone, so the next dialog opens with the last accepted
// ones. The base handler is not called because it ends a modal dialog and would not destroy this
// modeless window.
void CRegisterPointDlg::OnCancel()
{
    if (m_pView) {
        m_pView->SetPickPoint(CPoint(0, 0));
        m_pView->Invalidate();
        m_pView->ForgetRegisterPointDialog(this);
    }
    DestroyWindow();
}

// The window can also go without OK or Cancel, for example together with its parent, so the view
// is told here too; after those two buttons the call is a repeat.
void CRegisterPointDlg::PostNcDestroy()
{
    if (m_pView) m_pView->ForgetRegisterPointDialog(this);
    delete this;
}
