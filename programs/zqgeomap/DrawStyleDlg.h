#pragma once
// The style new drawn objects take: line style, width and colour, symbol shape, size and colour, with a live
// sample.
#include "kv/ui/dialog.h"

class CSampleView;
class CZQGeoMapView;

class CDrawStyleDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDrawStyleDlg(CZQGeoMapView* view);
    ~CDrawStyleDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Writes the chosen style into the document and redraws the view.
    void ApplyToDocument();

    void OnLineStyleChange();
    void OnSymbolChange();
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnLineColour();
    void OnSymbolColour();
    void OnPaint();

    CSliderCtrl m_symbolSize;
    CSliderCtrl m_lineWidth;
    CComboBox m_symbol;
    CComboBox m_lineStyle;
    CSampleView* m_pSample = nullptr;
    CZQGeoMapView* m_pView;
    CRect m_lineField;
    CRect m_symbolField;
    COLORREF m_crLine = 0;
    COLORREF m_crSymbol = 0;

private:
    void pickColour(const CRect& field, COLORREF& colour);
};
