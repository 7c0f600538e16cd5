#pragma once
// The Legend page of the Tools dialog: the legend (units, weights, label format and decimals, font, orientation),
// the scale bar and its map scale, the free text, the north arrow and the print layout.
#include <string>

#include "ToolsPage.h"

constexpr int IDC_LG_DRAW_LEGEND = 15089, IDC_LG_VERTICAL = 15182, IDC_LG_HORIZONTAL = 15183, IDC_LG_WEIGHT = 15090,
              IDC_LG_UNITS = 15091, IDC_LG_FIXED = 1025, IDC_LG_EXP = 1026, IDC_LG_DECIMALS = 1023,
              IDC_LG_LEGEND_FONT = 15092, IDC_LG_DRAW_SCALE = 15095, IDC_LG_SCALE = 15094, IDC_LG_SCALE_FONT = 15093,
              IDC_LG_DRAW_TEXT = 15096, IDC_LG_TEXT = 15097, IDC_LG_TEXT_FONT = 15098, IDC_LG_NORTH = 15122,
              IDC_LG_PRINT_LAYOUT = 15109;

class CLegendPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CLegendPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void ApplyPage() override;
    void EnableControls();
    // "Draw Legend" shows the view's legend switch (after the toolbar changed it).
    void SetDrawLegend(BOOL on);

    // The scale list's text for a scale bar factor (10000 / N): "%d" of trunc(10000 / factor), "10000" for 0.
    static std::string ScaleText(float factor);
    // The factor of a typed scale: 10000 / scale with "Draw Scale" checked, else 0; false (factor untouched) when
    // the scale is wanted and the text is not a number above 0.
    static bool ScaleFactor(const std::string& text, bool drawScale, float& factor);

    void OnDrawLegend();
    void OnOrientation();
    void OnWeight();
    void OnUnits();
    void OnFormat();
    void OnDecimals();
    void OnLegendFont();
    void OnDrawScale();
    void OnScaleLeft();
    void OnScaleFont();
    void OnDrawText();
    void OnText();
    void OnTextFont();
    void OnNorthArrow();
    void OnPrintLayout();

    float m_fScale = 10000;
    BOOL m_bScaleChanged = FALSE;
    std::string m_strUnits;
    BOOL m_bWeight = FALSE, m_bDrawLegend = FALSE, m_bDrawScale = FALSE;
    std::string m_strText;
    BOOL m_bDrawText = FALSE;
    int m_nFormat = 0, m_nDecimals = 0;
    BOOL m_bPrintLayout = FALSE, m_bNorthArrow = FALSE;
    int m_nOrientation = 0;

private:
    // Reads the typed scale into the scale bar; false (with the message) when it is refused.
    bool readScale();
    bool checked(int id) const { return IsDlgButtonChecked(id) != 0; }
    // A slot of the view's page layout shown if it was hidden and hidden if it was shown (each click of its check
    // flips it once).
    void flipSlot(int slot);
};
