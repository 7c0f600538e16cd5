#pragma once
// Select Columns to Update: one row per file-2 channel; a checked row names the file-1 channel it updates
// ("* New Column" for a new one) and, for an existing channel, how (Replace, Average, Replace NO DATA).
#include <string>
#include <vector>

#include "MergeEngine.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

constexpr UINT IDD_SELECT_COLUMNS = 1014;
constexpr int IDC_SC_LIST = 1108;

class CSelectColumnsDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CSelectColumnsDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // "Set": the checked rows become the update columns.
    void OnOK() override;
    LRESULT OnCheckboxClicked(WPARAM row, LPARAM column);
    LRESULT OnComboSelection(WPARAM row, LPARAM column);

    static const char* const kNewColumn;
    static const std::vector<std::string>& ModeNames();

    CKVFileUtil* m_file1 = nullptr;
    CKVFileUtil* m_file2 = nullptr;
    std::vector<UpdateColumn>* m_columns = nullptr;
    CListCtrl m_list;
    // Per row: the candidate names ("* New Column" first) and their file-1 channels (-1 for the first).
    std::vector<std::vector<std::string>> m_candidateNames;
    std::vector<std::vector<int>> m_candidateChannels;

private:
    void clearCell(int row, int column);
    void setModes(int row, int mode);
};
