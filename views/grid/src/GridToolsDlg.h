#pragma once
// The grid view's Tools dialog: one modeless window with the settings pages in a tab control (Lines, Mesh, Mesh
// Grid, Contour, Axes, Margins and Titles, Map, Legend). The pages write into the view, its document and its
// layout elements at once; the dialog itself only hosts them and reopens on the page last shown.
#include <memory>

#include "AxesPage.h"
#include "ContourPage.h"
#include "LegendPage.h"
#include "LinesPage.h"
#include "MapPage.h"
#include "MarginsPage.h"
#include "MeshGridPage.h"
#include "MeshPage.h"
#include "ModelessDlg.h"
#include "SheetTabCtrl.h"

class CKVGridView;
class CKVGridDoc;

class CGridToolsDlg : public CModelessDlg {
    DECLARE_MESSAGE_MAP()
public:
    explicit CGridToolsDlg(CKVGridView* view);
    ~CGridToolsDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL DestroyWindow() override;
    void OnDefault() { }
    // The open pages show the view's switches again: "Draw Lines" and the rest of the Lines page, "Draw Mesh",
    // "Draw Contour Lines", "Fill Contour" and "Draw Legend" (after a toolbar command changed one of them).
    void FollowView();

    // The pages, each a child dialog of the tab control.
    CAxesPage m_pageAxes;
    CLinesPage m_pageLines;
    CMeshPage m_pageMesh;
    CContourPage m_pageContour;
    CMarginsPage m_pageMargins;
    CMapPage m_pageMap;
    CMeshGridPage m_pageMeshGrid;
    CLegendPage m_pageLegend;
    CSheetTabCtrl m_tabCtrl;
    CKVGridView* m_pView;
    CKVGridDoc* m_pDoc = nullptr;
    int m_nActivePage = 0;

private:
    void addTips(CWnd* page);
};
