#pragma once
// The Margins and Titles page of the Tools dialog: the four titles around the map, their fonts and their margins.
// The margins are kept bottom, left, right, top; the titles, their fonts and colours left, right, bottom, top.
#include <string>

#include "ToolsPage.h"

constexpr int IDC_MT_BOTTOM = 15022, IDC_MT_LEFT = 15016, IDC_MT_RIGHT = 15018, IDC_MT_TOP = 15020,
              IDC_MT_LEFT_SPIN = 15017, IDC_MT_RIGHT_SPIN = 15019, IDC_MT_TOP_SPIN = 15021, IDC_MT_BOTTOM_SPIN = 15023,
              IDC_MT_BOTTOM_TITLE = 15072, IDC_MT_LEFT_TITLE = 15069, IDC_MT_RIGHT_TITLE = 15070,
              IDC_MT_TOP_TITLE = 15071, IDC_MT_DRAW = 15083, IDC_MT_LEFT_FONT = 15077, IDC_MT_RIGHT_FONT = 15078,
              IDC_MT_BOTTOM_FONT = 15080, IDC_MT_TOP_FONT = 15079;

class CMarginsPage : public CToolsPage {
    DECLARE_MESSAGE_MAP()
public:
    CMarginsPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override { OnApply(); }
    void EnableControls();
    // The margins and their spin positions from the view.
    void ReloadMargins();

    // The title entry (left 0, right 1, bottom 2, top 3) a font button edits; -1 for another control.
    static int TitleOfFontButton(int id);

    void OnDrawTitles();
    void OnFont(UINT id);
    void OnApply();

    int m_nMargin[4] = {0, 0, 0, 0};  // bottom, left, right, top
    std::string m_strTitle[4];  // bottom, left, right, top as the fields stand
    BOOL m_bDrawTitles = FALSE;
};
