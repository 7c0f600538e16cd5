#pragma once
// The plot pane's settings dialogs: Axes Setting (the X window, increment and number format, the axis fonts, a
// one-off fit of the Y windows), Set X Axis (the channel along X) and Panel Settings (one Y scale for all curves,
// display by segments). Each fills itself from the plot; the plot view applies what was confirmed.
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/gdi.h"

class CKVPlotterDoc;
class CKVPlotterView;

constexpr UINT IDD_AXES_SETTING = 29006, IDD_SET_X_AXIS = 29004, IDD_PANEL_SETTINGS = 29007;

constexpr int IDC_AX_DATA_MIN = 29003, IDC_AX_DATA_MAX = 29004, IDC_AX_MIN = 29005, IDC_AX_MAX = 29006,
              IDC_AX_INCREMENT = 29010, IDC_AX_DECIMALS = 29011, IDC_AX_FIXED = 29012, IDC_AX_EXPONENTIAL = 29013,
              IDC_AX_FONT_SIZE = 29014, IDC_AX_CHANNEL = 29015, IDC_AX_RESCALE_Y = 29028, IDC_AX_AUTO_INCREMENT = 29029,
              IDC_AX_X_FONT = 29030, IDC_AX_Y_FONT = 29031;
constexpr int IDC_XA_LIST = 29000;
constexpr int IDC_PS_SAME_SCALE = 29014, IDC_PS_SEGMENTS = 29015, IDC_PS_COUNT = 29016, IDC_PS_COUNT_LABEL = 29017;

// The most segments a line is shown in.
constexpr int kMaxSegments = 1000;

// The font chooser with a colour: the font and colour are taken when the user confirms (TRUE).
BOOL ChooseFontAndColor(LOGFONT& font, COLORREF& color, CWnd* parent);

class CAxesSettingDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CAxesSettingDlg(CKVPlotterView* view, CKVPlotterDoc* doc);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    void OnMinChanged();
    void OnMaxChanged();
    void OnFontSizeChanged();
    void OnDecimalsChanged();
    void OnIncrementKillFocus();
    void OnAutoIncrement();
    void OnXFont();
    void OnYFont();

    std::string m_channelName;
    int m_decimals = 0;
    int m_fontSize = 12;
    double m_increment = 0;
    double m_maxX = 0, m_minX = 0;
    int m_numberFormat = 0;
    double m_dataMinX = 0, m_dataMaxX = 0;
    int m_rescaleY = TRUE;
    int m_autoIncrement = TRUE;
    BOOL m_minChanged = FALSE, m_maxChanged = FALSE, m_incrementChanged = FALSE, m_fontSizeChanged = FALSE,
         m_decimalsChanged = FALSE;
    BOOL m_channel = TRUE;
    CKVPlotterDoc* m_doc;
    CKVPlotterView* m_view;

private:
    // Set once the fields hold the plot's values: only the user's edits count as changes.
    bool m_ready = false;
};

class CSetXAxisDlg : public CDialog {
public:
    explicit CSetXAxisDlg(CKVPlotterView* view);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    CListBox& List() { return m_list; }

    CKVPlotterView* m_view;
    int m_result = -1;

private:
    CListBox m_list;
};

class CPanelSettingsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CPanelSettingsDlg(CKVPlotterView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSegments();

    int m_sameScale = FALSE;
    int m_bySegments = FALSE;
    int m_segmentCount = 1;

private:
    void enableCount();
};
