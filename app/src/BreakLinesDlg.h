#pragma once
// Break Lines: the new survey file, the channel whose values break the lines, and whether the pieces are sorted.
#include <string>
#include <vector>

#include "kv/ui/dialog.h"

class CFileSession;

constexpr int IDC_BL_FILE = 1099, IDC_BL_BROWSE = 1100, IDC_BL_CHANNEL = 1101, IDC_BL_SORT = 1111;

class CBreakLinesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 178 };
    explicit CBreakLinesDlg(CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();
    void OnSortClicked();

    CFileSession* m_session = nullptr;  // set before the modal run; not owned
    int m_channel = -1;  // file index of the chosen channel, after OK
    std::vector<int> m_channelIndexes;  // per item of the list: the file index it stands for
    CComboBox m_channelList;
    std::string m_newFile;
    int m_sort = 0;
};
