#pragma once
// The colour distribution dialog and its three views: the spectrum, the grey table and the chosen scale.
#include <memory>
#include <string>
#include <vector>

#include "color_table.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/view.h"

constexpr UINT IDD_COLOR_SCALE = 16001;
constexpr int IDC_CS_COLOR = 16000, IDC_CS_GRAY = 16001, IDC_CS_COLOR_VIEW = 16002, IDC_CS_GRAY_VIEW = 16004,
              IDC_CS_COLOR_MAX = 16005, IDC_CS_COLOR_MIN = 16006, IDC_CS_GRAY_MAX = 16007, IDC_CS_GRAY_MIN = 16008,
              IDC_CS_SELECTED_VIEW = 16009, IDC_CS_DEFAULT_COLOR = 16010, IDC_CS_DEFAULT_GRAY = 16011,
              IDC_CS_SAVE = 16012, IDC_CS_LOAD = 16013, IDC_CS_APPLY = 16014;

// A view that draws stripes across its client rectangle.
class CStripeView : public CView {
public:
    void OnDraw(CDC* dc) override;
    virtual void Paint(CDC* dc, const CRect& rect) const = 0;
};

// A view of a whole colour table.
class CTableView : public CStripeView {
public:
    void SetData(int count, const COLORREF* colors);

protected:
    int m_count = 0;
    const COLORREF* m_colors = nullptr;
};

// The spectrum in two-pixel stripes.
class CColorView : public CTableView {
public:
    void Paint(CDC* dc, const CRect& rect) const override;
};

// The grey table, one stripe per grey.
class CGrayView : public CTableView {
public:
    void Paint(CDC* dc, const CRect& rect) const override;
};

// The scale being edited, the colour of the maximum at the left.
class CSelectedColorView : public CStripeView {
public:
    void SetScale(const std::vector<COLORREF>* scale) { m_scale = scale; }
    void Paint(CDC* dc, const CRect& rect) const override;

private:
    const std::vector<COLORREF>* m_scale = nullptr;
};

// A filled stripe of one colour (outline in the same colour) from x0 to x1 across the rectangle's height.
void DrawColorStripe(CDC* dc, int x0, int x1, int top, int bottom, COLORREF color);

// A colour file's colours; false when the file holds no proper colours: a count below 1, fewer colours than it
// declares, or an item that is not a colour (a decimal integer from 0 to 0xFFFFFF). Items after the declared
// count are ignored.
bool ParseColorFile(const std::string& text, std::vector<COLORREF>& colors);
std::string FormatColorFile(const std::vector<COLORREF>& colors);
// The colours of a file with more colours than a fixed count: the first, evenly spaced inner ones and the last
// (with a count of 2, the first two).
std::vector<COLORREF> PickColors(const std::vector<COLORREF>& file, int count);

class CColorScaleDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CColorScaleDlg();
    ~CColorScaleDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CColorTable m_table;
    int m_nTotalColors = 0;
    int m_nTotalGrays = 0;
    BOOL m_bFixedCount = 0;
    int m_nCount = 45;
    std::vector<COLORREF> m_colorScale;
    std::vector<COLORREF> m_grayScale;
    int m_nMode = 2;
    int m_nOrder = 0;
    std::vector<COLORREF>* m_pTarget = nullptr;
    HWND m_hNotify = nullptr;
    CButton m_btnDefaultGray;
    CButton m_btnDefaultColor;
    CSliderCtrl m_sliderGrayMin;
    CSliderCtrl m_sliderGrayMax;
    CStatic m_stSelected;
    CStatic m_stGrays;
    CStatic m_stColors;
    CSliderCtrl m_sliderColorMin;
    CSliderCtrl m_sliderColorMax;
    int m_nKind = 0;
    std::unique_ptr<CColorView> m_pColorView;
    std::unique_ptr<CGrayView> m_pGrayView;
    std::unique_ptr<CSelectedColorView> m_pSelectedView;
    int m_nColorMaxIndex = 0, m_nColorMinIndex = 0;
    COLORREF m_clrColorMax = 0, m_clrColorMin = 0;
    int m_nGrayMaxIndex = 0, m_nGrayMinIndex = 0;
    COLORREF m_clrGrayMax = 0, m_clrGrayMin = 0;
    CToolTipCtrl m_tips;

    // The text of a control's tool tip.
    static std::string ToolTipText(int id);

    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    void OnRadioColor();
    void OnRadioGray();
    void OnDefaultColor();
    void OnDefaultGray();
    void OnSaveSettings();
    void OnLoadSettings();
    void OnApply();

private:
    void takeColorEnds();
    void takeGrayEnds();
    void kindChanged();
    void rebuildColors();
    void rebuildGrays();
    template <class V>
    void makeView(std::unique_ptr<V>& view, CStatic& placeholder, int id);
};
