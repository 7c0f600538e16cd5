#pragma once
// The Lines page of the Tools dialog: how the survey lines, their symbols and labels are drawn, the proportional
// view and the channel choice.
#include "ToolsPage.h"

constexpr int IDC_LP_DRAW_LINES = 15004, IDC_LP_BETWEEN = 15138, IDC_LP_THICKNESS = 15061, IDC_LP_COLOUR = 15007,
              IDC_LP_DIFFERENT = 15085, IDC_LP_SYMBOLS = 15005, IDC_LP_SHAPE = 15058, IDC_LP_SIZE = 15060,
              IDC_LP_LABELS = 15006, IDC_LP_ALL = 15063, IDC_LP_SKIP = 15064, IDC_LP_START = 15065, IDC_LP_END = 15066,
              IDC_LP_FONT = 15074, IDC_LP_PROPORTIONAL = 15033, IDC_LP_CHANNELS = 15110;

class CLinesPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CLinesPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Enter: every control already applied, the page applies once more.
    void OnOK() override { ApplyPage(); }
    // The enable rule over the checks as they show.
    void EnableControls();
    // The members and the controls show the view's settings again (after the toolbar changed one of them).
    void FollowView();

    // Each control writes its own setting only, then the page applies.
    void OnDrawLines();
    void OnBetween();
    void OnSymbols();
    void OnLabels();
    void OnDifferent();
    void OnLabelPlace();
    void OnThickness();
    void OnShape();
    void OnSize();
    void OnProportional();
    void OnFont();
    void OnChangeChannels();
    void OnSwatchChanged(int) override { ApplyPage(); }

    BOOL m_bShowLines = FALSE, m_bBetween = FALSE, m_bDifferent = FALSE, m_bSymbols = FALSE, m_bLabels = FALSE,
         m_bProportional = FALSE;
    int m_nThickness = 0, m_nShape = 0, m_nSize = 0, m_nLabelPlace = 0;

private:
    // Reads the controls into the members; false when the page cannot edit anything.
    bool read();
};
