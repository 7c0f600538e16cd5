/*
 * Runs the dialog that converts two columns of a preview table between longitude/latitude and
 * projected coordinates, then writes the same conversion for the whole input file. The combo boxes
 * hold one entry per column in column order, so a selected position serves directly as a column
 * index. Selecting a longitude or latitude column sets the hemisphere lists and the UTM zone from
 * the last preview row. OnConvert stores the chosen columns in members, fills the preview and
 * enables saving. Settings() gathers members and controls into the one structure that both the
 * preview and the file pass use, so OnConvert has to run before anything is written.
 */
#include "CoordConversionDlg.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

#include "LambertDefinitionsDlg.h"
#include "LoadingDlg.h"
#include "SaveFlow.h"
#include "ToolSetup.h"
#include "UtmDefinitionsDlg.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/projection/map_proj.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/menu.h"
#include "kv/ui/messages.h"
#include "kv/ui/resource.h"

namespace {
// A drop-down list takes no typed text, so its selection is either a valid position or -1 for
// nothing selected. The checks against 0 in the handlers rely on this.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// WS_GROUP decides which radio buttons exclude each other and which ones DDX_Radio counts. The
// direction pair ends at the target list and the Add/Replace pair ends at the ellipsoid caption,
// because both of those carry the flag. The second direction button has no text since the source
// projection list stands beside it.
const KVDialogResource conversionDialog(KVDialogTemplate{
    int(IDD_COORD_CONVERSION),
    "Latitude/Longitude to UTM convertion",
    420,
    270,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {IDC_CONV_DATA, KVCtl::ListView, "", 7, 7, 406, 100, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_CONV_DIRECTION0, KVCtl::RadioButton, "Lat/Lon                             -->", 7, 116, 110, 10,
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_CONV_DIRECTION1, KVCtl::RadioButton, "", 7, 132, 12, 10, BS_AUTORADIOBUTTON},
        {IDC_CONV_TARGET, KVCtl::ComboBox, "", 120, 114, 110, 60, kList | WS_GROUP},
        {IDC_CONV_SOURCE, KVCtl::ComboBox, "", 21, 130, 104, 60, kList},
        {-1, KVCtl::Static, "-->        Lat/Lon", 128, 132, 102, 8, SS_LEFT},
        {IDC_CONV_SET_PROJECTION, KVCtl::PushButton, "Set Projection", 240, 114, 70, 14, WS_TABSTOP},
        {IDC_CONV_ZONE_STATUS, KVCtl::Static, "", 240, 134, 110, 8, SS_LEFT},
        {IDC_CONV_FIRST_LABEL, KVCtl::Static, "Longitude", 7, 152, 50, 8, SS_LEFT},
        {IDC_CONV_FIRST, KVCtl::ComboBox, "", 60, 150, 110, 100, kList},
        {IDC_CONV_EAST_WEST, KVCtl::ComboBox, "", 176, 150, 54, 60, kList},
        {IDC_CONV_SECOND_LABEL, KVCtl::Static, "Latitude", 7, 170, 50, 8, SS_LEFT},
        {IDC_CONV_SECOND, KVCtl::ComboBox, "", 60, 168, 110, 100, kList},
        {IDC_CONV_NORTH_SOUTH, KVCtl::ComboBox, "", 176, 168, 54, 60, kList},
        {-1, KVCtl::GroupBox, "", 7, 186, 130, 38, 0},
        {IDC_CONV_ADD, KVCtl::RadioButton, "Add Column", 13, 194, 100, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {IDC_CONV_REPLACE, KVCtl::RadioButton, "Replace Column", 13, 208, 100, 10, BS_AUTORADIOBUTTON},
        {-1, KVCtl::Static, "Ellipsoid Datum:", 145, 192, 60, 8, SS_LEFT | WS_GROUP},
        {IDC_CONV_ELLIPSOID, KVCtl::ComboBox, "", 207, 190, 90, 120, kList},
        {IDC_CONV_POLAR, KVCtl::CheckBox, "Polar Projection:", 145, 210, 80, 10,
         BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP},
        {IDC_CONV_CONVERT, KVCtl::PushButton, "Convert", 7, 232, 130, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDC_CONV_SAVE, KVCtl::PushButton, "Browse and SAVE", 319, 114, 94, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 319, 150, 94, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

// OnColumnClick picks a submenu by position: 0 for longitude/latitude sources, 1 for X/Y sources.
// Reordering them would offer the wrong commands for a direction.
const KVMenuResource conversionPopup(
    KVMenuTemplate{int(IDR_CONV_POPUP),
                   {
                       {"PopUp", 0, {{"Latitude", ID_POPUP_LATITUDE}, {"Longitude", ID_POPUP_LONGITUDE}}},
                       {"PopUpXY", 0, {{"X", ID_POPUP_X}, {"Y", ID_POPUP_Y}}},
                   }});

// The position in this array becomes m_projection, so UTM must stay 0 and Lambert 1. Both
// projection lists are filled from it.
const char* const kProjections[] = {"UTM", "Lambert Conformal Conic"};
constexpr const char* kLambertMissingText =
    "Please set the value of Projection.\nThen click the Convert button again.\nThank you.";
}  // namespace

// The ellipsoid list, the polar box and the Add/Replace buttons have no handler. Nothing else
// depends on them while the user is choosing, and their states are read when Convert is clicked.
BEGIN_MESSAGE_MAP(CCoordConversionDlg, CXyzToolDlg)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_CONV_DATA, &CCoordConversionDlg::OnColumnClick)
ON_COMMAND(ID_POPUP_LATITUDE, &CCoordConversionDlg::OnLatitude)
ON_COMMAND(ID_POPUP_LONGITUDE, &CCoordConversionDlg::OnLongitude)
ON_COMMAND(ID_POPUP_X, &CCoordConversionDlg::OnX)
ON_COMMAND(ID_POPUP_Y, &CCoordConversionDlg::OnY)
ON_CBN_SELCHANGE(IDC_CONV_FIRST, &CCoordConversionDlg::OnFirstChanged)
ON_CBN_SELCHANGE(IDC_CONV_SECOND, &CCoordConversionDlg::OnSecondChanged)
ON_CBN_SELCHANGE(IDC_CONV_EAST_WEST, &CCoordConversionDlg::OnEastWestChanged)
ON_CBN_SELCHANGE(IDC_CONV_NORTH_SOUTH, &CCoordConversionDlg::OnNorthSouthChanged)
ON_CBN_SELCHANGE(IDC_CONV_TARGET, &CCoordConversionDlg::OnTargetProjectionChanged)
ON_CBN_SELCHANGE(IDC_CONV_SOURCE, &CCoordConversionDlg::OnSourceProjectionChanged)
ON_BN_CLICKED(IDC_CONV_DIRECTION0, &CCoordConversionDlg::OnDirection0)
ON_BN_CLICKED(IDC_CONV_DIRECTION1, &CCoordConversionDlg::OnDirection1)
ON_BN_CLICKED(IDC_CONV_SET_PROJECTION, &CCoordConversionDlg::OnSetProjection)
ON_BN_CLICKED(IDC_CONV_CONVERT, &CCoordConversionDlg::OnConvert)
ON_BN_CLICKED(IDC_CONV_SAVE, &CCoordConversionDlg::OnBrowseAndSave)
END_MESSAGE_MAP()

CCoordConversionDlg::CCoordConversionDlg(CXyzConvertDlg* main)
    : CXyzToolDlg(IDD, main, IDC_CONV_SAVE), m_headerIndex(main->HeaderIndex())
{
}

std::string CCoordConversionDlg::ZoneStatus() const
{
    return GetDlgItemText(IDC_CONV_ZONE_STATUS);
}

// Ties members to controls in both directions. The radio members count from the first button of
// their group: m_addOrReplace is 0 for Add and 1 for Replace, m_direction is 0 for the upper
// button and 1 for the lower.
void CCoordConversionDlg::DoDataExchange(CDataExchange* dx)
{
    CXyzToolDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONV_DATA, m_dataList);
    DDX_Control(dx, IDC_CONV_TARGET, m_targetProjection);
    DDX_Control(dx, IDC_CONV_SOURCE, m_sourceProjection);
    DDX_Control(dx, IDC_CONV_FIRST, m_firstCombo);
    DDX_Control(dx, IDC_CONV_SECOND, m_secondCombo);
    DDX_Control(dx, IDC_CONV_EAST_WEST, m_eastWestCombo);
    DDX_Control(dx, IDC_CONV_NORTH_SOUTH, m_northSouthCombo);
    DDX_Control(dx, IDC_CONV_ELLIPSOID, m_ellipsoidCombo);
    DDX_Control(dx, IDC_CONV_CONVERT, m_convertButton);
    DDX_Radio(dx, IDC_CONV_ADD, m_addOrReplace);
    DDX_Check(dx, IDC_CONV_POLAR, m_polar);
    DDX_Radio(dx, IDC_CONV_DIRECTION0, m_direction);
}

BOOL CCoordConversionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpTool(IDI_COORDINATES_TRANSFORMATION);
    SetUpToolButton(m_convertButton, IDI_COORDINATES_TRANSFORMATION, "Conert to UTM coordinates", 20);
    // Saving stays off until OnConvert has stored the columns that the file pass needs.
    m_saveButton.EnableWindow(FALSE);
    m_convertButton.EnableWindow(FALSE);

    m_projection = 0;
    for (CComboBox* combo : {&m_targetProjection, &m_sourceProjection}) {
        for (const char* name : kProjections) combo->AddString(name);
        combo->SetCurSel(0);
    }
    // Only the list on the projected side of the active direction is enabled. Direction 0 is the
    // starting one, so that is the target list.
    m_targetProjection.EnableWindow(TRUE);
    m_sourceProjection.EnableWindow(FALSE);
    SetDlgItemText(IDC_CONV_FIRST_LABEL, "Longitude");
    SetDlgItemText(IDC_CONV_SECOND_LABEL, "Latitude");
    m_eastWestCombo.AddString("East");
    m_eastWestCombo.AddString("West");
    m_eastWestCombo.SetCurSel(0);
    m_northSouthCombo.AddString("South");
    m_northSouthCombo.AddString("North");
    // Shows the remembered hemisphere first. updateNorthSouth below replaces it when a latitude
    // column is selected, so the remembered value stays only when none is.
    showLastHemisphere();

    for (const char* name : xyz::kEllipsoidNames) m_ellipsoidCombo.AddString(name);
    m_ellipsoidCombo.SetCurSel(xyz::kWgs84Position);

    // The preview has to be filled before the columns are selected, since hemispheres and zone are
    // derived from its last row.
    CopyPreview(*m_main, m_dataList, nullptr, {});
    const auto& labels = m_main->Labels();
    for (std::int64_t c = 0; c < m_main->ColumnCount(); ++c) {
        // There may be fewer labels than columns. A column beyond the last label gets a heading
        // made from its number and an empty label.
        const std::string heading = xyz::ColumnHeading(c, static_cast<std::size_t>(c) < labels.size()
                                                              ? labels[static_cast<std::size_t>(c)]
                                                              : std::string{});
        m_firstCombo.AddString(heading);
        m_secondCombo.AddString(heading);
    }

    // The order matters: columns first, then the hemispheres read from those columns, then the
    // zone, which needs the east/west sign. The button states come last because they depend on the
    // selections.
    autoSelectColumns();
    updateEastWest();
    updateNorthSouth();
    updateZone();
    setProjectionState();
    setConvertState();
    return TRUE;
}

// Selects the first column whose heading contains the expected word, ignoring case. A search
// without a match leaves the list as it was, so an earlier selection survives a change of
// direction.
void CCoordConversionDlg::autoSelectColumns()
{
    auto find = [](CComboBox& combo, const char* word) {
        for (int i = 0; i < combo.GetCount(); ++i) {
            std::string text = combo.GetLBText(i);
            xyz::UpperCase(text);
            if (text.find(word) != std::string::npos) {
                combo.SetCurSel(i);
                return true;
            }
        }
        return false;
    };
    if (m_direction == 0) {
        find(m_secondCombo, "LAT");
        find(m_firstCombo, "LON");
    } else if (m_projection == 0) {
        find(m_firstCombo, "X");
        find(m_secondCombo, "Y");
    } else {
        // The longer name is tried first because a plain "X" could match an earlier column. With
        // the headings "INDEX" and "UTM_X", searching for "X" alone would stop at "INDEX".
        if (!find(m_firstCombo, "UTM_X")) find(m_firstCombo, "X");
        if (!find(m_secondCombo, "UTM_Y")) find(m_secondCombo, "Y");
    }
}

// Gives the sample value from which the hemispheres and the zone are derived. It is empty when no
// column is selected or the preview has no rows.
std::string CCoordConversionDlg::lastRowText(const CComboBox& combo) const
{
    const int column = combo.GetCurSel();
    const int rows = m_dataList.GetItemCount();
    if (column < 0 || rows == 0) return {};
    return m_dataList.GetItemText(rows - 1, column);
}

// Brings m_eastWest and m_south in line with the lists. Every function here that changes a
// hemisphere selection calls this afterwards, otherwise the members would keep the old hemisphere.
void CCoordConversionDlg::readHemispheres()
{
    m_eastWest = ComboShows(m_eastWestCombo, "West") ? -1 : 1;
    m_south = ComboShows(m_northSouthCombo, "South") ? 1 : 0;
}

void CCoordConversionDlg::showLastHemisphere()
{
    // The position is looked up by text, so the order in which the two entries were added does not
    // matter.
    m_northSouthCombo.SetCurSel(m_northSouthCombo.FindStringExact(-1, m_main->LastSouth() ? "South" : "North"));
    readHemispheres();
}

// Takes the hemisphere from the sign of the sample value: -81.5 selects West and makes m_eastWest
// -1, while 81.5 or 0 selects East and makes it 1. Without a selected column the list stays as it
// is.
void CCoordConversionDlg::updateEastWest()
{
    if (m_firstCombo.GetCurSel() >= 0)
        m_eastWestCombo.SetCurSel(
            m_eastWestCombo.FindStringExact(-1, xyz::LeadingNumber(lastRowText(m_firstCombo)) < 0 ? "West" : "East"));
    readHemispheres();
}

void CCoordConversionDlg::updateNorthSouth()
{
    if (m_secondCombo.GetCurSel() >= 0)
        m_northSouthCombo.SetCurSel(
            m_northSouthCombo.FindStringExact(-1,
                                              xyz::LeadingNumber(lastRowText(m_secondCombo)) >= 0 ? "North" : "South"));
    readHemispheres();
}

void CCoordConversionDlg::showZone()
{
    SetDlgItemText(IDC_CONV_ZONE_STATUS,
                   "Zone : " + std::to_string(m_zone) + ";   CM : " + std::to_string(m_centralMeridian));
}

// Derives zone and central meridian from the sample longitude. The library call gets the magnitude
// and the hemisphere separately, so -81.5 goes in as 81.5 with m_eastWest -1; in the standard UTM
// division that lies in zone 17, between 84 and 78 degrees west. The member holds the central
// meridian as degrees east, as in the initial 279, which is 81 west.
void CCoordConversionDlg::updateZone()
{
    readHemispheres();
    if (m_firstCombo.GetCurSel() >= 0) {
        const double longitude = std::fabs(xyz::LeadingNumber(lastRowText(m_firstCombo)));
        // A sample that is not a finite number keeps the previous zone and meridian.
        if (std::isfinite(longitude)) {
            Export_LongitudeToZone(m_eastWest, longitude, &m_zone);
            Export_ZoneToCM(m_zone, &m_centralMeridian);
        }
    }
    showZone();
}

// Going from longitude/latitude to UTM needs no dialog, because the zone follows from the data.
// Projected UTM values do not tell their zone, and Lambert needs its parameters in both
// directions, so those cases enable the button.
void CCoordConversionDlg::setProjectionState()
{
    GetDlgItem(IDC_CONV_SET_PROJECTION)->EnableWindow(!(m_direction == 0 && m_projection == 0));
}

void CCoordConversionDlg::setConvertState()
{
    m_convertButton.EnableWindow(m_firstCombo.GetCurSel() >= 0 && m_secondCombo.GetCurSel() >= 0);
}

void CCoordConversionDlg::OnFirstChanged()
{
    setConvertState();
    if (m_direction == 0) {
        // East/West comes before the zone: updateZone reads the list again and would otherwise use
        // the hemisphere of the previously selected column.
        updateEastWest();
        updateZone();
    }
}

void CCoordConversionDlg::OnSecondChanged()
{
    setConvertState();
    // Only latitudes carry a sign to read. For projected coordinates the hemisphere remains what
    // the list shows.
    if (m_direction == 0) updateNorthSouth();
}

void CCoordConversionDlg::OnEastWestChanged()
{
    if (m_direction == 0) updateZone();
}

void CCoordConversionDlg::OnNorthSouthChanged()
{
    if (m_direction == 0) updateZone();
    // Needed for the reverse direction, where updateZone was not called and m_south would still be
    // the old value when it is stored for later use in the main dialog.
    readHemispheres();
    m_main->SetLastSouth(m_south == 1);
}

void CCoordConversionDlg::OnDirection0()
{
    setDirection(0);
}

void CCoordConversionDlg::OnDirection1()
{
    setDirection(1);
}

// Switches the whole dialog to the other direction. m_direction and m_projection are set before
// the helpers run, because setProjectionState and autoSelectColumns choose by them.
void CCoordConversionDlg::setDirection(int direction)
{
    // Fetches the other controls into their members. The direction is then set from the argument
    // and does not depend on the radio state.
    UpdateData(TRUE);
    m_direction = direction;
    const bool fromLatLon = direction == 0;
    m_targetProjection.EnableWindow(fromLatLon);
    m_sourceProjection.EnableWindow(!fromLatLon);
    // The projection is the one the enabled list shows.
    m_projection = std::max((fromLatLon ? m_targetProjection : m_sourceProjection).GetCurSel(), 0);
    SetDlgItemText(IDC_CONV_FIRST_LABEL, fromLatLon ? "Longitude" : "X-coord");
    SetDlgItemText(IDC_CONV_SECOND_LABEL, fromLatLon ? "Latitude" : "Y-coord");
    setProjectionState();
    autoSelectColumns();
    setConvertState();
    // Northings carry no sign: the hemisphere of the projected coordinates is the user's to say.
    m_eastWestCombo.EnableWindow(fromLatLon);
    m_northSouthCombo.EnableWindow(TRUE);
    if (!fromLatLon) showLastHemisphere();
}

void CCoordConversionDlg::OnTargetProjectionChanged()
{
    // The source columns are longitude and latitude whichever target is chosen, so no new column
    // search follows here, unlike in OnSourceProjectionChanged.
    m_projection = std::max(m_targetProjection.GetCurSel(), 0);
    setProjectionState();
}

void CCoordConversionDlg::OnSourceProjectionChanged()
{
    m_projection = std::max(m_sourceProjection.GetCurSel(), 0);
    setProjectionState();
    autoSelectColumns();
    setConvertState();
}

void CCoordConversionDlg::OnSetProjection()
{
    if (m_projection == 0) {
        CUtmDefinitionsDlg utm(this, m_zone, m_centralMeridian);
        // The zone dialog works on its own members, so cancelling it leaves zone and meridian here
        // unchanged.
        if (utm.DoModal() == IDOK) {
            m_zone = utm.m_zone;
            m_centralMeridian = utm.m_centralMeridian;
            showZone();
        }
    } else {
        CLambertDefinitionsDlg lambert(this, m_lambert);
        lambert.DoModal();
    }
}

void CCoordConversionDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    // The menu command arrives without a column, so the clicked one is kept for OnLatitude,
    // OnLongitude, OnX and OnY.
    m_clickedColumn = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    CMenu menu;
    if (menu.LoadMenu(IDR_CONV_POPUP)) {
        if (CMenu* popup = menu.GetSubMenu(m_direction == 1 ? 1 : 0)) {
            const QPoint at = QCursor::pos();
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), this);
        }
    }
    if (result) *result = 0;
}

void CCoordConversionDlg::OnLatitude()
{
    m_secondCombo.SetCurSel(m_clickedColumn);
    updateNorthSouth();
    setConvertState();
}

// Selecting from the menu repeats the steps of OnFirstChanged for longitudes, since the list is
// set by code here. OnX and OnY skip the derivation because projected values give neither
// hemisphere nor zone.
void CCoordConversionDlg::OnLongitude()
{
    m_firstCombo.SetCurSel(m_clickedColumn);
    updateEastWest();
    updateZone();
    setConvertState();
}

void CCoordConversionDlg::OnX()
{
    m_firstCombo.SetCurSel(m_clickedColumn);
    setConvertState();
}

void CCoordConversionDlg::OnY()
{
    m_secondCombo.SetCurSel(m_clickedColumn);
    setConvertState();
}

// Reads the hemisphere and ellipsoid lists directly, but takes direction, polar and Add/Replace
// from members that UpdateData last filled. The columns are the ones OnConvert stored and are -1
// before that.
xyz::ConversionSettings CCoordConversionDlg::Settings()
{
    readHemispheres();
    xyz::ConversionSettings s;
    s.direction = m_direction;
    s.projection = m_projection;
    s.zone = m_zone;
    s.centralMeridian = m_centralMeridian;
    s.polar = m_polar != 0;
    s.south = m_south;
    s.eastWest = m_eastWest;
    // List position to library code: position 21 gives code 22. A missing selection is treated as
    // position 0 and gives code 1.
    s.ellipsoid = std::max(m_ellipsoidCombo.GetCurSel(), 0) + 1;
    s.lambert = m_lambert;
    s.replace = m_addOrReplace == 1;
    s.first = m_firstColumn;
    s.second = m_secondColumn;
    s.columnCount = m_main->ColumnCount();
    return s;
}

// Converts the preview rows in place with the same settings and text conversion that the file pass
// is built on. Nothing is changed in the table until the columns and, for Lambert, the parameters
// have been checked.
void CCoordConversionDlg::OnConvert()
{
    UpdateData(TRUE);
    m_firstColumn = m_firstCombo.GetCurSel();
    m_secondColumn = m_secondCombo.GetCurSel();
    if (m_firstColumn < 0 || m_secondColumn < 0) return;
    readHemispheres();
    m_main->SetLastSouth(m_south == 1);
    // Without usable Lambert parameters the dialog for them opens and this click ends; the user
    // has to click Convert again, and the parameters are then checked anew.
    if (m_projection == 1 && !xyz::LambertParametersUsable(m_lambert)) {
        AfxMessageBox(kLambertMissingText);
        CLambertDefinitionsDlg lambert(this, m_lambert);
        lambert.DoModal();
        return;
    }
    const xyz::ConversionSettings s = Settings();
    const auto names = xyz::NewColumnNames(s);
    const auto& labels = m_main->Labels();
    auto label = [&](std::int64_t c) {
        return static_cast<std::size_t>(c) < labels.size() ? labels[static_cast<std::size_t>(c)] : std::string{};
    };
    const std::int64_t insertion = xyz::InsertionColumn(s);
    const int rows = m_dataList.GetItemCount();
    const int originalColumns = m_dataList.GetColumnCount();
    // The rows that are data records, read before the new columns come.
    std::vector<bool> record(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        std::string text;
        for (int c = 0; c < originalColumns; ++c) text += m_dataList.GetItemText(row, c) + " ";
        xyz::UpperCase(text);
        // The cells are joined with blanks because Classify judges a whole line. Rows that are not
        // records, such as line headers, must not receive converted values.
        record[static_cast<std::size_t>(row)] = xyz::Classify(text) == xyz::LineKind::Record;
    }
    int target1 = m_firstColumn, target2 = m_secondColumn;
    if (!s.replace) {
        // The results follow the larger source column, so the source indexes stay valid after the
        // insertion. With sources 0 and 1 the new columns are 2 and 3.
        const int at = static_cast<int>(insertion) + 1;
        m_dataList.InsertColumn(at, xyz::ColumnHeading(at, names.first), LVCFMT_CENTER,
                                CXyzConvertDlg::kNewColumnWidth);
        m_dataList.InsertColumn(at + 1, xyz::ColumnHeading(at + 1, names.second), LVCFMT_CENTER,
                                CXyzConvertDlg::kNewColumnWidth);
        // Headings contain the column number, so the columns pushed right need new ones. In the
        // same example old column 2 is now column 4 and takes label 4 - 2 = 2.
        for (int c = at + 2; c < m_dataList.GetColumnCount(); ++c) {
            HDITEM item;
            item.mask = HDI_TEXT;
            item.pszText = xyz::ColumnHeading(c, label(c - 2));
            m_dataList.GetHeaderCtrl()->SetItem(c, &item);
        }
        target1 = at;
        target2 = at + 1;
    } else {
        for (auto [column, name] : {std::pair{m_firstColumn, names.first}, std::pair{m_secondColumn, names.second}}) {
            HDITEM item;
            item.mask = HDI_TEXT;
            item.pszText = xyz::ColumnHeading(column, name);
            m_dataList.GetHeaderCtrl()->SetItem(column, &item);
        }
    }
    for (int row = 0; row < rows; ++row) {
        if (!record[static_cast<std::size_t>(row)]) continue;
        // Both sources are read before either result is written, since in replace mode the targets
        // are the source cells themselves.
        const std::string first = m_dataList.GetItemText(row, m_firstColumn);
        const std::string second = m_dataList.GetItemText(row, m_secondColumn);
        // A row with an empty or "*" source is left alone: added cells stay empty and replaced
        // ones keep their text.
        if (first.empty() || first == "*" || second.empty() || second == "*") continue;
        const auto results = xyz::ConvertTexts(s, first, second);
        m_dataList.SetItemText(row, target1, results.first);
        m_dataList.SetItemText(row, target2, results.second);
    }

    m_saveButton.EnableWindow(TRUE);
    m_convertButton.EnableWindow(FALSE);
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_firstCombo, &m_secondCombo, &m_eastWestCombo, &m_northSouthCombo,
                                      &m_ellipsoidCombo, &m_targetProjection, &m_sourceProjection})
        control->EnableWindow(FALSE);
    for (int id : {IDC_CONV_POLAR, IDC_CONV_ADD, IDC_CONV_REPLACE, IDC_CONV_DIRECTION0, IDC_CONV_DIRECTION1})
        GetDlgItem(id)->EnableWindow(FALSE);
}

void CCoordConversionDlg::OnBrowseAndSave()
{
    // When no output file is chosen, nothing is written and the converted preview remains, so
    // saving can be tried again.
    if (!ChooseOutputFile(this, m_main->InputFileName(), m_main->MakeOutputName("_utm"), m_outputName, true)) return;
    writeConversion();
    m_main->Reader().Close();
}

// WriteOutput runs the pass with an output and a progress callback of its own. Settings() is
// evaluated inside the pass callback, so the main dialog's reader and the stored columns must
// still be valid when it runs.
bool CCoordConversionDlg::writeConversion()
{
    return WriteOutput(
        m_outputName,
        [&](xyz::XyzOutput& output, const std::function<void(int)>& progress) {
            return xyz::WriteConversion(m_main->Reader(), output, Settings(), m_main->LabelLineNumber(), progress);
        },
        [&] { m_main->Reader().Close(); });
}
