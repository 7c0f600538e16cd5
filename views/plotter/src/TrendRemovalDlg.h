#pragma once
// Linear Trend Removal: a straight line through two points, typed or picked in the plot, taken out of a channel
// along the plot's X axis, in a range of rows of one line or of all lines, in place or into a new channel inserted
// after the processed one. Modeless; the plot view makes it once and shows or hides it.
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CFileSession;
class CKVPlotterView;

constexpr UINT IDD_TREND_REMOVAL = 1008;
constexpr UINT IDI_TREND_PICK = 29008;
constexpr int IDC_TR_ALL_LINES = 1042, IDC_TR_ALL_ROWS = 1043, IDC_TR_CHANNEL = 1062, IDC_TR_LINE = 1064,
              IDC_TR_FROM = 1068, IDC_TR_TO = 1069, IDC_TR_X1 = 1070, IDC_TR_X2 = 1071, IDC_TR_Y1 = 1072,
              IDC_TR_Y2 = 1073, IDC_TR_OVERWRITE = 29018, IDC_TR_CREATE = 29019, IDC_TR_OUTPUT = 29020,
              IDC_TR_NAME = 29021, IDC_TR_X_CHANNEL = 29022, IDC_TR_MARK_TO = 29026, IDC_TR_MARK_FROM = 29027,
              IDC_TR_MARK_P1 = 29028, IDC_TR_MARK_P2 = 29029;

// The field a picked location goes into.
enum TrendPickField { TPF_NONE = -1, TPF_FROM = 0, TPF_TO = 1, TPF_POINT1 = 2, TPF_POINT2 = 3 };

class CTrendRemovalDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CTrendRemovalDlg(CKVPlotterView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Apply.
    void OnOK() override;
    // Exit: the dialog is hidden.
    void OnCancel() override;

    // Shows the dialog for the plot's session, its current line and channel (nothing when already shown).
    void Show();
    // The session's current location into the field being picked.
    void LocationPicked();
    // The plot's X channel (a display index, -1 for location numbers); picked points take its values.
    void XChannelChanged(int displayIndex);
    // The X and Y of a location of a line: the X channel's value (location + 1 for location numbers) and the
    // processed channel's; 1e30 for missing values.
    void PointAt(int line, long location, double& x, double& y) const;

    void OnFocusFrom() { choosePickField(TPF_FROM); }
    void OnFocusTo() { choosePickField(TPF_TO); }
    void OnFocusPoint1() { choosePickField(TPF_POINT1); }
    void OnFocusPoint2() { choosePickField(TPF_POINT2); }
    void OnMarkerClicked() { choosePickField(TPF_NONE); }
    void OnAllRows();
    void OnLineChange();
    void OnChannelChange();
    void OnOverwrite();
    void OnCreate();

    CComboBox m_outputList;
    CComboBox m_lineList;
    CComboBox m_channelList;
    int m_rowsFrom = 1, m_rowsTo = 1;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
    int m_allLines = FALSE;
    int m_allRows = FALSE;
    std::string m_newName;
    int m_outputMode = 1;
    std::string m_xChannelName = "N";
    CKVPlotterView* m_view;
    CFileSession* m_session = nullptr;
    int m_channel = -1;
    int m_line = 0;
    int m_outputChannel = -1;
    double m_level = 0, m_slope = 0;
    int m_pickField = TPF_NONE;
    // The line and location each picked point came from (-1: typed).
    int m_pickedLine1 = -1, m_pickedLine2 = -1;
    long m_pickedLocation1 = -1, m_pickedLocation2 = -1;
    int m_xChannel = -1;

private:
    void choosePickField(int field);
    void fillLists();
    void fillChannelList(CComboBox& list, int selectDisplay);
    void showOutputMode();
    void proposeName();
    int selectedLine() const;
    int selectedDisplayChannel(const CComboBox& list) const;
    // The trend taken out of the processed channel into the output channel (file indexes).
    void removeTrend(int processed, int output);
    bool m_filling = false;
};
