#pragma once
// CHANNEL DELETE: a modeless, resizable list of every channel of the file with a check mirroring its deleted
// mark; Apply marks and restores channels from the checks after recording the marks for undo. While open it
// follows the focus: shown only while the main window shows its file (or the dialog itself is active).
#include <string>
#include <vector>

#include "ChannelCheckList.h"
#include "kv/ui/gdi.h"
#include "kv/uikit/SizingDialog.h"

class CKVSpreadSheetView;
class CKVSpreadSheetDoc;

constexpr UINT IDD_CHANNEL_DELETE = 7023;
constexpr int IDC_CD_FILE_GROUP = 7134, IDC_CD_FILE = 7126, IDC_CD_LIST_GROUP = 7135, IDC_CD_LIST = 7123,
              IDC_CD_MESSAGE = 7141;

class KV_EXPORT CChannelDeleteDlg : public CSizingDialog {
    DECLARE_MESSAGE_MAP()
public:
    CChannelDeleteDlg(CKVSpreadSheetView* view, CKVSpreadSheetDoc* document);
    ~CChannelDeleteDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    void Refresh();
    void SetSessionIndex(int index) { m_sessionIndex = index; }
    int GetSessionIndex() const { return m_sessionIndex; }
    // The visibility rule of the timer's ticks.
    void Tick();

    LRESULT OnShowChannelDelete(WPARAM period, LPARAM);
    LRESULT OnSelectChannelRow(WPARAM row, LPARAM force);
    void OnListClick(NMHDR* hdr, LRESULT* result);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    CListCtrl& List() { return m_list; }
    KVChannelCheckList& CheckList() { return m_checks; }
    std::string Message() const { return m_message; }
    const std::string& PlainTitle() const { return m_plainTitle; }
    const std::string& BracketedTitle() const { return m_bracketedTitle; }

private:
    void setMessage(const std::string& text);
    void fillList();
    CKVSpreadSheetView* m_view;
    CKVSpreadSheetDoc* m_document;
    BOOL m_firstShowPending = TRUE;
    std::string m_plainTitle, m_bracketedTitle;
    BOOL m_firstTickDone = FALSE;
    int m_sessionIndex = -1;
    std::vector<int> m_checkFlags;
    KVChannelCheckList m_checks;
    std::string m_message;
    CListCtrl m_list;
    CBrush m_fileBrush;
    CFont m_fileFont;
    BOOL m_opened = FALSE;
};
