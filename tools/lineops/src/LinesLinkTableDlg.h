#pragma once
// Lines Link Table: for every line of file 1, the line of file 2 that goes with it: the line searched for
// updates (update form), or the line merged with it ("*" for none; union form).
#include <string>
#include <vector>

#include "MergeEngine.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

constexpr UINT IDD_LINES_LINK_TABLE = 1016;
constexpr int IDC_LL_LIST = 1122;

class CLinesLinkTableDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CLinesLinkTableDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT OnComboSelection(WPARAM row, LPARAM column);

    CListCtrl m_list;
    int m_union = 0;  // 0 update form, 1 union form
    const std::vector<std::string>* m_file1Lines = nullptr;
    // Union: "*" and the file-2 line names; update: the file-2 line names.
    const std::vector<std::string>* m_file2Entries = nullptr;
    LineLinkTable* m_links = nullptr;
};
