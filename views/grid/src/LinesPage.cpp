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
ON_BN_CLICKED(IDC_LP_DRAW_LINES, &CLinesPage::OnSwitch)
ON_BN_CLICKED(IDC_LP_BETWEEN, &CLinesPage::OnSwitch)
ON_BN_CLICKED(IDC_LP_SYMBOLS, &CLinesPage::OnSwitch)
ON_BN_CLICKED(IDC_LP_LABELS, &CLinesPage::OnSwitch)
ON_BN_CLICKED(IDC_LP_DIFFERENT, &CLinesPage::OnChange)
ON_BN_CLICKED(IDC_LP_ALL, &CLinesPage::OnChange)
ON_BN_CLICKED(IDC_LP_SKIP, &CLinesPage::OnChange)
ON_BN_CLICKED(IDC_LP_START, &CLinesPage::OnChange)
ON_BN_CLICKED(IDC_LP_END, &CLinesPage::OnChange)
ON_CBN_SELCHANGE(IDC_LP_THICKNESS, &CLinesPage::OnChange)
ON_CBN_SELCHANGE(IDC_LP_SHAPE, &CLinesPage::OnChange)
ON_CBN_SELCHANGE(IDC_LP_SIZE, &CLinesPage::OnChange)
ON_BN_CLICKED(IDC_LP_PROPORTIONAL, &CLinesPage::OnProportional)
ON_BN_CLICKED(IDC_LP_FONT, &CLinesPage::OnFont)
ON_BN_CLICKED(IDC_LP_CHANNELS, &CLinesPage::OnChangeChannels)
END_MESSAGE_MAP()

CLinesPage::CLinesPage() : CToolsPage(IDD_LINES_PAGE, 0)
{
    m_applyLayers = {CKVGridView::LayerData};
}

BOOL CLinesPage::OnInitDialog()
{
    FillList(IDC_LP_THICKNESS, kSizeList);
    FillList(IDC_LP_SHAPE, kShapeList);
    FillList(IDC_LP_SIZE, kSizeList);
    CToolsPage::OnInitDialog();
    if (!m_pView) return TRUE;
    CKVGridView* v = m_pView;
    m_bShowLines = v->m_bShowLines;
    m_bBetween = v->m_bLinesBetweenPoints;
    m_nThickness = v->m_nLineThicknessIndex;
    m_bDifferent = v->m_bDifferentColors;
    m_bSymbols = v->m_bShowSymbols;
    m_nShape = v->m_nSymbolShapeIndex;
    m_nSize = v->m_nSymbolSizeIndex;
    m_bLabels = v->m_bShowLineLabels;
    m_nLabelPlace = v->m_nLabelPlace;
    m_bProportional = v->m_bProportional;
    ShowData();
    AddSwatch(IDC_LP_COLOUR, &v->m_clrLines);
    EnableControls();
    return TRUE;
}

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

void CLinesPage::EnableControls()
{
    const BOOL l = m_bShowLines;
    Enable(IDC_LP_BETWEEN, l);
    Enable(IDC_LP_SYMBOLS, l);
    Enable(IDC_LP_LABELS, l);
    for (int id : {IDC_LP_THICKNESS, IDC_LP_COLOUR, IDC_LP_DIFFERENT}) Enable(id, l && m_bBetween);
    for (int id : {IDC_LP_SHAPE, IDC_LP_SIZE}) Enable(id, l && m_bSymbols);
    for (int id : {IDC_LP_ALL, IDC_LP_SKIP, IDC_LP_START, IDC_LP_END}) Enable(id, l && m_bLabels);
}

void CLinesPage::OnChange()
{
    if (m_bLoading || !m_pView || !UpdateData(TRUE)) return;
    CKVGridView* v = m_pView;
    v->m_bShowLines = m_bShowLines;
    v->m_bLinesBetweenPoints = m_bBetween;
    v->m_nLineThicknessIndex = m_nThickness;
    if (m_nThickness >= 0) v->m_nLineThickness = std::atoi(ListEntry(IDC_LP_THICKNESS).c_str());
    v->m_bDifferentColors = m_bDifferent;
    v->m_bShowSymbols = m_bSymbols;
    v->m_nSymbolShapeIndex = m_nShape;
    v->m_nSymbolShape = ShapeCode(m_nShape);
    v->m_nSymbolSizeIndex = m_nSize;
    if (m_nSize >= 0) v->m_nSymbolSize = static_cast<int>(std::trunc(std::atof(ListEntry(IDC_LP_SIZE).c_str())));
    v->m_bShowLineLabels = m_bLabels;
    v->m_nLabelPlace = m_nLabelPlace;
    ApplyPage();
}

void CLinesPage::OnSwitch()
{
    OnChange();
    EnableControls();
}

void CLinesPage::OnProportional()
{
    if (m_bLoading || !m_pView || !UpdateData(TRUE)) return;
    m_pView->m_bProportional = m_bProportional;
    m_pView->SetLayerDirty(CKVGridView::LayerAll);
    ApplyPage();
}

void CLinesPage::OnFont()
{
    if (!m_pView || !m_bLabels) return;
    if (ChooseFont(m_pView->m_lfLineLabels, m_pView->m_clrLineLabels)) ApplyPage();
}

void CLinesPage::OnChangeChannels()
{
    if (!m_pDoc) return;
    CModelessDlg::SubDialog pin(m_pToolsDlg);
    const bool chosen = m_pDoc->ChooseChannels();
    if (chosen) {
        m_pView->m_bShowGrid = FALSE;
        if (m_pToolsDlg) m_pToolsDlg->m_pageMesh.SetDrawMesh(FALSE);
        ApplyPage();
    }
    if (CFileSession* session = m_pDoc->GetSession()) session->BeReadyToGrid();
}
