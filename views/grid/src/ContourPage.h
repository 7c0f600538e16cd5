#pragma once
// The Contour page of the grid view's Tools dialog: whether contour lines and filled contours are shown, the number
// and the values of the levels, the line colour and thickness, and the labels. Every control but the level cells
// writes the view's contour object at once and repaints; typed levels reach the contours only through Apply.
#include <string>
#include <vector>

#include "GridIds.h"
#include "ToolsPage.h"
#include "kv/ui/controls.h"
#include "kv/ui/listctrl.h"

class CContourMap;

// The page base of the Tools dialog's pages.
using ContourPageBase = CToolsPage;

// The page's controls (its template is IDD_CONTOUR_PAGE).
constexpr int IDC_CONTOUR_APPLY = 15013, IDC_CONTOUR_INTERPOLATE = 15014, IDC_CONTOUR_DRAW_LINES = 15034,
              IDC_CONTOUR_FILL = 15120, IDC_CONTOUR_LEVEL_COUNT = 1072, IDC_CONTOUR_LEVEL_LIST = 15121,
              IDC_CONTOUR_COLOUR = 1091, IDC_CONTOUR_BLACK = 1092, IDC_CONTOUR_THICKNESS = 1114,
              IDC_CONTOUR_LABELS = 1110, IDC_CONTOUR_FIXED = 1025, IDC_CONTOUR_EXP = 1026, IDC_CONTOUR_DECIMALS = 1023,
              IDC_CONTOUR_FONT = 15084, IDC_CONTOUR_DENSITY = 1118;

class CContourPage : public ContourPageBase {
    DECLARE_MESSAGE_MAP()
public:
    CContourPage();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnDrawLines();
    void OnFill();
    void OnLevelCount();
    LRESULT OnLevelEdited(WPARAM row, LPARAM column);
    void OnColourMode();
    void OnThickness();
    void OnLabels();
    void OnLabelFormat();
    void OnDecimalsChange();
    void OnFont();
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnInterpolate();
    void OnApply();

    // The page's own refill of the level rows from the contour object.
    void FillLevelList();
    // "Fill Contour" shown as given (when the filled contours were switched on or off elsewhere).
    void SetFill(BOOL on);
    // "Draw Contour Lines" shown as given (after the toolbar switched the lines), the enable rule run.
    void SetDrawLines(BOOL on);
    // The controls that the lines switch and the labels switch allow.
    void EnableControls();
    CListCtrl& LevelList() { return m_levelList; }

    CListCtrl m_levelList;
    CComboBox m_cbLevelCount;
    CSliderCtrl m_slDensity;
    CComboBox m_cbThickness;
    int m_nLabelFormat = 0;
    int m_nDecimals = 2;
    int m_nColourMode = 1;
    BOOL m_bLabels = FALSE;
    BOOL m_bDrawLines = FALSE;
    BOOL m_bFill = FALSE;
    std::vector<double> m_levels;

private:
    CContourMap& contours() const;
    bool hasGrid() const;
    // The colour classes over the nodes for the display range, when the cells are shown.
    void newClasses();
    // The Mesh page after a change of the cells or the range: its "Draw Mesh" and its edits and sliders.
    void meshPageShows();
    // Marks the contour lines' layer, and the filled contours' too when bands, then the page applies.
    void applyContours(bool bands);
};
