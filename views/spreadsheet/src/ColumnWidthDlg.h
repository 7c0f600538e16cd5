#pragma once
// COLUMN WIDTH: one pixel width for the spreadsheet columns of the channels checked in the list. Modal and
// resizable; it fills the view's apply flags and row channels (display positions), the command sizes the grid.
#include "ChannelCheckList.h"
#include "kv/uikit/SizingDialog.h"

class CKVSpreadSheetView;

constexpr UINT IDD_COLUMN_WIDTH = 7024;
constexpr int IDC_CW_GROUP = 7136, IDC_CW_LABEL = 7137, IDC_CW_WIDTH = 7133, IDC_CW_PIXEL = 7138,
              IDC_CW_LIST_GROUP = 7139, IDC_CW_LIST = 7131;

class KV_EXPORT CColumnWidthDlg : public CSizingDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CColumnWidthDlg(CKVSpreadSheetView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    void OnListClick(NMHDR* hdr, LRESULT* result);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);

    CListCtrl& List() { return m_list; }
    KVChannelCheckList& CheckList() { return m_checks; }
    int m_width = 80;

private:
    CKVSpreadSheetView* m_view;
    KVChannelCheckList m_checks;
    CListCtrl m_list;
};
