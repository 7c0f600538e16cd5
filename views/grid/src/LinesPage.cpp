/*
 * Edits how the view draws its data lines: the lines, their symbols and their labels, and also the
 * map's proportional view and the choice of channels. FollowView copies the view's settings into
 * the page's fields and controls. In the other direction a handler calls read, which takes all
 * controls into the fields, then copies its own setting to the view and calls ApplyPage. Handlers
 * whose check box governs other controls also call EnableControls.
 */
#include "LinesPage.h"

#include <cmath>
#include <cstdlib>

#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "kv/core/FileSession.h"
#include "kv/grid/KVGridDoc.h"
#include "kv/ui/msgmap.h"

using namespace kvtools;

namespace {

// The four label buttons must stay in this order: DDX_Radio counts them from All, so All, Skip,
// Start and End are stored in the view as places 0 to 3.
const KVDialogResource kResource(PageTemplate(IDD_LINES_PAGE, "Lines",
                                              {
                                                  Check(IDC_LP_DRAW_LINES, "Draw Lines", 8, 8),
                                                  Check(IDC_LP_BETWEEN, "Lines between data points", 20, 22),
                                                  Label("Thickness:", 20, 36),
                                                  DropList(IDC_LP_THICKNESS, 70, 36, 40),
                                                  Label("Color:", 120, 36),
                                                  SwatchBox(IDC_LP_COLOUR, 150, 37),
                                                  Check(IDC_LP_DIFFERENT, "Different Colors", 180, 37),
                                                  Check(IDC_LP_SYMBOLS, "Data Symbols", 20, 56),
                                                  Label("Shape:", 32, 70),
                                                  DropList(IDC_LP_SHAPE, 70, 70, 90),
                                                  Label("Size:", 170, 70),
                                                  DropList(IDC_LP_SIZE, 200, 70, 40),
                                                  Check(IDC_LP_LABELS, "Line Labels", 20, 90),
                                                  Radio(IDC_LP_ALL, "All", 32, 104, true),
                                                  Radio(IDC_LP_SKIP, "Skip", 72, 104),
                                                  Radio(IDC_LP_START, "Start", 116, 104),
                                                  Radio(IDC_LP_END, "End", 162, 104),
                                                  Button(IDC_LP_FONT, "Font...", 204, 102, 44),
                                                  Check(IDC_LP_PROPORTIONAL, "Proportional View", 8, 128),
                                                  Button(IDC_LP_CHANNELS, "Change Channels", 8, 150, 96),
                                              }));

}  // namespace

BEGIN_MESSAGE_MAP(CLinesPage, CToolsPage)
ON_BN_CLICKED(IDC_LP_DRAW_LINES, &CLinesPage::OnDrawLines)
ON_BN_CLICKED(IDC_LP_BETWEEN, &CLinesPage::OnBetween)
ON_BN_CLICKED(IDC_LP_SYMBOLS, &CLinesPage::OnSymbols)
ON_BN_CLICKED(IDC_LP_LABELS, &CLinesPage::OnLabels)
ON_BN_CLICKED(IDC_LP_DIFFERENT, &CLinesPage::OnDifferent)
ON_BN_CLICKED(IDC_LP_ALL, &CLinesPage::OnLabelPlace)
ON_BN_CLICKED(IDC_LP_SKIP, &CLinesPage::OnLabelPlace)
ON_BN_CLICKED(IDC_LP_START, &CLinesPage::OnLabelPlace)
ON_BN_CLICKED(IDC_LP_END, &CLinesPage::OnLabelPlace)
ON_CBN_SELCHANGE(IDC_LP_THICKNESS, &CLinesPage::OnThickness)
ON_CBN_SELCHANGE(IDC_LP_SHAPE, &CLinesPage::OnShape)
ON_CBN_SELCHANGE(IDC_LP_SIZE, &CLinesPage::OnSize)
ON_BN_CLICKED(IDC_LP_PROPORTIONAL, &CLinesPage::OnProportional)
ON_BN_CLICKED(IDC_LP_FONT, &CLinesPage::OnFont)
ON_BN_CLICKED(IDC_LP_CHANNELS, &CLinesPage::OnChangeChannels)
END_MESSAGE_MAP()

CLinesPage::CLinesPage() : CToolsPage(IDD_LINES_PAGE, 0)
{
    // Names the data layer for this page's applies. The handlers below do not mark it themselves;
    // only OnProportional marks layers directly.
    m_applyLayers = {CKVGridView::LayerData};
}

BOOL CLinesPage::OnInitDialog()
{
    // The lists are filled before FollowView, which selects their entries by position; an empty
    // list would have nothing to select.
    FillList(IDC_LP_THICKNESS, kSizeList);
    FillList(IDC_LP_SHAPE, kShapeList);
    FillList(IDC_LP_SIZE, kSizeList);
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    FollowView();
    // The swatch gets the address of the view's own colour, so this page keeps no copy of it and
    // has no field for it in DoDataExchange.
    AddSwatch(IDC_LP_COLOUR, &m_pView->m_lines.colour);
    return TRUE;
}

// Can run only once the page has a window, and returns quietly before that. All fields are
// refreshed, so anything in the controls that differs from the view is overwritten.
void CLinesPage::FollowView()
{
    if (!m_pView || !GetSafeHwnd()) return;
    const CKVGridView* v = m_pView;
    m_bShowLines = v->m_lines.show;
    m_bBetween = v->m_lines.joined;
    m_nThickness = v->m_lines.thicknessIndex;
    m_bDifferent = v->m_lines.differentColours;
    m_bSymbols = v->m_lines.symbols;
    m_nShape = v->m_lines.symbolShapeIndex;
    m_nSize = v->m_lines.symbolSizeIndex;
    m_bLabels = v->m_lines.labels;
    m_nLabelPlace = v->m_lines.labelPlace;
    m_bProportional = v->m_map.proportional;
    // The controls must show the new values before EnableControls, which decides by the check
    // boxes on screen.
    ShowData();
    EnableControls();
}

// Thickness, shape and size travel as list positions. Their handlers turn these into the values
// the view also stores.
void CLinesPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_LP_DRAW_LINES, m_bShowLines);
    DDX_Check(dx, IDC_LP_BETWEEN, m_bBetween);
    DDX_CBIndex(dx, IDC_LP_THICKNESS, m_nThickness);
    DDX_Check(dx, IDC_LP_DIFFERENT, m_bDifferent);
    DDX_Check(dx, IDC_LP_SYMBOLS, m_bSymbols);
    DDX_CBIndex(dx, IDC_LP_SHAPE, m_nShape);
    DDX_CBIndex(dx, IDC_LP_SIZE, m_nSize);
    DDX_Check(dx, IDC_LP_LABELS, m_bLabels);
    DDX_Radio(dx, IDC_LP_ALL, m_nLabelPlace);
    DDX_Check(dx, IDC_LP_PROPORTIONAL, m_bProportional);
}

// Greys in two levels. Draw Lines governs the three check boxes below it, and each of those
// governs its own details only while Draw Lines is on too. With Draw Lines checked and Lines
// between data points unchecked, the symbols box can be used but thickness and colour cannot.
void CLinesPage::EnableControls()
{
    const auto on = [this](int id) {
        return IsDlgButtonChecked(id) != 0;
    };
    const bool l = on(IDC_LP_DRAW_LINES);
    Enable(IDC_LP_BETWEEN, l);
    Enable(IDC_LP_SYMBOLS, l);
    Enable(IDC_LP_LABELS, l);
    for (int id : {IDC_LP_THICKNESS, IDC_LP_COLOUR, IDC_LP_DIFFERENT}) Enable(id, l && on(IDC_LP_BETWEEN));
    for (int id : {IDC_LP_SHAPE, IDC_LP_SIZE}) Enable(id, l && on(IDC_LP_SYMBOLS));
    for (int id : {IDC_LP_ALL, IDC_LP_SKIP, IDC_LP_START, IDC_LP_END}) Enable(id, l && on(IDC_LP_LABELS));
}

// The order of the tests matters: while the page is being loaded, UpdateData must not run, or
// half-filled controls would be read back over the fields. When it succeeds all fields are
// current, not just the one whose control was used.
bool CLinesPage::read()
{
    return !m_bLoading && m_pView && UpdateData(TRUE);
}

void CLinesPage::OnDrawLines()
{
    if (!read()) return;
    m_pView->m_lines.show = m_bShowLines;
    EnableControls();
    ApplyPage();
}

void CLinesPage::OnBetween()
{
    if (!read()) return;
    m_pView->m_lines.joined = m_bBetween;
    EnableControls();
    ApplyPage();
}

void CLinesPage::OnSymbols()
{
    if (!read()) return;
    m_pView->m_lines.symbols = m_bSymbols;
    EnableControls();
    ApplyPage();
}

void CLinesPage::OnLabels()
{
    if (!read()) return;
    m_pView->m_lines.labels = m_bLabels;
    EnableControls();
    ApplyPage();
}

// No other control depends on this box, so EnableControls is not needed here or in the handlers
// for label place, thickness, shape and size.
void CLinesPage::OnDifferent()
{
    if (!read()) return;
    m_pView->m_lines.differentColours = m_bDifferent;
    ApplyPage();
}

void CLinesPage::OnLabelPlace()
{
    if (!read()) return;
    m_pView->m_lines.labelPlace = m_nLabelPlace;
    ApplyPage();
}

void CLinesPage::OnThickness()
{
    if (!read()) return;
    m_pView->m_lines.thicknessIndex = m_nThickness;
    // The view stores both the list position and the number written in the entry, as the position
    // is not the thickness. Without a selection the index is negative; there is no entry to read
    // then, and the last thickness stays.
    if (m_nThickness >= 0) m_pView->m_lines.thickness = std::atoi(ListEntry(IDC_LP_THICKNESS).c_str());
    ApplyPage();
}

void CLinesPage::OnShape()
{
    if (!read()) return;
    m_pView->m_lines.symbolShapeIndex = m_nShape;
    // The position only serves to select the entry again; ShapeCode gives the code that is stored
    // beside it.
    m_pView->m_lines.symbolShape = ShapeCode(m_nShape);
    ApplyPage();
}

void CLinesPage::OnSize()
{
    if (!read()) return;
    m_pView->m_lines.symbolSizeIndex = m_nSize;
    // As for the thickness, no selection keeps the last size. An entry with a fraction is cut to
    // its whole part, so 2.5 would give 2.
    if (m_nSize >= 0)
        m_pView->m_lines.symbolSize = static_cast<int>(std::trunc(std::atof(ListEntry(IDC_LP_SIZE).c_str())));
    ApplyPage();
}

// This setting belongs to the map and not to the lines, so all layers are marked before the apply.
void CLinesPage::OnProportional()
{
    if (!read()) return;
    m_pView->m_map.proportional = m_bProportional;
    m_pView->SetLayerDirty(CKVGridView::LayerAll);
    ApplyPage();
}

void CLinesPage::OnFont()
{
    // Goes by the field from the last exchange and not by the box on screen; OnLabels refreshes it
    // at each click.
    if (!m_pView || !m_bLabels) return;
    if (ChooseFont(m_pView->m_lines.labelFont, m_pView->m_lines.labelColour)) ApplyPage();
}

void CLinesPage::OnChangeChannels()
{
    if (!m_pDoc) return;
    // Lives until the function returns, so it spans the channel dialog and all that follows it.
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    const bool chosen = m_pDoc->ChooseChannels();
    if (chosen) {
        // After a new choice of channels the grid is hidden, and the Mesh page's box is cleared
        // with it so that the two agree.
        m_pView->m_show.grid = FALSE;
        if (m_pToolsDlg) m_pToolsDlg->m_pageMesh.SetDrawMesh(FALSE);
        ApplyPage();
    }
    // Reached whether or not channels were chosen; a document without a session skips it.
    if (CFileSession* session = m_pDoc->GetSession()) session->BeReadyToGrid();
}
