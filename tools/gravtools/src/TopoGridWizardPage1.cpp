/*
 * First step of the topography grid wizard: sets a region in longitude and latitude, typed in or
 * derived from two channels of the open file. The sheet supplies the session and holds the
 * accepted region; the page's own four numbers are only a draft until OnWizardNext has checked
 * them. When the accepted region changes, the second page is told to forget what it loaded, so a
 * load does not outlive the region it was made for.
 */
#include "TopoGridWizardPage1.h"

#include <algorithm>

#include "GravChannels.h"
#include "GravToolsIds.h"
#include "PageLayout.h"
#include "TopoGridWizardSheet.h"
#include "kv/prompt.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

namespace {

constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

const KVDialogResource
    step1Dialog({IDD_TOPO_STEP1,
                 "Step1: Set Region: Regional Topography Grid Wizard",
                 280,
                 170,
                 "MS Sans Serif",
                 8,
                 WS_CHILD,
                 {
                     {-1, KVCtl::GroupBox, "Geographical Region", 7, 7, 266, 62},
                     {-1, KVCtl::Static, "Minimum Longitude", 15, 21, 70, 8},
                     {IDC_TW_MIN_LON, KVCtl::Edit, "", 90, 19, 50, 14, kField},
                     {-1, KVCtl::Static, "Maximum Longitude", 150, 21, 70, 8},
                     {IDC_TW_MAX_LON, KVCtl::Edit, "", 215, 19, 50, 14, kField},
                     {-1, KVCtl::Static, "Minimum Latitude", 15, 45, 70, 8},
                     {IDC_TW_MIN_LAT, KVCtl::Edit, "", 90, 43, 50, 14, kField},
                     {-1, KVCtl::Static, "Maximum Latitude", 150, 45, 70, 8},
                     {IDC_TW_MAX_LAT, KVCtl::Edit, "", 215, 43, 50, 14, kField},
                     {IDC_TW_FROM_FILE, KVCtl::CheckBox, "Get Region from current KVT file", 7, 78, 200, 10,
                      BS_AUTOCHECKBOX | WS_TABSTOP},
                     {-1, KVCtl::Static, "Longitude Channel", 15, 96, 70, 8},
                     {IDC_TW_LON_CHANNEL, KVCtl::ComboBox, "", 90, 94, 175, 100, kvgrav::kChannelCombo | CBS_SORT},
                     {-1, KVCtl::Static, "Latitude Channel", 15, 114, 70, 8},
                     {IDC_TW_LAT_CHANNEL, KVCtl::ComboBox, "", 90, 112, 175, 100, kvgrav::kChannelCombo | CBS_SORT},
                     {IDC_TW_SURVEY_AREA, KVCtl::PushButton, "Get Survey Area", 190, 132, 75, 14, WS_TABSTOP},
                 }});

}  // namespace

BEGIN_MESSAGE_MAP(CTopogGridWizardPage1, CPropertyPage)
ON_BN_CLICKED(IDC_TW_FROM_FILE, &CTopogGridWizardPage1::OnFromFile)
ON_BN_CLICKED(IDC_TW_SURVEY_AREA, &CTopogGridWizardPage1::OnSurveyArea)
END_MESSAGE_MAP()

CTopogGridWizardPage1::CTopogGridWizardPage1(CTopogGridWizardSheet* sheet)
    : CPropertyPage(IDD_TOPO_STEP1), m_owner(sheet)
{
}

// The two lists are bound before the numbers are exchanged. The limits are shown with six
// decimals, finer than the 0.0001 degree span that OnWizardNext demands.
void CTopogGridWizardPage1::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_TW_LON_CHANNEL, m_lonChannel);
    DDX_Control(dx, IDC_TW_LAT_CHANNEL, m_latChannel);
    DDX_TextDecimals(dx, IDC_TW_MIN_LON, m_minLon, 6);
    DDX_TextDecimals(dx, IDC_TW_MAX_LON, m_maxLon, 6);
    DDX_TextDecimals(dx, IDC_TW_MIN_LAT, m_minLat, 6);
    DDX_TextDecimals(dx, IDC_TW_MAX_LAT, m_maxLat, 6);
    DDX_Check(dx, IDC_TW_FROM_FILE, m_fromFile);
}

BOOL CTopogGridWizardPage1::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Without a session the lists stay empty, and the region can still be typed in.
    if (CFileSession* s = m_owner->Session()) {
        const auto numeric = kvgrav::ListChannels(*s, false);
        kvgrav::FillChannelList(m_lonChannel, numeric, kvgrav::Keyword("LONG"), true);
        kvgrav::FillChannelList(m_latChannel, numeric, kvgrav::Keyword("LAT"), true);
    }
    // Brings the channel controls in line with the check box before the page is first shown.
    OnFromFile();
    return TRUE;
}

BOOL CTopogGridWizardPage1::OnSetActive()
{
    // The first step has nothing to go back to, so only Next is offered.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

// The lists and the button matter only when the region comes from the file; the four limit fields
// stay editable either way.
void CTopogGridWizardPage1::OnFromFile()
{
    const bool on = IsDlgButtonChecked(IDC_TW_FROM_FILE) != 0;
    for (int id : {IDC_TW_LON_CHANNEL, IDC_TW_LAT_CHANNEL, IDC_TW_SURVEY_AREA})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

// Fills the four limits from the extent of the selected channels. Nothing changes unless both
// channels are selected and both give a usable range.
void CTopogGridWizardPage1::OnSurveyArea()
{
    CFileSession* s = m_owner->Session();
    const int lon = kvgrav::SelectedChannel(m_lonChannel), lat = kvgrav::SelectedChannel(m_latChannel);
    if (!s || lon < 0 || lat < 0) return;
    double lonLo = 0, lonHi = 0, latLo = 0, latHi = 0;
    if (!kvgrav::UsableRange(kvgrav::ReadChannel(*s, lon), lonLo, lonHi) ||
        !kvgrav::UsableRange(kvgrav::ReadChannel(*s, lat), latLo, latHi))
        return;
    // Takes over the check box first, because the write-back below also sets it from m_fromFile.
    UpdateData(TRUE);
    // Adds a margin of half a degree on each side: longitudes from 10.2 to 11.0 give 9.7 to 11.5.
    m_minLon = lonLo - 0.5, m_maxLon = lonHi + 0.5, m_minLat = latLo - 0.5, m_maxLat = latHi + 0.5;
    UpdateData(FALSE);
}

// Returning -1 keeps the wizard on this page. The sheet's region is replaced only after both
// checks have passed.
LRESULT CTopogGridWizardPage1::OnWizardNext()
{
    if (!UpdateData(TRUE)) return -1;
    // The negated form also refuses NaN. Reversed limits fail too, and so does a span such as 30
    // to 30.00005.
    if (!(m_maxLat - m_minLat >= 0.0001) || !(m_maxLon - m_minLon >= 0.0001)) {
        AfxMessageBox("Check settings for covered area");
        return -1;
    }
    const kvgrav::GeoRegion region{m_minLon, m_maxLon, m_minLat, m_maxLat};
    // A reference, not a copy, so the comparison has to come before the assignment below;
    // afterwards old and new would be equal.
    const kvgrav::GeoRegion& old = m_owner->m_region;
    // Going back and pressing Next again with the same limits keeps the second page's load; a
    // change in any one limit discards it.
    if (region.minLon != old.minLon || region.maxLon != old.maxLon || region.minLat != old.minLat ||
        region.maxLat != old.maxLat)
        m_owner->m_page2.ForgetLoad();
    m_owner->m_region = region;
    return CPropertyPage::OnWizardNext();
}
