/*
 * Builds the tool window's tab control from the page members and keeps it in step with the
 * window's life. OnInitDialog attaches the tab control, creates each page as its child, adds
 * tooltips and selects a page; DestroyWindow takes this apart in reverse, so that the same object
 * can be opened again. Tab notifications are handed to m_tabCtrl, which switches the pages.
 * FollowView carries state the other way, from the view into the open pages.
 */
#include "GridToolsDlg.h"

#include "ContourMap.h"
#include "GridIds.h"
#include "KVGridView.h"
#include "kv/ui/msgmap.h"

namespace {

const KVDialogTemplate kTemplate{IDD_GRID_TOOLS,
                                 "Tools",
                                 310,
                                 228,
                                 "MS Sans Serif",
                                 8,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 {
                                     {IDC_TOOLS_TAB, KVCtl::Tab, "", 4, 4, 302, 220, WS_TABSTOP},
                                     {IDOK, KVCtl::PushButton, "Close", 4, 210, 50, 14, BS_DEFPUSHBUTTON, true},
                                     {IDCANCEL, KVCtl::PushButton, "Cancel", 60, 210, 50, 14, 0, true},
                                     {IDC_TOOLS_DEFAULT, KVCtl::PushButton, "Default", 116, 210, 50, 14, 0, true},
                                 }};
const KVDialogResource kResource(kTemplate);

// The tooltips of the pages' controls, by control id.
const KVStringResource kTips{
    {15006, "Click to change Color"},
    {15007, "Click to change Color"},
    {15081, "Click to change Color"},
    {15082, "Click to change Color"},
    {15013, "Apply changes"},
    {15014, "Interpolate"},
    {15015, "Save view in a raster file"},
    {15074, "Click to change Font"},
    {15077, "Click to change Font"},
    {15078, "Click to change Font"},
    {15079, "Click to change Font"},
    {15080, "Click to change Font"},
    {15084, "Click to change Font"},
    {15092, "Click to change Font"},
    {15093, "Click to change Font"},
    {15098, "Click to change Font"},
    {15104, "Save current Grid to file"},
    {15105, "Load Grid from file"},
    {15106, "Calculate Grids Difference (current and loaded)"},
    {15110, "Change Channels"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CGridToolsDlg, CModelessDlg)
ON_BN_CLICKED(IDC_TOOLS_DEFAULT, &CGridToolsDlg::OnDefault)
END_MESSAGE_MAP()

CGridToolsDlg::CGridToolsDlg(CKVGridView* view)
    : CModelessDlg(IDD_GRID_TOOLS, IDI_TOOLS_PINNED, IDI_TOOLS_UNPINNED, view), m_pView(view)
{
    if (m_pView) m_pDoc = m_pView->m_pDoc;
}

// Closes while the pages and the tab control still exist. In the base destructor they would be
// gone already, and virtual calls would no longer reach this class's overrides.
CGridToolsDlg::~CGridToolsDlg()
{
    Close();
}

BOOL CGridToolsDlg::OnInitDialog()
{
    CModelessDlg::OnInitDialog();
    if (m_pView) m_pDoc = m_pView->m_pDoc;
    // Attaches only when m_tabCtrl holds no window yet; DestroyWindow detaches it, so each opening
    // attaches to the new control.
    if (!m_tabCtrl.GetSafeHwnd()) m_tabCtrl.SubclassDlgItem(IDC_TOOLS_TAB, this);
    struct Tab {
        const char* title;
        CToolsPage* page;
    };
    // The order here is the order of the tabs. The doubled ampersand shows as a single one, since
    // a lone one would mark a shortcut letter.
    const Tab tabs[] = {
        {"Lines", &m_pageLines},     {"Mesh", &m_pageMesh},     {"Mesh Grid", &m_pageMeshGrid},
        {"Contour", &m_pageContour}, {"Axes", &m_pageAxes},     {"Margins&&Titles", &m_pageMargins},
        {"Map", &m_pageMap},         {"Legend", &m_pageLegend},
    };
    for (const Tab& t : tabs) {
        // A page that cannot be created gets no tab, and the later ones move up. A tab's position
        // is therefore no reliable key to its page, which is why the search below compares
        // m_nPageIndex.
        if (!t.page->Create(t.page->GetTemplateId(), &m_tabCtrl)) continue;
        m_tabCtrl.AddPage(t.title, static_cast<int>(t.page->GetTemplateId()), t.page);
        addTips(t.page);
    }
    // The tab of the page last shown (by the page's own index), else the first.
    int tab = 0;
    for (int i = 0; i < m_tabCtrl.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CToolsPage*>(m_tabCtrl.GetPage(i)); page && page->m_nPageIndex == m_nActivePage)
            tab = i;
    m_tabCtrl.SelectPage(tab);
    return TRUE;
}

void CGridToolsDlg::FollowView()
{
    if (!m_pView || !GetSafeHwnd()) return;
    m_pageLines.FollowView();
    m_pageMesh.SetDrawMesh(m_pView->m_show.grid);
    m_pageContour.SetDrawLines(m_pView->m_show.contours);
    // The fill switch lives in the contour object, so the page keeps its own state while the view
    // has none.
    if (m_pView->m_pContour) m_pageContour.SetFill(m_pView->m_pContour->m_bFilled);
    m_pageLegend.SetDrawLegend(m_pView->m_legend.show);
}

// Looks up each child control's id as a string id, so a control gets a tip just by having an entry
// in kTips. The page must have been created first, or it has no children to go through.
void CGridToolsDlg::addTips(CWnd* page)
{
    for (CWnd* control : page->Children()) {
        std::string tip;
        if (!KVLoadString(static_cast<UINT>(control->GetDlgCtrlID()), tip) || tip.empty()) continue;
        if (tip.size() > 80) tip.resize(80);
        CToolTipCtrl tips;
        tips.AddTool(control, tip);
    }
}

void CGridToolsDlg::OnOK()
{
    // Cleared before the base class's handler runs, so that it finds the window unpinned.
    m_bPinned = FALSE;
    CModelessDlg::OnOK();
}

void CGridToolsDlg::OnCancel()
{
    m_bPinned = FALSE;
    CModelessDlg::OnCancel();
}

BOOL CGridToolsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Other controls can send notifications with the same codes, so the sender is checked first;
    // whatever is not handled here goes to the base class.
    if (hdr && m_tabCtrl.GetSafeHwnd() && hdr->hwndFrom == m_tabCtrl.GetSafeHwnd()) {
        if (hdr->code == static_cast<UINT>(TCN_SELCHANGING)) {
            m_tabCtrl.OnSelChanging();
            *result = 0;
            return TRUE;
        }
        if (hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
            m_tabCtrl.OnSelChange();
            return TRUE;
        }
    }
    return CModelessDlg::OnNotify(wParam, lParam, result);
}

BOOL CGridToolsDlg::DestroyWindow()
{
    // The pages are children of the tab control, so they go while it still exists. Detaching then
    // empties m_tabCtrl's handle, which the check in OnInitDialog relies on at the next opening.
    m_tabCtrl.DestroyPages();
    if (m_tabCtrl.GetSafeHwnd()) m_tabCtrl.Detach();
    return CModelessDlg::DestroyWindow();
}
