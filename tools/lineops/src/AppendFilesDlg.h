#pragma once
// Append Files: a new survey file holding every record of file 1 followed by every record of file 2, under file
// 1's channels; each channel continues with the data of the file-2 channel paired with it in the list
// (converted to its type), or with missing values. Written on the UI thread when "Append" is pressed.
#include <string>
#include <vector>

#include "kv/core/KVFileUtil.h"
#include "kv/ui/dialog.h"
#include "kv/ui/listctrl.h"

constexpr UINT IDD_APPEND_FILES = 1012;
constexpr int IDC_AF_FILE1 = 1090, IDC_AF_BROWSE1 = 1091, IDC_AF_FILE2 = 1092, IDC_AF_BROWSE2 = 1093,
              IDC_AF_LIST = 1094, IDC_AF_BROWSE_RESULT = 1095, IDC_AF_RESULT = 1096, IDC_AF_PROGRESS = 1097,
              IDC_AF_ONE_LINE = 1147, IDC_AF_SEPARATE_LINES = 1148;

// How a channel's values are laid out: its type, elements per record (characters for text), and for the text
// forms of numbers its display format, template and decimals.
struct AppendChannelForm {
    int dataType = DT_DOUBLE;
    int width = 1;
    int displayFormat = -1;
    int templateFormat = -1;
    int decimals = -1;
};

class CAppendFilesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CAppendFilesDlg(CWnd* parent = nullptr);
    ~CAppendFilesDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // "Append".
    void OnOK() override;
    // "Exit": the work file goes with the dialog.
    void OnCancel() override;

    void OnBrowseFile1();
    void OnBrowseFile2();
    void OnBrowseResult();
    LRESULT OnComboSelection(WPARAM row, LPARAM column);
    void UpdateAppendButton();

    // The entry of the list ("*" first) that is the partner of a file-1 channel name at a row: among the entries
    // of the same name ignoring case (the first 10), the one nearest to the row, the earlier on a tie; 0 for none.
    static int FindPartnerChannel(const std::vector<std::string>& entries, const std::string& name, int row);
    // A block of records of missing values of the form (blanks for text).
    static std::vector<char> FillMissingBlock(const AppendChannelForm& form, long records);
    // Records of a source block converted to the target's type and width.
    static std::vector<char> ConvertChannelData(const std::vector<char>& source, long records,
                                                const AppendChannelForm& from, const AppendChannelForm& to);
    // The whole channel of a file as stored, converted to the target form.
    static std::vector<char> ReadChannelAs(CKVFileUtil& file, int channel, const AppendChannelForm& to);

    CProgressCtrl m_progress;
    CListCtrl m_list;
    std::string m_file1Path, m_file2Path, m_resultPath;
    int m_lineLayout = 1;  // 0 "Merge data in one line", 1 "Keep data in different lines"
    CKVFileUtil m_file1, m_file2, m_result;
    std::vector<std::string> m_entries;  // "*" and file 2's channel names
    std::string m_workPath;

private:
    bool append();
    void dropWorkFile();
};
