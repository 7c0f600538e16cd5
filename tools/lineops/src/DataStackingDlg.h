#pragma once
// The Data Stacking dialog: K and P for kvlineops::RunDataStacking (DataStacking.h), which writes the result beside
// the input under the input's name with "~" appended; the result shown against the input in a plot, and saved
// under a name the user picks.
#include <string>
#include <vector>

#include "DataStacking.h"
#include "ExpandingDlg.h"
#include "kv/core/KVFileUtil.h"
#include "kv/ui/controls.h"

class CStackDataView;

constexpr UINT IDD_DATA_STACKING = 1003;
constexpr int IDC_DS_PLOT = 1018, IDC_DS_DISPLAY_CHANNEL = 1020, IDC_DS_FIDUCIAL = 1021, IDC_DS_STACKS = 1022,
              IDC_DS_SAMPLINGS = 1023, IDC_DS_SAVE = 1024, IDC_DS_STACK = 1025, IDC_DS_DISPLAY_DATA = 1026,
              IDC_DS_MARKER = 1027, IDC_DS_TOTAL_POINTS = 1028, IDC_DS_LINES = 1030, IDC_DS_SEGMENT_SPIN = 1031,
              IDC_DS_SEGMENT = 1032, IDC_DS_SEGMENTS = 1033, IDC_DS_SEPARATE_LINES = 1034, IDC_DS_LINE = 1035,
              IDC_DS_LINE_SPIN = 1036, IDC_DS_PROGRESS = 1037, IDC_DS_CURSOR = 1039, IDC_DS_START_POINT = 1044,
              IDC_DS_START_FIDUCIAL = 1045;

class CDataStackingDlg : public CExpandingDlg {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDataStackingDlg(CWnd* parent = nullptr);
    ~CDataStackingDlg() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnDisplayDataClicked();
    void OnStackClicked();
    void OnParametersChanged();
    void OnDisplayChannelChanged();
    void OnFiducialChanged();
    void OnSaveClicked();
    void OnSegmentSpin(NMHDR* hdr, LRESULT* result);
    void OnSegmentChanged();
    void OnSeparateLinesClicked();
    void OnLineSpin(NMHDR* hdr, LRESULT* result);
    void OnLineChanged();
    LRESULT OnStackCursor(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    // Stacks the input into the "~" file; false when nothing was written.
    bool Stack();
    // Moves the result to a name the user picks.
    void SaveResults();

    CProgressCtrl m_progress;
    CSpinButtonCtrl m_lineSpin, m_segmentSpin;
    CComboBox m_line, m_segment, m_fiducial, m_displayChannel;
    int m_stacks = 0;  // K
    int m_samplings = 0;  // P
    int m_displayData = 0;
    long m_totalPoints = 0;
    int m_segments = 0;
    int m_separateLines = 0;
    int m_lines = 0;
    std::string m_cursorText;
    int m_startPoint = 0;
    double m_startFiducial = 0;
    CStackDataView* m_view = nullptr;
    std::string m_inputPath;
    std::string m_resultPath;
    CKVFileUtil m_input;
    CKVFileUtil m_result;
    BOOL m_unsavedResult = FALSE;

private:
    int selectedLine() const;
    bool loadPanes(CComboBox& combo, int isY, bool input);
    void loadFiducial(bool input = true);
    void showStartFiducial();
    void loadDisplayChannel(bool input = true);
    void fillSegments();
    void showSegment();
    void reloadPlot();
    void updateStackButton();
    void placeView();
    void applyState();
    CWnd* m_plotPlace = nullptr;
};
