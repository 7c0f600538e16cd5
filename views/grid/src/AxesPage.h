#pragma once
// The Axes page of the Tools dialog: the coordinate-grid lines and their colours, the axis labels (sides, fonts,
// placement, decimals), the drawn axis frame with its tick steps and sub-ticks, and the latitude/longitude lines.
// Only Apply takes the frame, the steps, the placement and the decimals.
#include "ToolsPage.h"

constexpr int IDC_AP_X_MAJOR = 15001, IDC_AP_X_MINOR = 15002, IDC_AP_Y_MAJOR = 15003, IDC_AP_Y_MINOR = 15004,
              IDC_AP_TOP = 15075, IDC_AP_BOTTOM = 15076, IDC_AP_LEFT = 15077, IDC_AP_RIGHT = 15078,
              IDC_AP_X_COLOUR = 15081, IDC_AP_Y_COLOUR = 15082, IDC_AP_X_FONT = 15079, IDC_AP_Y_FONT = 15080,
              IDC_AP_X_MIN = 15068, IDC_AP_X_MAX = 15069, IDC_AP_X_STEP = 15070, IDC_AP_Y_MIN = 15071,
              IDC_AP_Y_MAX = 15072, IDC_AP_Y_STEP = 15073, IDC_AP_X_DIGITS = 15137, IDC_AP_Y_DIGITS = 15138,
              IDC_AP_X_SUBTICKS = 15180, IDC_AP_Y_SUBTICKS = 15181, IDC_AP_X_OUTSIDE = 15176, IDC_AP_Y_OUTSIDE = 15177,
              IDC_AP_X_VERTICAL = 15179, IDC_AP_Y_VERTICAL = 15178, IDC_AP_LONGITUDE = 15032, IDC_AP_LATITUDE = 15033,
              IDC_AP_LATLON = 15123;

class CAxesPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CAxesPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override { OnApply(); }
    void OnShowWindow(BOOL show, UINT status);

    // The ticks of an axis from start to end by step: ceil((end - start) / step) + 1; false (count untouched)
    // when the step is 0, its sign is against end - start, or the count would pass kMaxTicks.
    static constexpr int kMaxTicks = 10000;
    static bool TickCount(double start, double end, double step, int& count);
    // The title margin of the Margins page's units for labels turned (vertical) or not, outside the frame or
    // not, with the latitude/longitude lines of that side shown or not: for the left and right margins (Y labels)
    // or the bottom and top ones (X labels).
    static int TitleMarginPreset(bool vertical, bool outside, bool linesShown, bool leftRight);

    // Reloads the line checks, decimals, frame and steps and the latitude/longitude checks from the view.
    void RefreshFromView();
    void Availability();

    void OnLineCheck();
    void OnMinorCheck();
    void OnSwatchChanged(int) override { axesApply(); }
    void OnXFont();
    void OnYFont();
    void OnLongitude();
    void OnLatitude();
    void OnLatLonSettings();
    void OnApply();

    COLORREF m_clrX = 0, m_clrY = 0;
    BOOL m_bFullRedraw = FALSE;
    BOOL m_bXMajor = FALSE, m_bXMinor = FALSE, m_bYMajor = FALSE, m_bYMinor = FALSE, m_bLatitude = FALSE,
         m_bLongitude = FALSE;
    double m_dXEnd = 0, m_dXStart = 0, m_dXStep = 0, m_dYEnd = 0, m_dYStart = 0, m_dYStep = 0;
    BOOL m_bTop = FALSE, m_bBottom = FALSE, m_bLeft = FALSE, m_bRight = FALSE;
    int m_nXDigits = 0, m_nYDigits = 0;
    BOOL m_bXOutside = FALSE, m_bYOutside = FALSE, m_bYVertical = FALSE, m_bXVertical = FALSE;
    int m_nXSubTicks = 0, m_nYSubTicks = 0;

private:
    void axesApply();
    void readChecks();
    int subTicks(int id, int current) const;
};
