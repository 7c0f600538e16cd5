/*
 * Lets the user tie a grid document to its longitude and latitude channels, with the map settings
 * that depend on them. OnInitDialog fills the lists, guesses whatever the document leaves unset
 * and shows the result. After that the change handlers write to the document, and those for
 * channels and side clear the zone, then go through applyChannels to compute and show it again.
 * List items carry display positions as item data, because text channels are left out and item
 * numbers therefore differ from positions. Line and font colours belong to the view found by
 * view(), so those parts do nothing to the grid when there is none.
 */
#include "LatLonSettingsDlg.h"

#include <cctype>

#include "GridIds.h"
#include "KVGridView.h"
#include "ToolsPage.h"
#include "kv/core/types.h"
#include "kv/grid/KVCoordinates.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

// A drop-down list takes no typed text, so its selection is an item number or -1.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// SS_NOTIFY lets the two static controls report clicks, which the message map takes through
// ON_BN_CLICKED. A combo box's height includes its dropped list, hence 100 where an edit has 12.
const KVDialogResource latLonDialog({IDD_LATLON_SETTINGS,
                                     "Lat/Lon Settings",
                                     250,
                                     118,
                                     "MS Sans Serif",
                                     8,
                                     WS_CAPTION | WS_SYSMENU,
                                     {
                                         {IDOK, KVCtl::PushButton, "OK", 193, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                                         {IDCANCEL, KVCtl::PushButton, "Cancel", 193, 24, 50, 14, WS_TABSTOP},
                                         {0, KVCtl::Static, "Channels", 50, 7, 60, 8},
                                         {0, KVCtl::Static, "Step", 115, 7, 30, 8},
                                         {0, KVCtl::Static, "(dec deg)", 115, 15, 36, 8},
                                         {0, KVCtl::Static, "Longitude", 7, 29, 40, 8},
                                         {IDC_LL_LON, KVCtl::ComboBox, "", 50, 27, 60, 100, kList},
                                         {IDC_LL_LON_STEP, KVCtl::Edit, "", 115, 27, 36, 12, kEdit},
                                         {IDC_LL_EAST_WEST, KVCtl::ComboBox, "", 155, 27, 30, 60, kList},
                                         {0, KVCtl::Static, "Latitude", 7, 47, 40, 8},
                                         {IDC_LL_LAT, KVCtl::ComboBox, "", 50, 45, 60, 100, kList},
                                         {IDC_LL_LAT_STEP, KVCtl::Edit, "", 115, 45, 36, 12, kEdit},
                                         {IDC_LL_HEMISPHERE, KVCtl::ComboBox, "", 155, 45, 30, 60, kList},
                                         {0, KVCtl::Static, "Ellipsoid", 7, 67, 40, 8},
                                         {IDC_LL_ELLIPSOID, KVCtl::ComboBox, "", 50, 65, 100, 120, kList},
                                         {0, KVCtl::Static, "Zone:", 7, 87, 40, 8},
                                         {IDC_LL_ZONE, KVCtl::Edit, "", 50, 85, 36, 12, kEdit},
                                         {IDC_LL_FONT, KVCtl::Static, "#15042", 155, 85, 14, 14, SS_ICON | SS_NOTIFY},
                                         {IDC_LL_SWATCH, KVCtl::Static, "", 175, 85, 20, 14, SS_NOTIFY | SS_SUNKEN},
                                     }});

}  // namespace

BEGIN_MESSAGE_MAP(CLatLonSettingsDlg, CDialog)
ON_CBN_SELCHANGE(IDC_LL_LON, &CLatLonSettingsDlg::OnChannelChange)
ON_CBN_SELCHANGE(IDC_LL_LAT, &CLatLonSettingsDlg::OnChannelChange)
ON_CBN_SELCHANGE(IDC_LL_EAST_WEST, &CLatLonSettingsDlg::OnEastWestChange)
ON_CBN_SELCHANGE(IDC_LL_HEMISPHERE, &CLatLonSettingsDlg::OnHemisphereChange)
ON_CBN_SELCHANGE(IDC_LL_ELLIPSOID, &CLatLonSettingsDlg::OnEllipsoidChange)
ON_EN_CHANGE(IDC_LL_ZONE, &CLatLonSettingsDlg::OnZoneChange)
ON_BN_CLICKED(IDC_LL_SWATCH, &CLatLonSettingsDlg::OnSwatchClicked)
ON_BN_CLICKED(IDC_LL_FONT, &CLatLonSettingsDlg::OnFontClicked)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLatLonSettingsDlg::CLatLonSettingsDlg(int lonChannel, int latChannel, CKVGridDoc* doc, CWnd* parent)
    : CDialog(IDD_LATLON_SETTINGS, parent), m_nLonChannel(lonChannel), m_nLatChannel(latChannel), m_pDoc(doc)
{
}

void CLatLonSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    // The combo members are bound to their controls here, so they can be used only after the first
    // exchange.
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LL_LON, m_cbLon);
    DDX_Control(dx, IDC_LL_LAT, m_cbLat);
    DDX_Control(dx, IDC_LL_EAST_WEST, m_cbEastWest);
    DDX_Control(dx, IDC_LL_HEMISPHERE, m_cbHemisphere);
    DDX_Control(dx, IDC_LL_ELLIPSOID, m_cbEllipsoid);
    DDX_Text(dx, IDC_LL_LON_STEP, m_dLonStep);
    DDX_Text(dx, IDC_LL_LAT_STEP, m_dLatStep);
    DDX_Text(dx, IDC_LL_ZONE, m_nZone);
}

// Takes the last view of the document; the result is null without a document, without views, or
// when that view is of another type, so callers test it.
CKVGridView* CLatLonSettingsDlg::view() const
{
    if (!m_pDoc || m_pDoc->Views().empty()) return nullptr;
    return dynamic_cast<CKVGridView*>(m_pDoc->Views().back());
}

// With a text channel at position 0 and numeric ones at 1 and 2, item 1 yields position 2. No
// selection yields -1.
int CLatLonSettingsDlg::positionOf(const CComboBox& box)
{
    const int item = box.GetCurSel();
    return item < 0 ? -1 : static_cast<int>(box.GetItemData(item));
}

BOOL CLatLonSettingsDlg::OnInitDialog()
{
    // Must run first: the base class performs the exchange that attaches the combo boxes filled
    // below.
    CDialog::OnInitDialog();
    if (auto* font = dynamic_cast<CStatic*>(GetDlgItem(IDC_LL_FONT))) font->SetIcon(LoadIcon(nullptr, IDI_LATLON_FONT));
    int lonGuess = -1, latGuess = -1;
    for (int p = 0; p < m_pDoc->GetChannelCount(); ++p) {
        if (m_pDoc->GetDisplayChannelType(p) == DT_TEXT) continue;
        const std::string name = m_pDoc->GetDisplayChannelName(p);
        // Both boxes get the same items in the same order, so an item number found for one holds
        // for the other.
        for (CComboBox* box : {&m_cbLon, &m_cbLat}) {
            const int item = box->AddString(name);
            box->SetItemData(item, static_cast<DWORD_PTR>(p));
        }
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const int item = m_cbLon.GetCount() - 1;
        // The match ignores case and may lie anywhere in the name. The first LON name is kept,
        // while a later LAT name replaces an earlier one.
        if (lonGuess < 0 && upper.find("LON") != std::string::npos) lonGuess = item;
        if (upper.find("LAT") != std::string::npos) latGuess = item;
    }
    // Turns a display position back into an item number; -1, for a channel that is not listed,
    // leaves the box without a selection.
    const auto find = [](const CComboBox& box, int position) {
        for (int i = 0; i < box.GetCount(); ++i)
            if (static_cast<int>(box.GetItemData(i)) == position) return i;
        return -1;
    };
    // The members are file indices while the items hold display positions, hence GetDisplayIndex.
    // One missing channel is enough for both boxes to take the guesses.
    if (m_nLonChannel >= 0 && m_nLatChannel >= 0) {
        m_cbLon.SetCurSel(find(m_cbLon, m_pDoc->GetDisplayIndex(m_nLonChannel)));
        m_cbLat.SetCurSel(find(m_cbLat, m_pDoc->GetDisplayIndex(m_nLatChannel)));
    } else {
        m_cbLon.SetCurSel(lonGuess);
        m_cbLat.SetCurSel(latGuess);
    }
    m_dLonStep = m_pDoc->m_dLonStep;
    m_dLatStep = m_pDoc->m_dLatStep;
    if (CKVGridView* v = view()) m_clrSwatch = v->m_axes.latLonLineColour;
    if (CWnd* swatch = GetDlgItem(IDC_LL_SWATCH)) {
        // Leaves room for the sunken edge: a control spanning 100 to 140 gets a swatch from 102 to
        // 139. OnPaint adds the same amounts back, so the two must change together.
        CRect r;
        swatch->GetWindowRect(&r);
        ScreenToClient(&r);
        m_rcSwatch = {r.left + 2, r.top + 2, r.right - 1, r.bottom - 1};
    }
    Invalidate();
    // Items count from 0 but the document numbers ellipsoids from 1, so the order of this list
    // must follow GetEllipsoidName.
    for (int i = 0; i < CKVCoordinates::kEllipsoidCount; ++i) m_cbEllipsoid.AddString(m_pDoc->GetEllipsoidName(i));
    // The order is relied on below and in the handlers: E is item 0 and W item 1, N is 0 and S is
    // 1.
    m_cbEastWest.AddString("E");
    m_cbEastWest.AddString("W");
    m_cbHemisphere.AddString("N");
    m_cbHemisphere.AddString("S");
    // What the document does not know yet is looked for in the channels first; what is still unknown then takes
    // WGS-84, west and north. Choices made before stay.
    if (m_cbLon.GetCurSel() >= 0 && m_cbLat.GetCurSel() >= 0 &&
        (m_pDoc->m_nZone == 0 || m_pDoc->m_nEllipsoid == -1 || m_pDoc->m_nEastWest == 0)) {
        // The chosen channels go into the document before the detection that searches them.
        m_pDoc->SetLatLonChannels(positionOf(m_cbLat), positionOf(m_cbLon));
        m_pDoc->DetectUTMParameters();
    }
    // Number 22 is list item 21.
    if (m_pDoc->m_nEllipsoid == -1) m_pDoc->m_nEllipsoid = 22;
    if (m_pDoc->m_nEastWest == 0) m_pDoc->m_nEastWest = -1;
    if (m_pDoc->m_nHemisphere != 0 && m_pDoc->m_nHemisphere != 1) m_pDoc->m_nHemisphere = 0;
    m_cbEllipsoid.SetCurSel(m_pDoc->m_nEllipsoid - 1);
    m_cbEastWest.SetCurSel(m_pDoc->m_nEastWest == -1 ? 1 : 0);
    m_cbHemisphere.SetCurSel(m_pDoc->m_nHemisphere);
    // The steps and the zone must be in the members before UpdateData(FALSE) copies them to the
    // edit fields.
    m_nZone = m_pDoc->m_nZone;
    UpdateData(FALSE);
    return TRUE;
}

// Writes the zone field alone; a full UpdateData(FALSE) would replace steps already typed with the
// old member values.
void CLatLonSettingsDlg::showZone()
{
    m_nZone = m_pDoc->m_nZone;
    SetDlgItemText(IDC_LL_ZONE, std::to_string(m_nZone));
}

// Does nothing until both channels are chosen. Callers clear the zone first, so that an old one
// does not outlive a changed selection.
void CLatLonSettingsDlg::applyChannels()
{
    if (m_cbLon.GetCurSel() < 0 || m_cbLat.GetCurSel() < 0) return;
    m_pDoc->SetLatLonChannels(positionOf(m_cbLat), positionOf(m_cbLon));
    m_pDoc->ZoneFromLongitude();
    showZone();
}

void CLatLonSettingsDlg::OnChannelChange()
{
    m_pDoc->m_nZone = 0;
    applyChannels();
}

void CLatLonSettingsDlg::OnEastWestChange()
{
    // The side is stored before applyChannels computes the zone: item 1 (W) becomes -1, anything
    // else 1.
    m_pDoc->m_nEastWest = m_cbEastWest.GetCurSel() == 1 ? -1 : 1;
    m_pDoc->m_nZone = 0;
    applyChannels();
}

void CLatLonSettingsDlg::OnHemisphereChange()
{
    // Item numbers equal the document's values, 0 for north and 1 for south.
    const int item = m_cbHemisphere.GetCurSel();
    if (item >= 0) m_pDoc->m_nHemisphere = item;
}

void CLatLonSettingsDlg::OnEllipsoidChange()
{
    const int item = m_cbEllipsoid.GetCurSel();
    if (item >= 0) m_pDoc->m_nEllipsoid = item + 1;
}

// A survey with map coordinates only has no longitude to take its zone from: the user types it. The zone names
// its side of Greenwich (31 to 60 east, as the search through the channels finds it); a channel or a side chosen
// afterwards computes it again from the channels.
void CLatLonSettingsDlg::OnZoneChange()
{
    // Text that is not a whole number from 1 to 60 sets the zone to 0, meaning unknown, and leaves
    // the side alone. Zone 33 selects east (1, item 0), zone 17 west (-1, item 1).
    int zone = 0;
    m_pDoc->m_nZone = kvtools::ParseWhole(GetDlgItemText(IDC_LL_ZONE), 1, 60, zone) ? zone : 0;
    if (m_pDoc->m_nZone == 0) return;
    m_pDoc->m_nEastWest = zone > 30 ? 1 : -1;
    m_cbEastWest.SetCurSel(zone > 30 ? 0 : 1);
}

void CLatLonSettingsDlg::OnSwatchClicked()
{
    // Cancelling the chooser changes nothing. Otherwise the colour goes to the view at once, and
    // Invalidate repaints this dialog's swatch.
    CColorDialog chooser(m_clrSwatch, 0, this);
    if (chooser.DoModal() != IDOK) return;
    m_clrSwatch = chooser.GetColor();
    if (CKVGridView* v = view()) v->m_axes.latLonLineColour = m_clrSwatch;
    Invalidate();
}

void CLatLonSettingsDlg::OnFontClicked()
{
    // The view gets pointers to its own font and colour, so the dialog keeps no copy to hand over
    // on OK.
    if (CKVGridView* v = view()) v->ChooseFontAndColor(&v->m_axes.latLonFont, &v->m_axes.latLonColour);
}

void CLatLonSettingsDlg::OnPaint()
{
    CPaintDC dc(this);
    // The edge lies around the swatch, on the control's own outline.
    RECT edge{m_rcSwatch.left - 2, m_rcSwatch.top - 2, m_rcSwatch.right + 1, m_rcSwatch.bottom + 1};
    dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    dc.FillSolidRect(&m_rcSwatch, m_clrSwatch);
}

void CLatLonSettingsDlg::OnOK()
{
    // A field that cannot be read keeps the dialog open before anything is stored. The positions
    // are taken while the combo boxes still exist, for the caller to read afterwards.
    if (!UpdateData(TRUE)) return;
    m_nLonPosition = positionOf(m_cbLon);
    m_nLatPosition = positionOf(m_cbLat);
    m_pDoc->m_dLatStep = m_dLatStep;
    m_pDoc->m_dLonStep = m_dLonStep;
    EndDialog(IDOK);
}
