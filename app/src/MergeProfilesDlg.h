#pragma once
// Merge Profiles: the user builds the lines of a new survey file from the lines of the open one, each new line
// one existing line or several merged into one, and names the new file.
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/dialog.h"

constexpr int IDC_MP_EXISTING = 1102, IDC_MP_NEW = 1103, IDC_MP_ALL_RIGHT = 1104, IDC_MP_RIGHT = 1105,
              IDC_MP_LEFT = 1106, IDC_MP_ALL_LEFT = 1107, IDC_MP_MERGE = 1108, IDC_MP_FILE = 1109, IDC_MP_BROWSE = 1110;

// A line of the open file as the dialog offers it.
struct KVMergeLineEntry {
    std::string name;
    int placed = 0;  // 1 once the line belongs to a new line
    int index = 0;  // the line's file index
};

// A line of the new file: the line entries that form it, in the order they were taken.
struct KVMergeNewLine {
    std::string name;
    std::vector<int> members;
};

class CMergeProfilesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 179 };
    explicit CMergeProfilesDlg(CWnd* parent = nullptr);

    // Set-up before the modal run: the name of every line of the file in file order, the survey file's path and
    // the session's work copy (a new file may be neither).
    void SetLineNames(const std::vector<std::string>& names);
    void SetSourcePath(const std::string& path) { m_sourcePath = path; }
    void SetWorkPath(const std::string& path) { m_workPath = path; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnMoveRight();
    void OnMerge();
    void OnMoveLeft();
    void OnAllLeft();
    void OnBrowse();
    void OnExistingSelChange();
    void OnNewSelChange();

    // The selection state of one list at its last click.
    struct ListState {
        std::vector<int> selected;  // rows selected at the last Shift or Ctrl click, ascending
        BOOL shift = FALSE, ctrl = FALSE;
        int first = -1, last = -1;  // the Shift range
        void Reset(int start)
        {
            selected.clear();
            shift = ctrl = FALSE;
            first = last = start;
        }
    };

    std::vector<std::unique_ptr<KVMergeNewLine>> m_newLines;  // in the order of the new-lines list
    BOOL m_mergeMode = FALSE;
    std::string m_sourcePath;
    std::string m_workPath;
    CListBox m_newList, m_existingList;
    std::string m_newFile;
    int m_existingCurrent = 0, m_newCurrent = 0;
    std::vector<KVMergeLineEntry> m_entries;
    ListState m_existingState, m_newState;

private:
    void selectionRule(CListBox& list, ListState& state);
    void moveToNew();
    void fillExisting();
    void appendNewLine(std::unique_ptr<KVMergeNewLine> line);
};
