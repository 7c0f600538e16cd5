/*
 * Edits the four titles around the map, their margins and their fonts. OnInitDialog copies the
 * view's values into the page, and OnApply writes margins and title texts back after validation
 * and marks the view for redrawing. The draw check and the fonts skip the page's copies and go to
 * the view directly. Margins and titles are stored in different orders, so title texts pass
 * through kTitleEntry in both directions.
 */
#include "MarginsPage.h"

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

// UDS_AUTOBUDDY ties a spin to the control created just before it, so each spin must directly
// follow its edit in the template. UDS_NOTHOUSANDS keeps 1000 free of a separator, so the edit's
// text still reads as a whole number.
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

const KVDialogResource kResource(PageTemplate(IDD_MARGINS_PAGE, "Margins&&Titles",
                                              {
                                                  Check(IDC_MT_DRAW, "Draw Titles", 8, 6),
                                                  Label("Margin", 60, 22),
                                                  Label("Title", 110, 22),
                                                  Label("Bottom", 8, 36),
                                                  EditBox(IDC_MT_BOTTOM, 50, 36, 36, ES_AUTOHSCROLL | ES_NUMBER),
                                                  {IDC_MT_BOTTOM_SPIN, KVCtl::Spin, "", 86, 36, 10, 12, kSpin},
                                                  EditBox(IDC_MT_BOTTOM_TITLE, 104, 36, 110),
                                                  Button(IDC_MT_BOTTOM_FONT, "Font...", 220, 35, 44),
                                                  Label("Left", 8, 56),
                                                  EditBox(IDC_MT_LEFT, 50, 56, 36, ES_AUTOHSCROLL | ES_NUMBER),
                                                  {IDC_MT_LEFT_SPIN, KVCtl::Spin, "", 86, 56, 10, 12, kSpin},
                                                  EditBox(IDC_MT_LEFT_TITLE, 104, 56, 110),
                                                  Button(IDC_MT_LEFT_FONT, "Font...", 220, 55, 44),
                                                  Label("Right", 8, 76),
                                                  EditBox(IDC_MT_RIGHT, 50, 76, 36, ES_AUTOHSCROLL | ES_NUMBER),
                                                  {IDC_MT_RIGHT_SPIN, KVCtl::Spin, "", 86, 76, 10, 12, kSpin},
                                                  EditBox(IDC_MT_RIGHT_TITLE, 104, 76, 110),
                                                  Button(IDC_MT_RIGHT_FONT, "Font...", 220, 75, 44),
                                                  Label("Top", 8, 96),
                                                  EditBox(IDC_MT_TOP, 50, 96, 36, ES_AUTOHSCROLL | ES_NUMBER),
                                                  {IDC_MT_TOP_SPIN, KVCtl::Spin, "", 86, 96, 10, 12, kSpin},
                                                  EditBox(IDC_MT_TOP_TITLE, 104, 96, 110),
                                                  Button(IDC_MT_TOP_FONT, "Font...", 220, 95, 44),
                                                  Button(IDC_PAGE_APPLY, "Apply", 222, 170, 60),
                                              }));

// The page's fields in the order of the margins (bottom, left, right, top).
constexpr int kMarginEdits[4] = {IDC_MT_BOTTOM, IDC_MT_LEFT, IDC_MT_RIGHT, IDC_MT_TOP};
// The index i means the same margin in the three control arrays and in m_nMargin, so they must be
// reordered together.
constexpr int kSpins[4] = {IDC_MT_BOTTOM_SPIN, IDC_MT_LEFT_SPIN, IDC_MT_RIGHT_SPIN, IDC_MT_TOP_SPIN};
constexpr int kTitleEdits[4] = {IDC_MT_BOTTOM_TITLE, IDC_MT_LEFT_TITLE, IDC_MT_RIGHT_TITLE, IDC_MT_TOP_TITLE};
// The view's title entry (left, right, bottom, top) of each field of kTitleEdits.
constexpr int kTitleEntry[4] = {2, 0, 1, 3};

}  // namespace

// The range covers 15077 to 15080. The four font ids must stay consecutive, with left first and
// bottom last, for OnFont to receive each of them.
BEGIN_MESSAGE_MAP(CMarginsPage, CToolsPage)
ON_BN_CLICKED(IDC_MT_DRAW, &CMarginsPage::OnDrawTitles)
ON_COMMAND_RANGE(IDC_MT_LEFT_FONT, IDC_MT_BOTTOM_FONT, &CMarginsPage::OnFont)
ON_BN_CLICKED(IDC_PAGE_APPLY, &CMarginsPage::OnApply)
END_MESSAGE_MAP()

CMarginsPage::CMarginsPage() : CToolsPage(IDD_MARGINS_PAGE, 5)
{
}

// A switch is needed because the ids run left, right, top, bottom while the entries run left,
// right, bottom, top: the bottom button is 3 above the left one but edits entry 2.
int CMarginsPage::TitleOfFontButton(int id)
{
    switch (id) {
    case IDC_MT_LEFT_FONT: return 0;
    case IDC_MT_RIGHT_FONT: return 1;
    case IDC_MT_BOTTOM_FONT: return 2;
    case IDC_MT_TOP_FONT: return 3;
    default: return -1;
    }
}

BOOL CMarginsPage::OnInitDialog()
{
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    // For i = 0, the bottom field, this reads entry 2 of the view's texts.
    for (int i = 0; i < 4; ++i) m_strTitle[i] = m_pView->m_margins.text[kTitleEntry[i]];
    m_bDrawTitles = m_pView->m_margins.drawTitles;
    // The same limits as in DoDataExchange, so the arrows cannot reach a number that Apply
    // refuses.
    for (int id : kSpins)
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(id))) spin->SetRange32(0, 1000);
    // ReloadMargins also shows the titles and the check, so their members are set first.
    // EnableControls comes last because it reads the check.
    ReloadMargins();
    EnableControls();
    return TRUE;
}

void CMarginsPage::ReloadMargins()
{
    if (!m_pView || !GetSafeHwnd()) return;
    for (int i = 0; i < 4; ++i) m_nMargin[i] = m_pView->m_margins.title[i];
    m_bLoading = true;
    // This writes the title edits and the check from their members too, not just the margins.
    UpdateData(FALSE);
    for (int i = 0; i < 4; ++i)
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kSpins[i]))) spin->SetPos(m_nMargin[i]);
    m_bLoading = false;
}

void CMarginsPage::DoDataExchange(CDataExchange* dx)
{
    // Each range check directly follows the transfer of its own edit, since a failed check refers
    // to the control exchanged last.
    for (int i = 0; i < 4; ++i) {
        DDX_Text(dx, kMarginEdits[i], m_nMargin[i]);
        DDV_MinMaxInt(dx, m_nMargin[i], 0, 1000);
    }
    for (int i = 0; i < 4; ++i) DDX_Text(dx, kTitleEdits[i], m_strTitle[i]);
    DDX_Check(dx, IDC_MT_DRAW, m_bDrawTitles);
}

// The font buttons are left enabled; OnFont ignores them while the titles are off.
void CMarginsPage::EnableControls()
{
    const BOOL on = IsDlgButtonChecked(IDC_MT_DRAW) ? TRUE : FALSE;
    for (int i = 0; i < 4; ++i) {
        Enable(kMarginEdits[i], on);
        Enable(kSpins[i], on);
        Enable(kTitleEdits[i], on);
    }
}

void CMarginsPage::OnDrawTitles()
{
    if (m_bLoading || !m_pView) return;
    // Only the flag changes here; OnApply asks for the repaint.
    m_pView->m_margins.drawTitles = IsDlgButtonChecked(IDC_MT_DRAW) ? TRUE : FALSE;
    EnableControls();
}

void CMarginsPage::OnFont(UINT id)
{
    const int entry = TitleOfFontButton(static_cast<int>(id));
    if (!m_pView || entry < 0 || !IsDlgButtonChecked(IDC_MT_DRAW)) return;
    ChooseFont(m_pView->m_margins.font[entry], m_pView->m_margins.colour[entry]);
}

void CMarginsPage::OnApply()
{
    if (!m_pView) return;
    // A margin that is no number or lies outside 0 to 1000 stops here, before anything reaches the
    // view.
    if (!UpdateData(TRUE)) return;
    for (int i = 0; i < 4; ++i) m_pView->m_margins.title[i] = m_nMargin[i];
    for (int i = 0; i < 4; ++i) m_pView->m_margins.text[kTitleEntry[i]] = m_strTitle[i];
    // The label margins are updated after both loops, so they see the new margins and texts
    // together.
    m_pView->UpdateLabelMargins();
    m_pView->SetLayerDirty(CKVGridView::LayerAll);
    if (m_pView->GetSafeHwnd()) m_pView->Invalidate(FALSE);
}
