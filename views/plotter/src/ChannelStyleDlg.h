#pragma once
// Channel Style: the colour, line style, line width, symbol and symbol size of the plotted curves, edited curve by
// curve and written straight into the curves, with a small sine curve drawn in the chosen style.
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/view.h"

class CKVPlotterView;

constexpr UINT IDD_CHANNEL_STYLE = 137;
constexpr int IDC_CS_CHANNEL = 1028, IDC_CS_LINEAR = 1029, IDC_CS_LOG = 1030, IDC_CS_COLOR = 1031,
              IDC_CS_LINE_STYLE = 1032, IDC_CS_SYMBOL = 1033, IDC_CS_SYMBOL_SIZE = 1034, IDC_CS_LINE_WIDTH = 1035,
              IDC_CS_SAMPLE = 1036;

// The sample: 25 points of one turn of a sine across the window, in the chosen style.
class CSampleView : public CView {
    DECLARE_MESSAGE_MAP()
public:
    CSampleView();
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    void OnPaint();

    int m_lineStyle = 1;
    int m_symbol = 0;
    int m_lineWidth = 1;
    int m_symbolSize = 1;
    COLORREF m_color = RGB(255, 0, 0);
    int m_pointCount = 25;
    int m_x[25] = {};
    int m_y[25] = {};
};

class CChannelStyleDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CChannelStyleDlg(CKVPlotterView* view);
    ~CChannelStyleDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    void OnChannelChange();
    void OnLineStyleChange();
    void OnSymbolChange();
    void OnSliderReleased(NMHDR* hdr, LRESULT* result);
    void OnColorClicked();
    void OnPaint();

    // Curve c into the controls, and the controls into the curve.
    void LoadCurve(int c);
    void WriteCurve(int c);

    CSliderCtrl m_symbolSizeSlider;
    CSliderCtrl m_lineWidthSlider;
    CComboBox m_symbols, m_lineStyles, m_channels;
    int m_scaleMode = -1;
    CSampleView* m_sample = nullptr;
    CKVPlotterView* m_view;
    int m_curve = -1;
    RECT m_swatch{};
    BOOL m_changed = FALSE;
    COLORREF m_color = RGB(255, 0, 0);

private:
    void sampleFromControls();
};
