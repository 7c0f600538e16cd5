#pragma once
// Merge Files: the two input survey files, their base channels, the precision and the options of the mode
// chosen first in Merging Mode; for a union the result file. "Merge" starts the worker and the dialog follows
// its texts; "Exit" during a merge only asks the worker to stop.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MergeEngine.h"
#include "kv/core/KVFileUtil.h"
#include "kv/ui/app.h"
#include "kv/ui/dialog.h"
#include "kv/ui/id_ledger.h"

constexpr UINT IDD_MERGE_FILES = 1000;
constexpr int IDC_MF_FILE1 = 1000, IDC_MF_FILE2 = 1001, IDC_MF_BROWSE1 = 1002, IDC_MF_BROWSE2 = 1003,
              IDC_MF_BASE1 = 1004, IDC_MF_BASE2 = 1005, IDC_MF_RESULT = 1006, IDC_MF_BROWSE_RESULT = 1007,
              IDC_MF_PRECISION = 1008, IDC_MF_INTERPOLATE = 1009, IDC_MF_PROGRESS = 1013, IDC_MF_PROGRESS_TEXT = 1014,
              IDC_MF_PERCENT = 1015, IDC_MF_SPLIT_N = 1016, IDC_MF_KEEP_ONE_LINE = 1017, IDC_MF_SET_CHANNELS = 1107,
              IDC_MF_ALL_LINES = 1112, IDC_MF_RESPECTIVE = 1113, IDC_MF_SET_PAIRS = 1114, IDC_MF_UPDATE_GROUP = 1117,
              IDC_MF_UNION_GROUP = 1118, IDC_MF_SEARCH_GROUP = 1119, IDC_MF_INTERP_NOT_FOUND = 1123,
              IDC_MF_SPLIT_AT = 1124, IDC_MF_KEEP_BOUNDS = 1125, IDC_MF_SET_MERGE_PAIRS = 1149,
              IDC_MF_PAIRS_LABEL = 1150;
// The "points" label beside the split count: an id of the library's own.
constexpr int IDC_MF_POINTS = static_cast<int>(kvids::kLineOps.first);

class CMergeFilesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CMergeFilesDlg(CWnd* parent = nullptr);
    ~CMergeFilesDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // "Merge".
    void OnOK() override;
    // "Exit", Escape, the close box: with a worker running only the cancel flag is set.
    void OnCancel() override;
    BOOL DestroyWindow() override;

    void OnBrowseFile1();
    void OnBrowseFile2();
    void OnBrowseResult();
    void OnBaseChanged();
    void OnKeepOneLine();
    void OnAllLines();
    void OnRespectiveLine();
    void OnSplitAt();
    void OnKeepBounds();
    void OnSetChannels();
    void OnSetPairs();
    void OnSetMergePairs();
    LRESULT OnUserText(WPARAM wParam, LPARAM lParam);

    void EnableByMode();
    void UpdateMergeButton();
    void UpdatePairsState();
    void SetDefaultLinks();
    bool MakeWorkCopy();
    void DeleteWorkCopy();
    void FillChannelCombo(CComboBox& combo, CKVFileUtil& file);
    void ShowNextStep();
    bool IsWorking() const;

    // ---- fields
    CProgressCtrl m_progress;
    CComboBox m_base2Combo, m_base1Combo;
    std::string m_file1Path, m_file2Path, m_resultPath;
    int m_precision = 6;
    int m_interpolate = 1;
    std::string m_progressText, m_percentText;
    int m_splitSize = 0;
    int m_keepOneLine = 1;
    int m_searchLines = 0;  // 0 "in All Lines", 1 "in Respective Line"
    int m_interpolateNotFound = 0;
    int m_lineBounds = -1;  // 0 "Split Data into Lines at", 1 "Keep Bounds of File 1 Lines", -1 none
    std::string m_workCopyPath;
    int MergeMode = MM_UPDATE;
    CKVFileUtil m_file1, m_file2, m_result;
    std::unique_ptr<CWorkerThread> m_thread;
    std::atomic<int> m_cancel{0};
    std::vector<UpdateColumn> m_updateColumns;
    LineLinkTable m_lineLinks;
    std::unique_ptr<CMergeEngine> m_engine;
    int NextStep = 1;
    bool m_linePairs = false;
    bool m_pairsSet = false;
    // Where the union result is written until the merge is done; it then replaces m_resultPath.
    std::string m_resultWork;

private:
    int baseChannel(const CComboBox& combo) const;
    bool isTextBase(CComboBox& combo, CKVFileUtil& file) const;
    bool sameFile(const std::string& a, const std::string& b) const;
    void waitForWorker();
    void showProgress(bool show);
    void endWork();
    std::vector<std::string> lineNames(CKVFileUtil& file) const;
    void enable(int id, bool on);
};
