#pragma once
// The GBN import: a walk over the whole file holds every channel's values, a dialog lets the user choose,
// rename and retype channels and lines, and the chosen ones become a new survey file.
#include <string>
#include <vector>

#include "kv/exchange/gbn_scan.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

class CKVFileUtil;

constexpr UINT IDD_GBN_IMPORT = 4059;

class CGbnImportDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum {
        IDC_CHANNEL_LIST = 4027,
        IDC_CHANNEL_COUNT = 4028,
        IDC_LINE_COUNT = 4030,
        IDC_SET = 4031,
        IDC_SET_FOR_SELECTED = 4032,
        IDC_LINE_LIST = 4034,
        IDC_TOTAL_RECORDS = 4035,
        IDC_FLOAT = 4036,
        IDC_DOUBLE = 4037,
        IDC_SHORT = 4038,
        IDC_LONG = 4039,
        IDC_FIDUCIAL = 4042,
        IDC_CHECK_SELECTION = 4044,
        IDC_UNCHECK_SELECTION = 4045,
        IDC_TEXT = 4067,
    };
    CGbnImportDlg(std::vector<GbnChannelItem>& channels, std::vector<GbnLineItem>& lines, int fiducial);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnSet();
    bool Validate();
    void OnSetForSelected();
    void OnCheckSelection() { checkSelection(TRUE); }
    void OnUncheckSelection() { checkSelection(FALSE); }
    LRESULT OnEditChanged(WPARAM row, LPARAM column);
    void OnClickChannels(NMHDR*, LRESULT*) { m_activeList = &m_channelList; }
    void OnClickLines(NMHDR*, LRESULT*) { m_activeList = &m_lineList; }

    // The label of a DataType in the channel list; empty for any other.
    static std::string FormatLabel(int dataType);

    int m_fiducial;
    int m_format = 3;  // the chosen output format button, "Long Integer (4 bytes)"

private:
    void fillChannels();
    void checkSelection(BOOL check);
    std::vector<GbnChannelItem>& m_channels;
    std::vector<GbnLineItem>& m_lines;
    CListCtrl m_channelList, m_lineList;
    CListCtrl* m_activeList = &m_channelList;
};

class CGbnFileRead {
public:
    CGbnFileRead();
    virtual ~CGbnFileRead();
    // Scans the GBN file, shows the dialog and writes the chosen channels and lines into out (created empty by
    // the caller). 1 when the survey file was written; 0 on a cancel or a failure.
    int Import(CKVFileUtil* out);
    // The walk alone (no dialog, no messages): false when the file cannot be opened.
    bool Scan();
    // Writes the survey file from the scan with the choices made; for tests.
    int WriteSurvey(CKVFileUtil* out);

    std::string path;
    std::string scratchFolder;  // the import's private folder (one of its own when empty)
    int fiducial = 1;
    GbnScan scan;
};
